// Host-side references to Lua values, and calls from C++ into Lua. Every call into the
// scripts goes through ProtectedCall: a protected call with a traceback, whose Lua error
// comes back to the C++ caller as a LuaError carrying the message and the traceback.
// A reference outlives its environment safely: once the state is closed it is inert, and
// using it throws. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>

#include "lua/bind/invoke.h"

namespace Korvel::LuaBind {

// Calls the function below `argumentCount` arguments on top of the stack, leaving
// `resultCount` results (LUA_MULTRET for all). On a Lua error, pops it and throws LuaError
// with "message\ntraceback".
void ProtectedCall(lua_State* L, int argumentCount, int resultCount);

// Compiles `code` under `chunkName` and runs it with no arguments, leaving `resultCount`
// results. Syntax and runtime errors throw LuaError.
void RunChunk(lua_State* L, std::string_view code, const std::string& chunkName, int resultCount = 0);
// Compiles `code` under `chunkName` and pushes the function; syntax errors throw LuaError.
void LoadChunk(lua_State* L, std::string_view code, const std::string& chunkName);

// A registry reference to one Lua value. Copies share the reference; the last one releases it.
class LuaRef {
 public:
  LuaRef() = default;
  // Refers to the value at `index` (not popped). nil gives an empty reference.
  LuaRef(lua_State* L, int index);

  // Refers to a value of an environment that is still open.
  bool Valid() const;
  explicit operator bool() const { return Valid(); }
  // The state the value lives in (its main thread), or nullptr.
  lua_State* State() const;
  // Pushes the value; throws LuaError when the environment has been closed.
  void Push(lua_State* L) const;
  // Same underlying Lua value.
  bool operator==(const LuaRef& other) const;

 private:
  struct Reference {
    lua_State* L;
    int ref;
    std::weak_ptr<const bool> anchor;
    ~Reference();
  };
  std::shared_ptr<Reference> reference_;
};

class LuaFunction : public LuaRef {
 public:
  using LuaRef::LuaRef;

  // Calls the function; R is void, a bindable type, or LuaRef/LuaTable for a table result.
  template <typename R = void, typename... A>
  R Call(const A&... args) const;
};

class LuaTable : public LuaRef {
 public:
  using LuaRef::LuaRef;

  // Creates an empty table in `L`.
  static LuaTable New(lua_State* L);

