// Renderers keep what a viewer would draw: whether they are shown (the component's enabled
// flag) and their material. Nothing draws. Main thread only.
#pragma once

#include <memory>

#include "engine/asset_types.h"
#include "engine/component.h"

namespace Engine {

class Renderer : public Component {
 public:
  std::shared_ptr<const Material> material;

  bool enabled() const { return Enabled(); }
  void Setenabled(bool value) { SetEnabled(value); }
};

class MeshRenderer : public Renderer {};

}  // namespace Engine
