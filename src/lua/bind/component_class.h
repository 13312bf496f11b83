// One declaration of a component class for both of its audiences: the engine's component
// registry, through which catalogs author the members marked Authored, and the Lua bridge,
// which binds the class with all of its members in their order. A library declares each
// such class once, in a function of a ComponentTarget, and calls it with
// ComponentTarget::Registry() when the program installs the system (no Lua state needed) and
// with ComponentTarget::Lua(L) for every Lua environment:
//
//   void DeclareHideSelf(LuaBind::ComponentTarget target) {
//     LuaBind::ComponentClass<HideSelf>(target, "Korvel.HideSelf")
//         .Base<Engine::Component>()
//         .Authored("ttl", &HideSelf::ttl)
//         .Method("Hide", &HideSelf::Hide);
//   }
//
// The authored members: Authored (a stored field; a field in Lua), AuthoredList (a stored
// container; a live view in Lua), AuthoredProperty (written through a setter; a property in
// Lua) and AuthoredOnly (for catalogs alone). Every other member is the bridge's, as on
// Class<T>, and reaches Lua alone. A function declaring several classes binds the ones that
// only scripts see under `if (lua_State* L = target.L())` and registers the ones that only
// catalogs author under `if (target.IsRegistry())`. Main thread only.
#pragma once

#include <optional>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/component_registry.h"
#include "lua/bind/class.h"

namespace Korvel::LuaBind {

// Where a declaration goes: the component registry, or the bridge of one Lua state.
class ComponentTarget {
 public:
  static ComponentTarget Registry() { return ComponentTarget(nullptr); }
  static ComponentTarget Lua(lua_State* L) { return ComponentTarget(L); }
  // The Lua state, or nullptr for the registry.
  lua_State* L() const { return L_; }
  bool IsRegistry() const { return L_ == nullptr; }

 private:
  explicit ComponentTarget(lua_State* L) : L_(L) {}
  lua_State* L_;
};

template <typename T>
class ComponentClass {
 public:
  ComponentClass(ComponentTarget target, std::string name) {
    if (target.L()) lua_.emplace(target.L(), std::move(name));
    else registry_.emplace(Engine::ComponentRegistry::Register<T>(std::move(name)));
  }

  // Members of T or of a non-virtual base of it that is not bound on its own.
  template <typename M, typename B>
    requires std::is_base_of_v<B, T>
  ComponentClass& Authored(const char* name, M B::*member) {
    if (registry_) registry_->Field(name, member);
    if (lua_) lua_->Field(name, static_cast<M T::*>(member));
    return *this;
  }
  template <typename C, typename B>
    requires std::is_base_of_v<B, T>
  ComponentClass& AuthoredList(const char* name, C B::*member) {
    if (registry_) registry_->Field(name, member);
    if (lua_) lua_->List(name, static_cast<C T::*>(member));
    return *this;
  }
  // Scripts read it through `getter` and write it through `setter`; so do catalogs.
  template <typename G, typename S>
  ComponentClass& AuthoredProperty(const char* name, G getter, S setter) {
    return AuthoredProperty(name, std::move(getter), setter, setter);
  }
  // As above, but catalogs write through `authoredSetter` (an authored value that is a
  // starting state rather than a change, say).
  template <typename G, typename S, typename A>
  ComponentClass& AuthoredProperty(const char* name, G getter, S setter, A authoredSetter) {
    if (registry_) registry_->Property(name, authoredSetter);
    if (lua_) lua_->Property(name, std::move(getter), std::move(setter));
    return *this;
  }
  // A stored field or a setter that catalogs write and scripts do not see on this class.
  template <typename P>
  ComponentClass& AuthoredOnly(const char* name, P memberOrSetter) {
    if constexpr (std::is_member_function_pointer_v<P>) {
      if (registry_) registry_->Property(name, memberOrSetter);
    } else {
      if (registry_) registry_->Field(name, memberOrSetter);
    }
    return *this;
  }

  // The bridge's members, as on Class<T>: for Lua alone.
  template <typename B>
  ComponentClass& Base() {
    if (lua_) lua_->template Base<B>();
    return *this;
  }
#define KORVEL_COMPONENT_CLASS_FORWARD(Member)          \
  template <typename... A>                             \
  ComponentClass& Member(const char* name, A&&... a) { \
    if (lua_) lua_->Member(name, std::forward<A>(a)...); \
    return *this;                                      \
  }
  KORVEL_COMPONENT_CLASS_FORWARD(Field)
  KORVEL_COMPONENT_CLASS_FORWARD(ReadOnly)
  KORVEL_COMPONENT_CLASS_FORWARD(Property)
  KORVEL_COMPONENT_CLASS_FORWARD(Method)
  KORVEL_COMPONENT_CLASS_FORWARD(Static)
  KORVEL_COMPONENT_CLASS_FORWARD(Meta)
  KORVEL_COMPONENT_CLASS_FORWARD(StaticField)
  KORVEL_COMPONENT_CLASS_FORWARD(StaticProperty)
  KORVEL_COMPONENT_CLASS_FORWARD(Event)
  KORVEL_COMPONENT_CLASS_FORWARD(StaticEvent)
  KORVEL_COMPONENT_CLASS_FORWARD(Slot)
  KORVEL_COMPONENT_CLASS_FORWARD(List)
  KORVEL_COMPONENT_CLASS_FORWARD(Map)
  KORVEL_COMPONENT_CLASS_FORWARD(ViewMethod)
  KORVEL_COMPONENT_CLASS_FORWARD(StaticList)
#undef KORVEL_COMPONENT_CLASS_FORWARD

 private:
  std::optional<Engine::ComponentRegistration<T>> registry_;
  std::optional<Class<T>> lua_;
};

}  // namespace Korvel::LuaBind
