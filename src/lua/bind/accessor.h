// Accessors: what a field or property name does when Lua reads or writes it. Instance
// accessors find the object at stack index 1; static ones need none. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "engine/ref.h"
#include "lua/bind/function.h"

namespace Korvel::LuaBind {

// The policy of a member whose reference the system follows without a check: writing nil
// to it (for a list, storing nil as an element) is a Lua error naming the member.
//   .Field("_BattleController", &BattleUpdate::_BattleController, LuaBind::NotNil)
struct NotNilPolicy {};
inline constexpr NotNilPolicy NotNil{};

// The member types that nil can be written to: references.
template <typename M>
struct Nilable : std::false_type {};
template <typename T>
struct Nilable<T*> : std::true_type {};
template <typename T>
struct Nilable<std::shared_ptr<T>> : std::true_type {};
template <typename T>
struct Nilable<Engine::Ref<T>> : std::true_type {};

// What the API listing adds to the type of a member that refuses nil.
inline constexpr const char* kNotNilMark = " (not nil)";

struct Accessor : Owned {
  std::string name;  // "Battle.TowerAI.Range", for messages
  bool refusesNil = false;  // NotNil: a field refuses nil, a list view nil elements
  // Pushes the value; returns the number of results (1).
  virtual int Get(lua_State* L) = 0;
  // Stores the value at stack index `value`; read-only members throw.
  virtual void Set(lua_State* L, int value) {
    (void)L;
    (void)value;
    throw LuaError("member '" + name + "' is read-only");
  }
  // Throws when the member refuses nil and the value at `value` is nil.
  void RefuseNil(lua_State* L, int value, const char* what) const {
    if (refusesNil && lua_isnil(L, value)) throw LuaError(std::string(what) + " '" + name + "' cannot be nil");
  }
};

// The value type a setter takes: its only argument (free) or its second (after the object).
template <typename S, bool kStatic>
struct SetterValue {
  using Traits = FunctionTraits<S>;
  using type = std::remove_cvref_t<std::tuple_element_t<(Traits::kMember || kStatic) ? 0 : 1, typename Traits::Args>>;
};

template <typename T, typename M>
struct FieldAccessor final : Accessor {
  M T::*member;
  bool readOnly;
  FieldAccessor(M T::*m, bool ro) : member(m), readOnly(ro) {}
  int Get(lua_State* L) override {
    T* self = CheckObject<T>(L, 1, name.c_str());
    return PushResult<M&>(L, self->*member);
  }
  void Set(lua_State* L, int value) override {
    if constexpr (std::is_const_v<M> || !std::is_copy_assignable_v<M>) {
      Accessor::Set(L, value);
    } else {
      if (readOnly) Accessor::Set(L, value);
      RefuseNil(L, value, "member");
      T* self = CheckObject<T>(L, 1, name.c_str());
      self->*member = Stack<std::remove_cv_t<M>>::Get(L, value, name.c_str());
    }
  }
};

template <typename T, typename G, typename S>
struct PropertyAccessor final : Accessor {
  G getter;
  S setter;  // std::nullptr_t for read-only properties
  PropertyAccessor(G g, S s) : getter(std::move(g)), setter(std::move(s)) {}
  int Get(lua_State* L) override {
    T* self = CheckObject<T>(L, 1, name.c_str());
    return PushResult<decltype(std::invoke(getter, *self))>(L, std::invoke(getter, *self));
  }
  void Set(lua_State* L, int value) override {
    if constexpr (std::is_same_v<S, std::nullptr_t>) {
      Accessor::Set(L, value);
    } else {
      using V = typename SetterValue<S, false>::type;
      T* self = CheckObject<T>(L, 1, name.c_str());
      std::invoke(setter, *self, Stack<V>::Get(L, value, name.c_str()));
    }
  }
};

template <typename M>
struct StaticFieldAccessor final : Accessor {
  M* variable;
  explicit StaticFieldAccessor(M* v) : variable(v) {}
  int Get(lua_State* L) override { return PushResult<M&>(L, *variable); }
  void Set(lua_State* L, int value) override {
    if constexpr (std::is_const_v<M>) {
      Accessor::Set(L, value);
    } else {
      RefuseNil(L, value, "member");
      *variable = Stack<std::remove_cv_t<M>>::Get(L, value, name.c_str());
    }
  }
};

template <typename G, typename S>
struct StaticPropertyAccessor final : Accessor {
  G getter;
  S setter;
  StaticPropertyAccessor(G g, S s) : getter(std::move(g)), setter(std::move(s)) {}
  int Get(lua_State* L) override { return PushResult<decltype(std::invoke(getter))>(L, std::invoke(getter)); }
  void Set(lua_State* L, int value) override {
    if constexpr (std::is_same_v<S, std::nullptr_t>) {
      Accessor::Set(L, value);
    } else {
      using V = typename SetterValue<S, true>::type;
      std::invoke(setter, Stack<V>::Get(L, value, name.c_str()));
    }
  }
};

}  // namespace Korvel::LuaBind
