// Renderers keep what a viewer would draw: whether they are shown (the component's enabled
// flag) and their material. A renderer starts with the shared material of its catalog; the
// first call of material() gives it a copy of its own, so that colour and float properties set
// there tint this renderer alone. Nothing draws. Main thread only.
#pragma once

#include <memory>

#include "engine/asset_types.h"
#include "engine/component.h"

namespace Engine {

class Renderer : public Component {
 public:
  bool enabled() const { return Enabled(); }
  void Setenabled(bool value) { SetEnabled(value); }

  // The material this renderer shows: its own copy once it has one, else the shared one.
  std::shared_ptr<const Material> sharedMaterial() const;
  // Shows a shared material; drops this renderer's own copy.
  void SetSharedMaterial(std::shared_ptr<const Material> material);
  // This renderer's own copy of its material, made on first use from the shared one and named
  // "<name> (Instance)"; nullptr when the renderer has no material.
  std::shared_ptr<Material> material();
  // Makes `material` this renderer's own (nullptr: no material at all).
  void SetMaterial(std::shared_ptr<Material> material);
  bool HasOwnMaterial() const { return own_ != nullptr; }

 private:
  std::shared_ptr<const Material> shared_;
  std::shared_ptr<Material> own_;
};

class MeshRenderer : public Renderer {};

// The renderer of a mesh bent by a skeleton (characters); here the same state as any renderer.
class SkinnedMeshRenderer : public Renderer {};

}  // namespace Engine
