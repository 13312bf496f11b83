// Instances of bound classes in Lua: a full userdata (a Box) carrying the class identity and
// a holder that decides ownership. Holders: a value copied into Lua, a shared_ptr that Lua
// co-owns, a borrowed pointer whose object outlives the scripts, or an engine handle that
// resolves to nothing once its object is destroyed. Main thread only.
#pragma once

#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>

#include "engine/object.h"
#include "engine/ref.h"
#include "lua/bind/state.h"

namespace Korvel::LuaBind {

struct Box {
  static constexpr std::uint32_t kMagic = 0x4b4f5256;  // "KORV"
  std::uint32_t magic = kMagic;
  const ClassInfo* cls = nullptr;
  void* object = nullptr;                 // the object as an instance of `cls`
  void* (*resolve)(Box*) = nullptr;       // set for handles: the object now, or nullptr
  void (*destroy)(Box*) = nullptr;        // runs the holder's destructor from __gc
  std::shared_ptr<void>* owner = nullptr;  // set when Lua co-owns the object

  // The live object as an instance of `cls`, or nullptr once it has been destroyed.
  void* Live() { return resolve ? resolve(this) : object; }
};

template <typename H>
struct BoxWith : Box {
  H holder;
  template <typename... A>
  explicit BoxWith(A&&... args) : holder(std::forward<A>(args)...) {}
};

// A Box at `index`, or nullptr when the value is not one of the bridge's instances.
inline Box* ToBox(lua_State* L, int index) {
  if (lua_type(L, index) != LUA_TUSERDATA || lua_rawlen(L, index) < sizeof(Box)) return nullptr;
  auto* box = static_cast<Box*>(lua_touserdata(L, index));
  return box->magic == Box::kMagic ? box : nullptr;
}

// Pushes a new box for class `cls` built from `args`, with the class's metatable.
template <typename H, typename... A>
BoxWith<H>* PushBox(lua_State* L, const ClassInfo* cls, A&&... args) {
  void* memory = lua_newuserdatauv(L, sizeof(BoxWith<H>), 1);
  auto* box = new (memory) BoxWith<H>(std::forward<A>(args)...);
  box->cls = cls;
  box->destroy = [](Box* b) { static_cast<BoxWith<H>*>(b)->~BoxWith<H>(); };
  lua_rawgeti(L, LUA_REGISTRYINDEX, cls->metatable);
  lua_setmetatable(L, -2);
  return box;
}

// The most derived bound class of `object` and the pointer to it, for polymorphic types.
template <typename T>
std::pair<const ClassInfo*, void*> MostDerived(BridgeState* state, const ClassInfo* cls, T* object) {
  if constexpr (std::is_polymorphic_v<T>) {
    if (typeid(*object) != typeid(T)) {
      if (const ClassInfo* dynamic = state->Find(std::type_index(typeid(*object)))) {
        if (void* cast = CastBetween(object, cls, dynamic)) return {dynamic, cast};
      }
    }
  }
  return {cls, const_cast<std::remove_const_t<T>*>(object)};
}

// The bound class of T, or an error naming the type.
template <typename T>
const ClassInfo* RequireClass(lua_State* L) {
  const ClassInfo* cls = StateOf(L)->Find<std::remove_cv_t<T>>();
  if (!cls) throw LuaError(std::string("type ") + typeid(T).name() + " is not bound to Lua");
  return cls;
}

// How pointers of T reach Lua. The default: a shared_ptr when T is shared (it derives from
// enable_shared_from_this and is owned by one), else a borrowed pointer. The engine
// specializes it so scene objects and components travel as handles.
template <typename T, typename = void>
struct PointerPolicy {
  static void Push(lua_State* L, T* object);
};

// Instances that refer to the same object are one userdata while Lua keeps it (a weak
// cache keyed by address), so identity and table keys work. PushCached pushes the cached
// instance of (cls, object) if there is a live one; Remember caches the instance on top.
bool PushCached(lua_State* L, const ClassInfo* cls, void* object);
void Remember(lua_State* L, void* object);
// Drops cached instances whose object has been destroyed (housekeeping).
void ForgetDestroyed(lua_State* L);

template <typename T>
void PushShared(lua_State* L, std::shared_ptr<T> object) {
  if (!object) {
    lua_pushnil(L);
    return;
  }
  BridgeState* state = StateOf(L);
  auto [cls, raw] = MostDerived(state, RequireClass<T>(L), object.get());
  if (PushCached(L, cls, raw)) return;
  auto* box = PushBox<std::shared_ptr<void>>(
      L, cls, std::shared_ptr<void>(std::const_pointer_cast<std::remove_const_t<T>>(object), raw));
  box->object = raw;
  box->owner = &box->holder;
  Remember(L, raw);
}

template <typename T>
void PushBorrowed(lua_State* L, T* object) {
  if (!object) {
    lua_pushnil(L);
    return;
  }
  auto [cls, raw] = MostDerived(StateOf(L), RequireClass<T>(L), object);
  if (PushCached(L, cls, raw)) return;
  auto* box = PushBox<char>(L, cls, '\0');
  box->object = raw;
  Remember(L, raw);
}

template <typename T>
void PushValue(lua_State* L, T value) {
  using V = std::remove_cv_t<T>;
  auto* box = PushBox<V>(L, RequireClass<V>(L), std::move(value));
  box->object = &box->holder;
}

template <typename T, typename E>
void PointerPolicy<T, E>::Push(lua_State* L, T* object) {
  using U = std::remove_cv_t<T>;
  if constexpr (requires(U* u) { u->weak_from_this(); }) {
    if (object) {
      if (auto shared = const_cast<U*>(object)->weak_from_this().lock()) {
        PushShared<U>(L, std::static_pointer_cast<U>(shared));
        return;
      }
    }
  }
  PushBorrowed(L, object);
}

// "bad argument #<index> to '<what>' (<detail>)".
std::string ArgumentError(const char* what, int index, std::string_view detail);

// Engine objects travel as handles: the instance reports a destroyed object instead of
// dangling.
template <typename T>
void PushHandle(lua_State* L, T* object) {
  if (!object) {
    lua_pushnil(L);
    return;
  }
  auto [cls, raw] = MostDerived(StateOf(L), RequireClass<T>(L), object);
  if (PushCached(L, cls, raw)) return;
  auto* box = PushBox<Engine::ObjectHandle>(L, cls, object->Handle());
  box->object = raw;
  box->resolve = [](Box* b) -> void* {
    auto* handle = static_cast<BoxWith<Engine::ObjectHandle>*>(b);
    return Engine::detail::ObjectTable::Resolve(handle->holder) ? b->object : nullptr;
  };
  Remember(L, raw);
}

template <typename T>
struct PointerPolicy<T, std::enable_if_t<std::is_base_of_v<Engine::Object, T>>> {
  static void Push(lua_State* L, T* object) { PushHandle(L, object); }
};

// The T part of the instance at `index`. Throws LuaError when the value is not an instance
// of T (or a subclass), or when its object has been destroyed. `what` names the callee.
void* CheckObject(lua_State* L, int index, const ClassInfo* cls, const char* what);
template <typename T>
T* CheckObject(lua_State* L, int index, const char* what) {
  return static_cast<T*>(CheckObject(L, index, RequireClass<T>(L), what));
}
// As CheckObject, but nil gives nullptr.
template <typename T>
T* ToObjectOrNull(lua_State* L, int index, const char* what) {
  if (lua_isnil(L, index)) return nullptr;
  return CheckObject<T>(L, index, what);
}

// True when the value at `index` is an instance of `cls` or of a subclass (alive or not).
bool IsInstance(lua_State* L, int index, const ClassInfo* cls);

// The shared_ptr owning the instance at `index`, when Lua holds it as shared.
std::shared_ptr<void> SharedOwner(lua_State* L, int index);

// The name of the Lua value's type for messages: a bound class name or the Lua type name.
std::string TypeNameOf(lua_State* L, int index);

}  // namespace Korvel::LuaBind
