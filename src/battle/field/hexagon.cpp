#include "battle/field/hexagon.h"

#include <algorithm>
#include <vector>

#include "base/same_bits.h"
#include "engine/scene_object.h"

namespace Battle {
namespace {

// One transform's own place, compared bit for bit: equal places give equal world positions.
struct TransformPlace {
  Engine::Vector3 position;
  Engine::Quaternion rotation;
  Engine::Vector3 scale;
};

using Korvel::SameBits;

// The places of a parent and of every transform above it as last seen, under a generation
// number that changes whenever any of them has changed. Generations are never reused, for
// any parent, so a cell's cached generation names one state of one chain.
struct ParentPlace {
  const Engine::Transform* parent = nullptr;
  std::vector<TransformPlace> chain;
  std::uint64_t generation = 0;
};

std::uint64_t PlaceGeneration(const Engine::Transform* parent) {
  static std::vector<ParentPlace> places;
  static std::uint64_t lastGeneration = 0;
  static std::vector<TransformPlace> chain;
  chain.clear();
  for (const Engine::Transform* at = parent; at != nullptr; at = at->Parent()) {
    chain.push_back({at->LocalPosition(), at->LocalRotation(), at->LocalScale()});
  }
  auto known = std::find_if(places.begin(), places.end(),
                            [&](const ParentPlace& place) { return place.parent == parent; });
  if (known == places.end()) {
    // Parents of cells are few (one per map root); forgetting them only costs a recount.
    if (places.size() >= 64) places.clear();
    known = places.insert(places.end(), ParentPlace{parent, {}, 0});
  }
  const bool same = known->generation != 0 && known->chain.size() == chain.size() &&
                    std::equal(chain.begin(), chain.end(), known->chain.begin(),
                               [](const TransformPlace& a, const TransformPlace& b) { return SameBits(a, b); });
  if (!same) {
    known->chain = chain;
    known->generation = ++lastGeneration;
  }
  return known->generation;
}

}  // namespace

void Hexagon::Start() {
  Render = GetComponent<Engine::MeshRenderer>();
  ApplyRender();
}

void Hexagon::ShowRender(bool render) {
  IsRender = render;
  if (Render) ApplyRender();
}

void Hexagon::ApplyRender() {
  if (Engine::MeshRenderer* own = Render.Get()) own->SetEnabled(IsRender);
  if (Engine::Transform* outline = transform().Find("fs")) {
    if (auto renderer = outline->sceneObject().GetComponent<Engine::MeshRenderer>()) {
      renderer->SetEnabled(IsRender);
    }
  }
}

float Hexagon::ComputeHValue(const Hexagon& hex) const {
  return Engine::Vector3::Distance(transform().Position(), hex.transform().Position());
}

Hexagon::TargetDistances::TargetDistances(const Hexagon& target)
    : target_(target.transform().Position()) {}

float Hexagon::TargetDistances::operator()(Hexagon& cell) {
  const Engine::Transform& place = cell.transform();
  const Engine::Transform* parent = place.Parent();
  if (placeGeneration_ == 0 || parent != parent_) {
    parent_ = parent;
    placeGeneration_ = PlaceGeneration(parent);
  }
  CachedPosition& cache = cell.cachedPosition_;
  const Engine::Vector3 local = place.LocalPosition();
  if (cache.placeGeneration != placeGeneration_ || !SameBits(cache.local, local)) {
    cache = {placeGeneration_, local, place.Position()};
  }
  return Engine::Vector3::Distance(cache.world, target_);
}

}  // namespace Battle
