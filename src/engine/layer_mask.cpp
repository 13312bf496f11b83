/*
 * Keeps one process-wide table of 32 layer names, which the lookups scan or index and the renames
 * write to, so a new name counts from the next lookup on.
 */
#include "engine/layer_mask.h"

#include <array>
#include <stdexcept>

namespace Engine {
namespace {

// Built on first use, so it is ready however early a caller asks.
std::array<std::string, LayerMask::kLayerCount>& Names() {
  static std::array<std::string, LayerMask::kLayerCount> names = [] {
    std::array<std::string, LayerMask::kLayerCount> built{};
    built[0] = "Default";
    built[1] = "TransparentFX";
    built[2] = "Ignore Raycast";
    built[4] = "Water";
    built[5] = "UI";
    return built;
  }();
  return names;
}

}  // namespace

int LayerMask::NameToLayer(std::string_view name) {
  if (name.empty()) return -1;
  const auto& names = Names();
  for (int layer = 0; layer < kLayerCount; ++layer) {
    // When two layers share a name, the lower one wins.
    if (names[layer] == name) return layer;
  }
  return -1;
}

std::string LayerMask::LayerToName(int layer) {
  if (layer < 0 || layer >= kLayerCount) return {};
  return Names()[layer];
}

std::int32_t LayerMask::GetMask(std::initializer_list<std::string_view> names) {
  std::uint32_t mask = 0;
  for (std::string_view name : names) {
    const int layer = NameToLayer(name);
    // "Water" and "UI" give 16 | 32 = 48; the unsigned 1 keeps layer 31 well defined.
    if (layer >= 0) mask |= 1u << layer;
  }
  return static_cast<std::int32_t>(mask);
}

void LayerMask::SetLayerName(int layer, std::string name) {
  if (layer < 0 || layer >= kLayerCount) {
    throw std::out_of_range("layer " + std::to_string(layer) + " is outside 0..31");
  }
  Names()[layer] = std::move(name);
}

}  // namespace Engine
