// Conversions between C++ values and the Lua stack. `Stack<T>` gives, for each type:
//   Check(L, i)        does the Lua value fit (used to choose among overloads; no side effects)
//   Get(L, i, what)    the C++ value; throws LuaError with a readable message when it does not fit
//   Push(L, v)         pushes the value
//   Name()             the Lua-side type name, for messages and the API listing
// Only non-raising Lua API calls are used here (see state.h). Main thread only.
#pragma once

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "lua/bind/object.h"

namespace Korvel::LuaBind {

// "bad argument #2 to 'ShowRange' (number expected, got string)"; `what` names the callee.
std::string BadArgument(const char* what, std::string_view expected, lua_State* L, int index);
// A number as Lua writes it with "%.14g" ("1e+39").
std::string FloatText(lua_Number value);

template <typename T>
void PushReference(lua_State* L, T* object);

// A bound class, taken and given by value (a copy lives in Lua).
template <typename T, typename = void>
struct Stack {
  static constexpr bool kBoundClass = true;
  static bool Check(lua_State* L, int i) {
    const ClassInfo* cls = StateOf(L)->Find<T>();
    return cls && IsInstance(L, i, cls);
  }
  static T Get(lua_State* L, int i, const char* what) { return *CheckObject<T>(L, i, what); }
  static void Push(lua_State* L, T value) { PushValue<T>(L, std::move(value)); }
  static std::string Name() {
    return TypeToken(typeid(T));
  }
};

template <typename T>
concept BoundClass = requires { Stack<std::remove_cvref_t<T>>::kBoundClass; };

template <>
struct Stack<bool> {
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TBOOLEAN; }
  static bool Get(lua_State* L, int i, const char* what) {
    if (!Check(L, i)) throw LuaError(BadArgument(what, "boolean", L, i));
    return lua_toboolean(L, i) != 0;
  }
  static void Push(lua_State* L, bool v) { lua_pushboolean(L, v); }
  static std::string Name() { return "boolean"; }
};

template <typename T>
  requires(std::integral<T> && !std::same_as<T, bool>)
struct Stack<T> {
  static bool Check(lua_State* L, int i) {
    int exact = 0;
    lua_tointegerx(L, i, &exact);
    return exact != 0 && lua_type(L, i) == LUA_TNUMBER;
  }
  static T Get(lua_State* L, int i, const char* what) {
    if (lua_type(L, i) != LUA_TNUMBER) throw LuaError(BadArgument(what, "integer", L, i));
    int exact = 0;
    const lua_Integer value = lua_tointegerx(L, i, &exact);
    if (!exact) throw LuaError(ArgumentError(what, i, "number has no integer representation"));
    if (!std::in_range<T>(value)) {
      throw LuaError(ArgumentError(what, i, "number " + std::to_string(value) + " is out of range (" +
                                                std::to_string(std::numeric_limits<T>::min()) + " to " +
                                                std::to_string(std::numeric_limits<T>::max()) + ")"));
    }
    return static_cast<T>(value);
  }
  static void Push(lua_State* L, T v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
  static std::string Name() { return "integer"; }
};

template <std::floating_point T>
struct Stack<T> {
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TNUMBER; }
  static T Get(lua_State* L, int i, const char* what) {
    if (!Check(L, i)) throw LuaError(BadArgument(what, "number", L, i));
    const lua_Number value = lua_tonumber(L, i);
    // Infinities and NaN carry over; a finite number beyond the type's range has no value in it.
    if constexpr (sizeof(T) < sizeof(lua_Number)) {
      if (std::isfinite(value) && std::fabs(value) > static_cast<lua_Number>(std::numeric_limits<T>::max())) {
        throw LuaError(ArgumentError(what, i, "number " + FloatText(value) + " is out of range for a " +
                                                  std::to_string(8 * sizeof(T)) + "-bit float"));
      }
    }
    return static_cast<T>(value);
  }
  static void Push(lua_State* L, T v) { lua_pushnumber(L, static_cast<lua_Number>(v)); }
  static std::string Name() { return "number"; }
};

// Enumerations travel as their integer values.
template <typename T>
  requires std::is_enum_v<T>
struct Stack<T> {
  using U = std::underlying_type_t<T>;
  static bool Check(lua_State* L, int i) { return Stack<U>::Check(L, i); }
  static T Get(lua_State* L, int i, const char* what) { return static_cast<T>(Stack<U>::Get(L, i, what)); }
  static void Push(lua_State* L, T v) { lua_pushinteger(L, static_cast<lua_Integer>(v)); }
  static std::string Name() { return "integer"; }
};

template <>
struct Stack<std::string> {
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static std::string Get(lua_State* L, int i, const char* what) {
    if (!Check(L, i)) throw LuaError(BadArgument(what, "string", L, i));
    size_t size = 0;
    const char* data = lua_tolstring(L, i, &size);
    return std::string(data, size);
  }
  static void Push(lua_State* L, const std::string& v) { lua_pushlstring(L, v.data(), v.size()); }
  static std::string Name() { return "string"; }
};

