#include "engine/asset_types.h"

namespace Engine {

const char* ToString(AssetKind kind) {
  switch (kind) {
    case AssetKind::Template: return "template";
    case AssetKind::Sprite: return "sprite";
    case AssetKind::SpriteAtlas: return "sprite atlas";
    case AssetKind::Material: return "material";
    case AssetKind::AudioClip: return "audio clip";
    case AssetKind::Scene: return "scene";
  }
  return "asset";
}

std::shared_ptr<const Sprite> SpriteAtlas::GetSprite(std::string_view spriteName) const {
  for (const auto& sprite : sprites) {
    if (sprite->name == spriteName) return sprite;
  }
  return nullptr;
}

}  // namespace Engine
