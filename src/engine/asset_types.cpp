/*
 * Gives asset kinds their message text, finds atlas sprites by name, and reads and writes material
 * properties, where a read that finds no value of the wanted kind yields zeros instead of failing.
 */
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
    case AssetKind::AnimationClip: return "animation clip";
  }
  // Reached only by a value outside the enumerators.
  return "asset";
}

// Scans in list order, so the first of several equal names wins; entries must not be null.
std::shared_ptr<const Sprite> SpriteAtlas::GetSprite(std::string_view spriteName) const {
  for (const auto& sprite : sprites) {
    if (sprite->name == spriteName) return sprite;
  }
  return nullptr;
}

Color Material::GetColor(const std::string& property) const {
  const auto* value = properties.Find(property);
  // A property holding a float or a string gives null here, so it reads like a missing one.
  const auto* numbers = value ? std::get_if<std::array<float, 4>>(value) : nullptr;
  if (!numbers) return Color::clear();
  return {(*numbers)[0], (*numbers)[1], (*numbers)[2], (*numbers)[3]};
}

float Material::GetFloat(const std::string& property) const {
  const auto* value = properties.Find(property);
  const auto* number = value ? std::get_if<float>(value) : nullptr;
  return number ? *number : 0.0f;
}

void Material::SetColor(const std::string& property, Color value) {
  properties[property] = std::array<float, 4>{value.r, value.g, value.b, value.a};
}

void Material::SetFloat(const std::string& property, float value) {
  // Replaces whatever kind was held: after this, GetColor on the same name returns clear.
  properties[property] = value;
}

}  // namespace Engine
