// The plain asset kinds the loader hands out besides object templates and scenes: sprites,
// sprite atlases, materials, audio clips and animation clips. They are immutable once the
// catalog is read and shared as std::shared_ptr<const T>; a renderer that changes its material
// works on a copy of its own (engine/mesh_renderer.h). Nothing here draws or plays; each keeps
// the data a test or a viewer can read.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/ordered_map.h"
#include "engine/color.h"

namespace Engine {

enum class AssetKind : std::int32_t {
  Template,
  Sprite,
  SpriteAtlas,
  Material,
  AudioClip,
  Scene,
  AnimationClip,
};

// "template", "sprite", ... as written in error texts and the catalog documentation.
const char* ToString(AssetKind kind);

struct Sprite {
  std::string name;
  // Pixel rectangle in its texture: x, y, width, height.
  std::array<float, 4> rect{0, 0, 0, 0};
  // Pivot in the rectangle, 0..1 on each axis.
  std::array<float, 2> pivot{0.5f, 0.5f};
};

struct SpriteAtlas {
  std::string name;
  std::vector<std::shared_ptr<const Sprite>> sprites;

  // The sprite with exactly this name, or nullptr.
  std::shared_ptr<const Sprite> GetSprite(std::string_view spriteName) const;
  std::size_t spriteCount() const { return sprites.size(); }
};

// A material property: a number, a vector or colour of four numbers, or a texture's name.
using MaterialProperty = std::variant<float, std::array<float, 4>, std::string>;

// Properties by name, in the order the catalog declares them; the declared values are the
// defaults a renderer's own copy starts from. Colours are kept as four numbers.
struct Material {
  std::string name;
  Korvel::OrderedMap<std::string, MaterialProperty> properties;

  bool HasProperty(const std::string& property) const { return properties.ContainsKey(property); }
  // The colour (four numbers) of that name; clear (0, 0, 0, 0) when there is none.
  Color GetColor(const std::string& property) const;
  // The number of that name; 0 when there is none.
  float GetFloat(const std::string& property) const;
  // Set the property, adding it when missing and replacing a value of another kind.
  void SetColor(const std::string& property, Color value);
  void SetFloat(const std::string& property, float value);
};

struct AudioClip {
  std::string name;
  // Length in seconds.
  float length = 0;
};

// How an animation's time runs on past the end of its clip.
enum class WrapMode : std::int32_t {
  Default = 0,       // the clip's own mode; for a clip, Once
  Once = 1,          // stop at the end and rewind
  Loop = 2,          // start again from the beginning
  PingPong = 4,      // run back and forth between the ends
  ClampForever = 8,  // hold the last frame and keep playing
};

// A named clip of animation: only its length and wrap mode matter here.
struct AnimationClip {
  std::string name;
  // Length in seconds.
  float length = 0;
  WrapMode wrapMode = WrapMode::Default;
};

struct ObjectTemplate;
struct SceneAsset;

// The kind of each asset type the loader hands out.
template <typename A>
struct AssetKindOf;
template <> struct AssetKindOf<Sprite> { static constexpr AssetKind value = AssetKind::Sprite; };
template <> struct AssetKindOf<SpriteAtlas> { static constexpr AssetKind value = AssetKind::SpriteAtlas; };
template <> struct AssetKindOf<Material> { static constexpr AssetKind value = AssetKind::Material; };
template <> struct AssetKindOf<AudioClip> { static constexpr AssetKind value = AssetKind::AudioClip; };
template <> struct AssetKindOf<AnimationClip> {
  static constexpr AssetKind value = AssetKind::AnimationClip;
};
template <> struct AssetKindOf<ObjectTemplate> { static constexpr AssetKind value = AssetKind::Template; };
template <> struct AssetKindOf<SceneAsset> { static constexpr AssetKind value = AssetKind::Scene; };

}  // namespace Engine
