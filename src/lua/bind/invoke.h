// Calling C++ from Lua: the one trampoline that turns C++ exceptions into Lua errors, the
// signature traits of functions, member functions and lambdas, and overload sets chosen by
// the Lua types of the arguments. Main thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

#include "lua/bind/stack.h"

namespace Korvel::LuaBind {

// Runs body(L, data) in a host scope, catching every C++ exception. Returns the number of
// results, or -1 with the error message pushed. No C++ object is alive when it returns.
using Body = int (*)(lua_State* L, void* data);
int Guarded(lua_State* L, Body body, void* data);
// Raises the message on top as a Lua error, prefixed with the Lua caller's position.
int RaiseWithPosition(lua_State* L);

// A lua_CFunction running `body` with the light userdata in upvalue 1 as its data; a C++
// exception becomes a Lua error raised here, where no C++ local remains to be skipped.
template <Body body>
int Trampoline(lua_State* L) {
  const int results = Guarded(L, body, lua_touserdata(L, lua_upvalueindex(1)));
  if (results < 0) return RaiseWithPosition(L);
  return results;
}
// The same, for bodies that need no data.
template <int (*plain)(lua_State*)>
int Protect(lua_State* L) {
  const int results = Guarded(L, [](lua_State* S, void*) { return plain(S); }, nullptr);
  if (results < 0) return RaiseWithPosition(L);
  return results;
}

// Signature traits. Member functions take their object from argument 1.
template <typename F>
struct Signature;
template <typename R, typename... A>
struct Signature<R (*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
  static constexpr bool kMember = false;
};
template <typename R, typename... A>
struct Signature<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};
template <typename R, typename C, typename... A>
struct Signature<R (C::*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
  using Class = C;
  static constexpr bool kMember = true;
};
template <typename R, typename C, typename... A>
struct Signature<R (C::*)(A...) const> : Signature<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct Signature<R (C::*)(A...) noexcept> : Signature<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct Signature<R (C::*)(A...) const noexcept> : Signature<R (C::*)(A...)> {};
namespace detail {
template <typename T>
struct ArgsOf;
template <typename... A>
struct ArgsOf<std::tuple<A...>> {
  static constexpr int kCount = sizeof...(A);
  template <size_t... I>
  static bool Check([[maybe_unused]] lua_State* L, [[maybe_unused]] int first, std::index_sequence<I...>) {
    return (Arg<A>::Check(L, first + static_cast<int>(I)) && ...);
  }
  // The parameter types, leaving out the first `skip` (an object parameter of a method).
  static std::string Names(int skip = 0) {
    std::string text;
    int index = 0;
    ((index++ < skip ? void() : void(text += (text.empty() ? "" : ", ") + Arg<A>::Name())), ...);
    return text;
  }
};

template <typename M>
struct OperatorTraits;
template <typename R, typename C, typename... A>
struct OperatorTraits<R (C::*)(A...)> {
  using Result = R;
  using Args = std::tuple<A...>;
};
template <typename R, typename C, typename... A>
struct OperatorTraits<R (C::*)(A...) const> : OperatorTraits<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct OperatorTraits<R (C::*)(A...) noexcept> : OperatorTraits<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct OperatorTraits<R (C::*)(A...) const noexcept> : OperatorTraits<R (C::*)(A...)> {};
}  // namespace detail

// Result, Args and kMember of any callable: function pointer, member function pointer, lambda.
template <typename F>
struct FunctionTraits : detail::OperatorTraits<decltype(&F::operator())> {
  static constexpr bool kMember = false;
};
template <typename R, typename... A>
struct FunctionTraits<R (*)(A...)> : Signature<R (*)(A...)> {};
template <typename R, typename... A>
struct FunctionTraits<R (*)(A...) noexcept> : Signature<R (*)(A...)> {};
template <typename R, typename C, typename... A>
struct FunctionTraits<R (C::*)(A...)> : Signature<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct FunctionTraits<R (C::*)(A...) const> : Signature<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct FunctionTraits<R (C::*)(A...) noexcept> : Signature<R (C::*)(A...)> {};
template <typename R, typename C, typename... A>
struct FunctionTraits<R (C::*)(A...) const noexcept> : Signature<R (C::*)(A...)> {};