  // table[key] read and written raw (no metamethods).
  template <typename T, typename K>
  T Get(const K& key) const;
  template <typename K, typename V>
  void Set(const K& key, const V& value) const;
  template <typename K>
  bool Has(const K& key) const;
};

template <>
struct Stack<LuaRef> {
  static bool Check(lua_State*, int) { return true; }
  static LuaRef Get(lua_State* L, int i, const char*) { return LuaRef(L, i); }
  static void Push(lua_State* L, const LuaRef& v) {
    if (v.Valid()) v.Push(L); else lua_pushnil(L);
  }
  static std::string Name() { return "any"; }
};

template <>
struct Stack<LuaFunction> {
  static bool Check(lua_State* L, int i) { return lua_isfunction(L, i); }
  static LuaFunction Get(lua_State* L, int i, const char* what) {
    if (!Check(L, i)) throw LuaError(BadArgument(what, "function", L, i));
    return LuaFunction(L, i);
  }
  static void Push(lua_State* L, const LuaFunction& v) { Stack<LuaRef>::Push(L, v); }
  static std::string Name() { return "function"; }
};

template <>
struct Stack<LuaTable> {
  static bool Check(lua_State* L, int i) { return lua_istable(L, i); }
  static LuaTable Get(lua_State* L, int i, const char* what) {
    if (!Check(L, i)) throw LuaError(BadArgument(what, "table", L, i));
    return LuaTable(L, i);
  }
  static void Push(lua_State* L, const LuaTable& v) { Stack<LuaRef>::Push(L, v); }
  static std::string Name() { return "table"; }
};

// Takes the value on top of the stack as the result of a call, then pops it.
template <typename R>
R TakeResult(lua_State* L) {
  try {
    R result = Stack<R>::Get(L, -1, "result");
    lua_pop(L, 1);
    return result;
  } catch (...) {
    lua_pop(L, 1);
    throw;
  }
}

template <typename R, typename... A>
R LuaFunction::Call(const A&... args) const {
  lua_State* L = State();
  if (L == nullptr) throw LuaError("call of a Lua function whose environment is gone");
  HostScope scope(L);
  if (!lua_checkstack(L, static_cast<int>(sizeof...(A)) + 4)) throw LuaError("Lua stack overflow");
  Push(L);
  (StackOf<A>::Push(L, args), ...);
  if constexpr (std::is_void_v<R>) {
    ProtectedCall(L, sizeof...(A), 0);
  } else {
    ProtectedCall(L, sizeof...(A), 1);
    return TakeResult<R>(L);
  }
}

// A Lua function held in a std::function. The bridge recognises it when the function goes
// back to Lua, so scripts get their own function back.
template <typename R, typename... A>
struct LuaCallback {
  LuaFunction function;
  R operator()(A... args) const { return function.template Call<R>(args...); }
};

template <typename R, typename... A>
struct Stack<std::function<R(A...)>> {
  using F = std::function<R(A...)>;
  static bool Check(lua_State* L, int i) { return lua_isnoneornil(L, i) || lua_isfunction(L, i); }
  static F Get(lua_State* L, int i, const char* what) {
    if (lua_isnoneornil(L, i)) return nullptr;
    return LuaCallback<R, A...>{Stack<LuaFunction>::Get(L, i, what)};
  }
  static void Push(lua_State* L, const F& f) {
    if (!f) {
      lua_pushnil(L);
    } else if (const auto* callback = f.template target<LuaCallback<R, A...>>()) {
      Stack<LuaFunction>::Push(L, callback->function);
    } else {
      PushHostFunction(L, f);
    }
  }
  static std::string Name() { return "function"; }

  // A C++ function offered to Lua: an OverloadSet that owns it, freed with the closure.
  static void PushHostFunction(lua_State* L, const F& f) {
    struct Holder : OverloadSet {};
    void* memory = lua_newuserdatauv(L, sizeof(Holder), 0);
    auto* holder = new (memory) Holder();
    holder->name = "function";
    holder->overloads.push_back(std::make_unique<OverloadOf<void, F>>(f));
    lua_createtable(L, 0, 1);
    lua_pushcfunction(L, [](lua_State* S) {
      static_cast<Holder*>(lua_touserdata(S, 1))->~Holder();
      return 0;
    });
    lua_setfield(L, -2, "__gc");
    lua_setmetatable(L, -2);
    // The closure keeps the holder: upvalue 1 is its address, upvalue 2 the userdata.
    lua_pushlightuserdata(L, holder);
    lua_pushvalue(L, -2);
    lua_pushcclosure(L, Trampoline<CallOverloadSet>, 2);
    lua_remove(L, -2);
  }
};

template <typename T, typename K>
T LuaTable::Get(const K& key) const {
  lua_State* L = State();
  if (L == nullptr) throw LuaError("use of a Lua table whose environment is gone");
  HostScope scope(L);
  Push(L);
  StackOf<K>::Push(L, key);
  lua_rawget(L, -2);
  lua_remove(L, -2);
  return TakeResult<T>(L);
}

template <typename K, typename V>
void LuaTable::Set(const K& key, const V& value) const {
  lua_State* L = State();
  if (L == nullptr) throw LuaError("use of a Lua table whose environment is gone");
  HostScope scope(L);
  Push(L);
  StackOf<K>::Push(L, key);
  PushResult<const V&>(L, value);
  lua_rawset(L, -3);
  lua_pop(L, 1);
}

template <typename K>
bool LuaTable::Has(const K& key) const {
  lua_State* L = State();
  if (L == nullptr) return false;
  HostScope scope(L);
  Push(L);
  StackOf<K>::Push(L, key);
  const bool present = lua_rawget(L, -2) != LUA_TNIL;
  lua_pop(L, 2);
  return present;
}

}  // namespace Korvel::LuaBind
