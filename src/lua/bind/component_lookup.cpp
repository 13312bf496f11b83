/*
 * Answers script lookups of components by bound class, and adds new components through the
 * engine's registry. The searches on one object and down its hierarchy share one class test, which
 * asks the bridge state carried in the argument for the component's class, and they pass over
 * components already marked for destruction. The hierarchy search builds on the single-object
 * search. A separate check tells whether a Lua value still stands for a living object.
 */
#include "lua/bind/component_lookup.h"

#include <stdexcept>
#include <typeindex>

#include "engine/component_registry.h"
#include "engine/transform.h"

namespace Korvel::LuaBind {

namespace {

bool Matches(const Engine::Component& component, BoundClassArg type) {
  // typeid on a reference to a polymorphic object gives its most derived type, so the lookup uses
  // the concrete class and not Engine::Component.
  const ClassInfo* dynamic = type.state->Find(std::type_index(typeid(component)));
  if (dynamic) return dynamic->IsA(type.cls);
  // A component of an unbound type is only an Engine.Component to scripts.
  const ClassInfo* base = type.state->Find<Engine::Component>();
  return base == type.cls;
}

}  // namespace

Engine::Component* FindComponent(const Engine::SceneObject& object, BoundClassArg type) {
  for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
    Engine::Component& component = object.ComponentAt(i);
    if (!component.DestroyRequested() && Matches(component, type)) return &component;
  }
  return nullptr;
}

std::vector<Engine::Component*> FindComponents(const Engine::SceneObject& object, BoundClassArg type) {
  std::vector<Engine::Component*> found;
  for (std::size_t i = 0; i < object.ComponentCount(); ++i) {
    Engine::Component& component = object.ComponentAt(i);
    if (!component.DestroyRequested() && Matches(component, type)) found.push_back(&component);
  }
  return found;
}

Engine::Component* FindComponentInChildren(const Engine::SceneObject& object, BoundClassArg type,
                                           bool includeInactive) {
  if (!includeInactive && !object.ActiveInHierarchy()) return nullptr;
  // The search goes depth first: a match deep under the first child wins over one directly on the
  // second child.
  if (Engine::Component* own = FindComponent(object, type)) return own;
  for (Engine::Transform* child : object.transform().Children()) {
    if (auto* found = FindComponentInChildren(child->sceneObject(), type, includeInactive)) return found;
  }
  return nullptr;
}

Engine::Component* AddRegisteredComponent(Engine::SceneObject& object, BoundClassArg type) {
  // The lookup goes by the class's bound name, so the registry must hold the component under
  // exactly that name.
  const Engine::ComponentType* registered = Engine::ComponentRegistry::Find(type.cls->name);
  if (!registered) throw std::invalid_argument("no component type named '" + type.cls->name + "' can be added");
  return &registered->AddTo(object);
}

bool IsLive(const LuaRef& value) {
  lua_State* L = value.State();
  if (!L) return false;
  value.Push(L);
  // A null box means the value is not a bridge instance, and such a value counts as live.
  Box* box = ToBox(L, -1);
  const bool live = box == nullptr || box->Live() != nullptr;
  lua_pop(L, 1);
  return live;
}

}  // namespace Korvel::LuaBind
