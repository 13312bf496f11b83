/*
 * Holds a shared material and an optional private copy, with the copy winning whenever both are
 * set.
 */
#include "engine/mesh_renderer.h"

namespace Engine {

std::shared_ptr<const Material> Renderer::sharedMaterial() const {
  if (own_) return own_;
  return shared_;
}

void Renderer::SetSharedMaterial(std::shared_ptr<const Material> material) {
  shared_ = std::move(material);
  // Without this the old copy would keep hiding the new shared material.
  own_.reset();
}

std::shared_ptr<Material> Renderer::material() {
  if (!own_ && shared_) {
    own_ = std::make_shared<Material>(*shared_);
    own_->name += " (Instance)";
  }
  return own_;
}

void Renderer::SetMaterial(std::shared_ptr<Material> material) {
  own_ = std::move(material);
  if (!own_) shared_.reset();
}

}  // namespace Engine
