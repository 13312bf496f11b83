// Live views that Lua reads and writes through without copying: lists (std::vector) and
// maps (OrderedMap, walked in its order) as `#v`, `v[i]` / `v[key]`, `pairs(v)`, `v:Add(x)`,
// and events as `obj.OnX:Add(fn)` / `obj.OnX:Remove(fn)`. A view keeps its owner (the
// instance it was read from) alive, and reports a destroyed owner as an error. Main thread only.
#pragma once

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "base/event.h"
#include "base/ordered_map.h"
#include "lua/bind/accessor.h"

namespace Korvel::LuaBind {

// Where a view's container is: found again on every access, through its owner.
struct ViewLocation {
  Accessor* accessor;  // the member's accessor, which knows its owner class and member
  void* (*locate)(lua_State* L, ViewLocation* self, int viewIndex);
  void* fixed = nullptr;  // static containers
};

// Pushes a view userdata whose owner is the instance at `ownerIndex` (0 for none), with the
// metatable built by `makeMetatable` once per container type under `key`.
void PushView(lua_State* L, ViewLocation location, int ownerIndex, const void* key,
              void (*makeMetatable)(lua_State* L));
// The container of the view at index 1.
void* LocateView(lua_State* L);
// Pushes the owner instance stored with the view at `viewIndex`.
void PushViewOwner(lua_State* L, int viewIndex);
// Throws when the view at index 1 is of a list that refuses nil and the value at `value` is nil.
void RefuseNilElement(lua_State* L, int value);

template <typename C>
struct ViewTraits;

template <typename E>
struct ViewTraits<std::vector<E>> {
  static constexpr MemberKind kKind = MemberKind::List;
  static std::string Name() { return "List<" + Stack<E>::Name() + ">"; }
};

template <typename K, typename V, typename H>
struct ViewTraits<OrderedMap<K, V, H>> {
  static constexpr MemberKind kKind = MemberKind::Map;
  static std::string Name() { return "Map<" + Stack<K>::Name() + ", " + Stack<V>::Name() + ">"; }
};

// Metamethods of list views.
template <typename E>
struct ListOps {
  using C = std::vector<E>;
  static C& Self(lua_State* L) { return *static_cast<C*>(LocateView(L)); }
  // 1-based index of a Lua key, 0 when it is not an integer.
  static lua_Integer IndexOf(lua_State* L, int i) {
    int exact = 0;
    const lua_Integer n = lua_tointegerx(L, i, &exact);
    return exact && lua_type(L, i) == LUA_TNUMBER ? n : 0;
  }
  static int Len(lua_State* L, void*) {
    lua_pushinteger(L, static_cast<lua_Integer>(Self(L).size()));
    return 1;
  }
  static int Index(lua_State* L, void*) {
    C& list = Self(L);
    if (const lua_Integer n = IndexOf(L, 2)) {
      if (n < 1 || n > static_cast<lua_Integer>(list.size())) return 0;
      return PushResult<E&>(L, list[static_cast<size_t>(n - 1)]);
    }
    if (lua_type(L, 2) == LUA_TSTRING) {
      const std::string_view key = lua_tostring(L, 2);
      if (key == "Count") {
        lua_pushinteger(L, static_cast<lua_Integer>(list.size()));
        return 1;
      }
      if (key == "Add") return PushMethod<Add>(L);
      if (key == "Clear") return PushMethod<Clear>(L);
      if (key == "RemoveAt") return PushMethod<RemoveAt>(L);
      if (key == "ToTable") return PushMethod<ToTable>(L);
    }
    return 0;
  }
  static E Element(lua_State* L, int i, const char* what) {
    if constexpr (Nilable<E>::value) RefuseNilElement(L, i);
    return Stack<E>::Get(L, i, what);
  }
  static int NewIndex(lua_State* L, void*) {
    C& list = Self(L);
    const lua_Integer n = IndexOf(L, 2);
    if (n < 1 || n > static_cast<lua_Integer>(list.size()) + 1) {
      throw LuaError("list index " + TypeNameOf(L, 2) + " out of range 1.." + std::to_string(list.size() + 1));
    }
    E value = Element(L, 3, "list element");
    if (n == static_cast<lua_Integer>(list.size()) + 1) list.push_back(std::move(value));
    else list[static_cast<size_t>(n - 1)] = std::move(value);
    return 0;
  }
  static int Next(lua_State* L, void*) {
    C& list = Self(L);
    const lua_Integer n = lua_isnil(L, 2) ? 1 : IndexOf(L, 2) + 1;
    if (n < 1 || n > static_cast<lua_Integer>(list.size())) return 0;
    lua_pushinteger(L, n);
    return 1 + PushResult<E&>(L, list[static_cast<size_t>(n - 1)]);
  }
  static int Add(lua_State* L, void*) {
    C& list = Self(L);
    list.push_back(Element(L, 2, "Add"));
    return 0;
  }
  static int Clear(lua_State* L, void*) {
    Self(L).clear();
    return 0;
  }
  static int RemoveAt(lua_State* L, void*) {
    C& list = Self(L);
    const lua_Integer n = Stack<lua_Integer>::Get(L, 2, "RemoveAt");
    if (n < 1 || n > static_cast<lua_Integer>(list.size())) throw LuaError("RemoveAt: index out of range");
    list.erase(list.begin() + (n - 1));
    return 0;
  }
  static int ToTable(lua_State* L, void*) {
    Stack<C>::Push(L, Self(L));
    return 1;
  }
  template <Body body>
  static int PushMethod(lua_State* L) {
    lua_pushcclosure(L, Trampoline<body>, 0);
    return 1;
  }
};

// Metamethods of map views; keys are looked up before the method names.
template <typename K, typename V, typename H>
struct MapOps {
  using C = OrderedMap<K, V, H>;
  static C& Self(lua_State* L) { return *static_cast<C*>(LocateView(L)); }
  static int Len(lua_State* L, void*) {
    lua_pushinteger(L, static_cast<lua_Integer>(Self(L).Count()));
    return 1;
  }
  static int Index(lua_State* L, void*) {
    C& map = Self(L);
    if (Stack<K>::Check(L, 2)) {
      if (V* value = map.Find(Stack<K>::Get(L, 2, "map key"))) return PushResult<V&>(L, *value);
    }
    if (lua_type(L, 2) == LUA_TSTRING) {
      const std::string_view key = lua_tostring(L, 2);
      if (key == "Count") {
        lua_pushinteger(L, static_cast<lua_Integer>(map.Count()));
        return 1;
      }
      if (key == "ContainsKey") return ListOps<int>::PushMethod<ContainsKey>(L);
      if (key == "Remove") return ListOps<int>::PushMethod<Remove>(L);
      if (key == "Clear") return ListOps<int>::PushMethod<Clear>(L);
    }
    return 0;
  }
  static int NewIndex(lua_State* L, void*) {
    C& map = Self(L);
    K key = Stack<K>::Get(L, 2, "map key");
    if (lua_isnil(L, 3)) map.Remove(key);
    else map[key] = Stack<V>::Get(L, 3, "map value");
    return 0;
  }
  // Walks in the map's order; the control variable is the previous key.
  static int Next(lua_State* L, void*) {
    C& map = Self(L);
    auto it = map.begin();
    if (!lua_isnil(L, 2)) {
      const K previous = Stack<K>::Get(L, 2, "next");
      while (it != map.end() && !(it->first == previous)) ++it;
      if (it != map.end()) ++it;
    }
    if (it == map.end()) return 0;
    Stack<K>::Push(L, it->first);
    return 1 + PushResult<V&>(L, it->second);
  }
  static int ContainsKey(lua_State* L, void*) {
    lua_pushboolean(L, Stack<K>::Check(L, 2) && Self(L).ContainsKey(Stack<K>::Get(L, 2, "ContainsKey")));
    return 1;
  }
  static int Remove(lua_State* L, void*) {
    lua_pushboolean(L, Self(L).Remove(Stack<K>::Get(L, 2, "Remove")));
    return 1;
  }
  static int Clear(lua_State* L, void*) {
    Self(L).Clear();
    return 0;
  }
};

template <typename C>
struct OpsOf;
template <typename E>
struct OpsOf<std::vector<E>> {
  using type = ListOps<E>;
};
template <typename K, typename V, typename H>
struct OpsOf<OrderedMap<K, V, H>> {
  using type = MapOps<K, V, H>;
};

// Builds the shared metatable of views of C: __len, __index, __newindex, __pairs.
void MakeViewMetatable(lua_State* L, lua_CFunction len, lua_CFunction index, lua_CFunction newIndex,
                       lua_CFunction next, const char* name);

template <typename C>
struct ViewMetatable {
  static inline const char key = 0;
  static void Make(lua_State* L) {
    using O = typename OpsOf<C>::type;
    MakeViewMetatable(L, Trampoline<O::Len>, Trampoline<O::Index>, Trampoline<O::NewIndex>,
                      Trampoline<O::Next>, ViewTraits<C>::kKind == MemberKind::Map ? "Map" : "List");
  }
};

template <typename T, typename C>
struct ViewAccessor final : Accessor {
  using Container = C;
  static constexpr bool kInstance = true;
  C T::*member;
  explicit ViewAccessor(C T::*m) : member(m) {}
  static void* Locate(lua_State* L, ViewLocation* location, int viewIndex) {
    auto* self = static_cast<ViewAccessor*>(location->accessor);
    PushViewOwner(L, viewIndex);
    T* owner = CheckObject<T>(L, -1, self->name.c_str());
    lua_pop(L, 1);
    return &(owner->*(self->member));
  }
  int Get(lua_State* L) override {
    CheckObject<T>(L, 1, name.c_str());
    PushView(L, ViewLocation{this, Locate}, 1, &ViewMetatable<C>::key, ViewMetatable<C>::Make);
    return 1;
  }
};

template <typename C>
struct StaticViewAccessor final : Accessor {
  using Container = C;
  static constexpr bool kInstance = false;
  C* container;
  explicit StaticViewAccessor(C* c) : container(c) {}
  static void* Locate(lua_State*, ViewLocation* location, int) { return location->fixed; }
  int Get(lua_State* L) override {
    PushView(L, ViewLocation{this, Locate, container}, 0, &ViewMetatable<C>::key, ViewMetatable<C>::Make);
    return 1;
  }
};

// Events: a view with Add(fn) and Remove(fn). A script function is its own subscriber key,
// so Remove takes back the last subscription of that same function.
EventKey KeyOfFunction(lua_State* L, int index);

// A script function subscribed to an event. Once its environment is closed (the Lua
// manager's reset), a raise does not call it but takes the subscription out, so an event that
// outlives the environment (a static one, a survivor of scene changes) never reaches into a
// closed state. It is only ever called from its event's own Invoke, so `event` is alive then.
template <typename... A>
struct EventSubscriber {
  LuaFunction function;
  Event<A...>* event;
  std::shared_ptr<typename Event<A...>::SubscriptionId> id;
  void operator()(A... args) const {
    if (!function.Valid()) {
      event->Remove(*id);
      return;
    }
    function.Call<void>(args...);
  }
};

template <typename E>
struct EventOps;
template <typename... A>
struct EventOps<Event<A...>> {
  using E = Event<A...>;
  static E& Self(lua_State* L) { return *static_cast<E*>(LocateView(L)); }
  static int Index(lua_State* L, void*) {
    const char* key = lua_tostring(L, 2);
    if (key == nullptr) return 0;
    const std::string_view name = key;
    if (name == "Add") return ListOps<int>::PushMethod<Add>(L);
    if (name == "Remove") return ListOps<int>::PushMethod<Remove>(L);
    if (name == "Invoke") return ListOps<int>::PushMethod<Invoke>(L);
    if (name == "Count") {
      lua_pushinteger(L, static_cast<lua_Integer>(Self(L).Count()));
      return 1;
    }
    return 0;
  }
  static int Add(lua_State* L, void*) {
    E& event = Self(L);
    LuaFunction function = Stack<LuaFunction>::Get(L, 2, "Add");
    auto id = std::make_shared<typename E::SubscriptionId>(0);
    *id = event.Add(KeyOfFunction(L, 2), EventSubscriber<A...>{std::move(function), &event, id});
    return 0;
  }
  static int Remove(lua_State* L, void*) {
    E& event = Self(L);
    if (!lua_isfunction(L, 2)) throw LuaError(BadArgument("Remove", "function", L, 2));
    lua_pushboolean(L, event.Remove(KeyOfFunction(L, 2)));
    return 1;
  }
  static int Invoke(lua_State* L, void*) { return InvokeWith(L, std::index_sequence_for<A...>{}); }
  template <size_t... I>
  static int InvokeWith(lua_State* L, std::index_sequence<I...>) {
    Self(L).Invoke(Arg<A>::Get(L, 2 + static_cast<int>(I), "Invoke")...);
    return 0;
  }
  static std::string Signature() {
    std::string text = "Event(";
    ((text += (text.size() > 6 ? ", " : "") + Stack<std::remove_cvref_t<A>>::Name()), ...);
    return text + ")";
  }
};

struct EventMetatableBase {
  static void Make(lua_State* L, lua_CFunction index);
};

template <typename T, typename E>
struct EventAccessor final : Accessor {
  E T::*member;
  explicit EventAccessor(E T::*m) : member(m) {}
  static void* Locate(lua_State* L, ViewLocation* location, int viewIndex) {
    auto* self = static_cast<EventAccessor*>(location->accessor);
    PushViewOwner(L, viewIndex);
    T* owner = CheckObject<T>(L, -1, self->name.c_str());
    lua_pop(L, 1);
    return &(owner->*(self->member));
  }
  static inline const char key = 0;
  static void Make(lua_State* L) { EventMetatableBase::Make(L, Trampoline<EventOps<E>::Index>); }
  int Get(lua_State* L) override {
    CheckObject<T>(L, 1, name.c_str());
    PushView(L, ViewLocation{this, Locate}, 1, &key, Make);
    return 1;
  }
  static std::string Signature() { return EventOps<E>::Signature(); }
};

// A static event: Cls.Name:Add(fn) on the class table.
template <typename E>
struct StaticEventAccessor final : Accessor {
  E* event;
  explicit StaticEventAccessor(E* e) : event(e) {}
  static void* Locate(lua_State*, ViewLocation* location, int) { return location->fixed; }
  static inline const char key = 0;
  static void Make(lua_State* L) { EventMetatableBase::Make(L, Trampoline<EventOps<E>::Index>); }
  int Get(lua_State* L) override {
    PushView(L, ViewLocation{this, Locate, event}, 0, &key, Make);
    return 1;
  }
};

}  // namespace Korvel::LuaBind