// Views into a Lua string stay valid while the string is on the stack (the call's length).
template <>
struct Stack<std::string_view> {
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static std::string_view Get(lua_State* L, int i, const char* what) {
    if (!Check(L, i)) throw LuaError(BadArgument(what, "string", L, i));
    size_t size = 0;
    const char* data = lua_tolstring(L, i, &size);
    return std::string_view(data, size);
  }
  static void Push(lua_State* L, std::string_view v) { lua_pushlstring(L, v.data(), v.size()); }
  static std::string Name() { return "string"; }
};

template <>
struct Stack<const char*> {
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static const char* Get(lua_State* L, int i, const char* what) { return Stack<std::string_view>::Get(L, i, what).data(); }
  static void Push(lua_State* L, const char* v) {
    if (v) lua_pushstring(L, v); else lua_pushnil(L);
  }
  static std::string Name() { return "string"; }
};

// Byte arrays are Lua strings.
template <>
struct Stack<std::vector<std::uint8_t>> {
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static std::vector<std::uint8_t> Get(lua_State* L, int i, const char* what) {
    const std::string_view bytes = Stack<std::string_view>::Get(L, i, what);
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
  }
  static void Push(lua_State* L, const std::vector<std::uint8_t>& v) {
    lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
  }
  static std::string Name() { return "bytes"; }
};

template <>
struct Stack<std::span<const std::uint8_t>> {
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TSTRING; }
  static std::span<const std::uint8_t> Get(lua_State* L, int i, const char* what) {
    const std::string_view bytes = Stack<std::string_view>::Get(L, i, what);
    return {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()};
  }
  static void Push(lua_State* L, std::span<const std::uint8_t> v) {
    lua_pushlstring(L, reinterpret_cast<const char*>(v.data()), v.size());
  }
  static std::string Name() { return "bytes"; }
};

// Absent values are nil.
template <typename T>
struct Stack<std::optional<T>> {
  static bool Check(lua_State* L, int i) { return lua_isnoneornil(L, i) || Stack<T>::Check(L, i); }
  static std::optional<T> Get(lua_State* L, int i, const char* what) {
    if (lua_isnoneornil(L, i)) return std::nullopt;
    return Stack<T>::Get(L, i, what);
  }
  static void Push(lua_State* L, const std::optional<T>& v) {
    if (v) Stack<T>::Push(L, *v); else lua_pushnil(L);
  }
  static std::string Name() { return Stack<T>::Name() + "?"; }
};

// Pointers to bound classes; nil is nullptr.
template <typename T>
struct Stack<T*> {
  static bool Check(lua_State* L, int i) {
    const ClassInfo* cls = StateOf(L)->Find<std::remove_cv_t<T>>();
    return lua_isnil(L, i) || (cls && IsInstance(L, i, cls));
  }
  static T* Get(lua_State* L, int i, const char* what) { return ToObjectOrNull<std::remove_cv_t<T>>(L, i, what); }
  static void Push(lua_State* L, T* v);
  static std::string Name() { return Stack<std::remove_cv_t<T>>::Name(); }
};

template <typename T>
struct Stack<std::shared_ptr<T>> {
  static bool Check(lua_State* L, int i) { return Stack<T*>::Check(L, i); }
  static std::shared_ptr<T> Get(lua_State* L, int i, const char* what) {
    T* raw = Stack<T*>::Get(L, i, what);
    if (raw == nullptr) return nullptr;
    std::shared_ptr<void> owner = SharedOwner(L, i);
    if (!owner) throw LuaError(ArgumentError(what, i, TypeNameOf(L, i) + " is not shared"));
    return std::shared_ptr<T>(owner, raw);
  }
  static void Push(lua_State* L, const std::shared_ptr<T>& v) { PushShared<T>(L, v); }
  static std::string Name() { return Stack<std::remove_cv_t<T>>::Name(); }
};

// Engine references; a destroyed object goes to Lua as nil.
template <typename T>
struct Stack<Engine::Ref<T>> {
  static bool Check(lua_State* L, int i) { return Stack<T*>::Check(L, i); }
  static Engine::Ref<T> Get(lua_State* L, int i, const char* what) { return Engine::Ref<T>(Stack<T*>::Get(L, i, what)); }
  static void Push(lua_State* L, const Engine::Ref<T>& v) { PushReference(L, v.Get()); }
  static std::string Name() { return Stack<std::remove_cv_t<T>>::Name(); }
};

// Vectors other than bytes are copied to and from sequences.
template <typename T>
  requires(!std::same_as<T, std::uint8_t>)
