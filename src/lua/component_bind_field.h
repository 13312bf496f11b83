// ComponentBindField: one entry of a script behaviour's bind list — a component of the scene
// and the key under which the view table gets it. Authored in catalogs as
//   {"component": {"object": "Panel/Ok", "component": "Engine.Button"}, "type": "Button", "name": "ok"}
// where "component" is a reference as for any component field (null leaves it empty).
#pragma once

#include <string>

#include "engine/component.h"
#include "engine/component_registry.h"
#include "engine/ref.h"

namespace Korvel {

struct ComponentBindField {
  Engine::Ref<Engine::Component> component;
  // The component's type name as chosen by the author; not used at run time.
  std::string type;
  // The key in the view table.
  std::string name;
};

}  // namespace Korvel

template <>
struct Engine::FieldCodec<Korvel::ComponentBindField> {
  static FieldValue Parse(const CatalogJson& json, const FieldPlace& at);
  static void Assign(Korvel::ComponentBindField& target, const FieldValue& value, FieldResolver& resolver);
};
