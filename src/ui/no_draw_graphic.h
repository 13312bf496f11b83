// NoDrawGraphic: a UI graphic with no visible output, used as an invisible pointer target.
// Its mesh is always empty and its out-of-date notifications do nothing, so it never causes
// a layout, material or mesh rebuild. Main thread only.
#pragma once

#include "engine/graphic.h"

namespace Korvel {

class NoDrawGraphic : public Engine::Graphic {
 public:
  void SetLayoutDirty() override {}
  void SetMaterialDirty() override {}
  void SetVerticesDirty() override {}

 protected:
  void OnPopulateMesh(Engine::VertexHelper& mesh) override { mesh.Clear(); }
};

}  // namespace Korvel