struct Stack<std::vector<T>> {
  static bool Check(lua_State* L, int i) { return lua_type(L, i) == LUA_TTABLE; }
  static std::vector<T> Get(lua_State* L, int i, const char* what) {
    if (!Check(L, i)) throw LuaError(BadArgument(what, "table", L, i));
    i = lua_absindex(L, i);
    std::vector<T> result;
    const lua_Unsigned size = lua_rawlen(L, i);
    result.reserve(size);
    if (!lua_checkstack(L, 2)) throw LuaError("stack overflow");
    for (lua_Unsigned n = 1; n <= size; ++n) {
      lua_rawgeti(L, i, static_cast<lua_Integer>(n));
      try {
        result.push_back(Stack<T>::Get(L, -1, what));
      } catch (...) {
        lua_pop(L, 1);
        throw;
      }
      lua_pop(L, 1);
    }
    return result;
  }
  static void Push(lua_State* L, const std::vector<T>& v) {
    lua_createtable(L, static_cast<int>(v.size()), 0);
    for (size_t n = 0; n < v.size(); ++n) {
      Stack<T>::Push(L, v[n]);
      lua_rawseti(L, -2, static_cast<lua_Integer>(n + 1));
    }
  }
  static std::string Name() { return Stack<T>::Name() + "[]"; }
};

// A variadic tail: the text forms of every argument from its position on (strings as they
// stand, numbers and booleans in the system's text forms, nil as empty text, other values
// by their __tostring or their type). Only valid as the last parameter.
struct TextArgs {
  std::vector<std::string> texts;
};
// The text form of the Lua value at `index`, as TextArgs takes it.
std::string TextOf(lua_State* L, int index);
template <>
struct Stack<TextArgs> {
  static constexpr bool kVariadic = true;
  static bool Check(lua_State*, int) { return true; }
  static TextArgs Get(lua_State* L, int i, const char*) {
    TextArgs args;
    for (int n = i; n <= lua_gettop(L); ++n) args.texts.push_back(TextOf(L, n));
    return args;
  }
  static std::string Name() { return "..."; }
};

// Several results.
template <typename... T>
struct Stack<std::tuple<T...>> {
  static constexpr int kCount = sizeof...(T);
  static void Push(lua_State* L, const std::tuple<T...>& v) {
    std::apply([L](const auto&... parts) { (Stack<std::remove_cvref_t<decltype(parts)>>::Push(L, parts), ...); }, v);
  }
  static std::string Name() {
    std::string text;
    ((text += (text.empty() ? "" : ", ") + Stack<T>::Name()), ...);
    return "(" + text + ")";
  }
};

// Pushes a reference or pointer to a bound object: value classes are copied, the rest go
// through the class's pointer policy.
template <typename T>
void PushReference(lua_State* L, T* object) {
  using U = std::remove_cv_t<T>;
  if (object == nullptr) {
    lua_pushnil(L);
    return;
  }
  if constexpr (std::is_copy_constructible_v<U>) {
    const ClassInfo* cls = RequireClass<U>(L);
    if (cls->isValue) {
      PushValue<U>(L, *object);
      return;
    }
  }
  PointerPolicy<U>::Push(L, const_cast<U*>(object));
}

template <typename T>
void Stack<T*>::Push(lua_State* L, T* v) { PushReference(L, v); }

// Arguments: references to bound classes refer to the object in Lua; everything else is
// converted by value.
template <typename A>
struct Arg {
  using D = std::remove_cvref_t<A>;
  static constexpr bool kByReference = std::is_reference_v<A> && BoundClass<D>;
  static bool Check(lua_State* L, int i) { return Stack<D>::Check(L, i); }
  static decltype(auto) Get(lua_State* L, int i, const char* what) {
    if constexpr (kByReference) {
      return static_cast<A>(*CheckObject<D>(L, i, what));
    } else {
      return Stack<D>::Get(L, i, what);
    }
  }
  static std::string Name() { return Stack<D>::Name(); }
};

// The Stack of a value's type, with string literals as C strings.
template <typename T>
using Plain = std::conditional_t<std::is_array_v<std::remove_cvref_t<T>>, const char*, std::remove_cvref_t<T>>;
template <typename T>
using StackOf = Stack<Plain<T>>;

// Pushes a result: references and pointers to bound classes keep referring to the object.
template <typename R>
int PushResult(lua_State* L, R&& value) {
  using D = Plain<R>;
  if constexpr (std::is_lvalue_reference_v<R> && BoundClass<D>) {
    PushReference<D>(L, &value);
    return 1;
  } else if constexpr (requires { Stack<D>::kCount; }) {
    Stack<D>::Push(L, value);
    return Stack<D>::kCount;
  } else {
    Stack<D>::Push(L, std::forward<R>(value));
    return 1;
  }
}

template <typename R>
std::string ResultName() {
  using D = std::remove_cvref_t<R>;
  if constexpr (std::is_void_v<R>) return "";
  else return Stack<D>::Name();
}

}  // namespace Korvel::LuaBind
