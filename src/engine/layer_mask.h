// Layers by name and layer masks. A scene object sits on one of 32 layers; a mask selects
// layers by bit (layer 8 is the mask value 256). Layer 0 is "Default"; the other built-in
// names are "TransparentFX" (1), "Ignore Raycast" (2), "Water" (4) and "UI" (5). A project
// may name the free layers with SetLayerName. Main thread only.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

namespace Engine {

class LayerMask {
 public:
  static constexpr int kLayerCount = 32;
  // Every layer; what a ray cast without a mask tests.
  static constexpr std::int32_t kAllLayers = -1;

  // The layer of that name, or -1.
  static int NameToLayer(std::string_view name);
  // The name of the layer, empty for an unnamed or out-of-range layer.
  static std::string LayerToName(int layer);
  // The mask of the named layers; unknown names add nothing.
  static std::int32_t GetMask(std::initializer_list<std::string_view> names);
  // Names (or, with an empty name, unnames) a layer from 0 to 31.
  static void SetLayerName(int layer, std::string name);

  static constexpr std::int32_t MaskOf(int layer) {
    return layer >= 0 && layer < kLayerCount ? static_cast<std::int32_t>(1u << layer) : 0;
  }
  static constexpr bool Contains(std::int32_t mask, int layer) {
    return (static_cast<std::uint32_t>(mask) & static_cast<std::uint32_t>(MaskOf(layer))) != 0;
  }
};

}  // namespace Engine
