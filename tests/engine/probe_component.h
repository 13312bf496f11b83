// A component with a field of every authorable kind, registered as "Test.Probe", for the
// catalog and loader tests. It counts its Awake calls and notes what Awake saw.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/asset_types.h"
#include "engine/button.h"
#include "engine/color.h"
#include "engine/component_registry.h"
#include "engine/object_node.h"
#include "engine/scene_object.h"
#include "engine/vector.h"
#include "lua/bind/engine_bind.h"

namespace Engine::Testing {

enum class ProbeMode { Off = 0, On = 1, Auto = 2 };

class Probe : public Component {
 public:
  int count = 0;
  float speed = 0;
  bool flag = false;
  std::string text;
  ProbeMode mode = ProbeMode::Off;
  Vector3 offset;
  Color tint;
  std::vector<float> weights;
  Ref<SceneObject> target;
  Ref<Button> button;
  std::vector<Ref<SceneObject>> targets;
  std::shared_ptr<const Material> material;
  std::shared_ptr<const ObjectTemplate> spawn;

  // Whether `target` was already set when Awake ran.
  bool targetSetAtAwake = false;
  int awakeCount = 0;

 protected:
  void Awake() override {
    ++awakeCount;
    targetSetAtAwake = static_cast<bool>(target);
  }
};

inline void RegisterProbe() {
  Korvel::LuaBind::RegisterEngineComponents();
  ComponentRegistry::Register<Probe>("Test.Probe")
      .Field("count", &Probe::count)
      .Field("speed", &Probe::speed)
      .Field("flag", &Probe::flag)
      .Field("text", &Probe::text)
      .Field("mode", &Probe::mode)
      .Field("offset", &Probe::offset)
      .Field("tint", &Probe::tint)
      .Field("weights", &Probe::weights)
      .Field("target", &Probe::target)
      .Field("button", &Probe::button)
      .Field("targets", &Probe::targets)
      .Field("material", &Probe::material)
      .Field("spawn", &Probe::spawn);
}

}  // namespace Engine::Testing