// Calls `f` with arguments converted from the stack starting at `first`, pushes the result
// and returns the number of results. `Self` is the class the method was bound on.
template <typename Self, typename F, size_t... I>
int CallWith(lua_State* L, F& f, const char* name, std::index_sequence<I...>) {
  using T = FunctionTraits<F>;
  using Args = typename T::Args;
  using R = typename T::Result;
  if constexpr (T::kMember) {
    Self* self = CheckObject<Self>(L, 1, name);
    if constexpr (std::is_void_v<R>) {
      (self->*f)(Arg<std::tuple_element_t<I, Args>>::Get(L, 2 + static_cast<int>(I), name)...);
      return 0;
    } else {
      return PushResult<R>(L, (self->*f)(Arg<std::tuple_element_t<I, Args>>::Get(L, 2 + static_cast<int>(I), name)...));
    }
  } else {
    if constexpr (std::is_void_v<R>) {
      f(Arg<std::tuple_element_t<I, Args>>::Get(L, 1 + static_cast<int>(I), name)...);
      return 0;
    } else {
      return PushResult<R>(L, f(Arg<std::tuple_element_t<I, Args>>::Get(L, 1 + static_cast<int>(I), name)...));
    }
  }
}

// One C++ callable of an overload set.
struct Overload {
  virtual ~Overload() = default;
  // Do the Lua arguments (all of them, self included) fit this overload's types and arity?
  virtual bool Matches(lua_State* L) const = 0;
  virtual int Call(lua_State* L, const char* name) = 0;
  std::string signature;  // "(integer, string) -> boolean"
};

template <typename Self, typename F>
struct OverloadOf final : Overload {
  using T = FunctionTraits<F>;
  using Args = typename T::Args;
  static constexpr int kArgs = std::tuple_size_v<Args>;
  static constexpr int kFirst = T::kMember ? 2 : 1;
  F f;
  // `method`: bound as an instance method, so a free function's first parameter is the
  // object and stays out of the signature.
  explicit OverloadOf(F function, bool method = false) : f(std::move(function)) {
    signature = "(" + detail::ArgsOf<Args>::Names(method && !T::kMember ? 1 : 0) + ")";
    const std::string result = ResultName<typename T::Result>();
    if (!result.empty()) signature += " -> " + result;
  }
  static constexpr bool kVariadic = [] {
    if constexpr (kArgs == 0) return false;
    else return requires { Stack<std::remove_cvref_t<std::tuple_element_t<kArgs - 1, Args>>>::kVariadic; };
  }();
  bool Matches(lua_State* L) const override {
    if (!kVariadic && lua_gettop(L) > kFirst - 1 + kArgs) return false;
    if constexpr (T::kMember) {
      if (!Stack<Self*>::Check(L, 1) || lua_isnil(L, 1)) return false;
    }
    return detail::ArgsOf<Args>::Check(L, kFirst, std::make_index_sequence<kArgs>{});
  }
  int Call(lua_State* L, const char* name) override {
    return CallWith<Self>(L, f, name, std::make_index_sequence<kArgs>{});
  }
};

// Every overload under one name; a single overload is called without matching, so its
// conversion errors name the exact argument.
struct OverloadSet : Owned {
  std::string name;  // "Battle.TowerAI.ShowRange"
  std::vector<std::unique_ptr<Overload>> overloads;
  int Call(lua_State* L);
};

inline int CallOverloadSet(lua_State* L, void* data) { return static_cast<OverloadSet*>(data)->Call(L); }

// Pushes a C function running `set`.
void PushOverloadSet(lua_State* L, OverloadSet* set);

}  // namespace Korvel::LuaBind
