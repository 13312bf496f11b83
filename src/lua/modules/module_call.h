// Running a module function whose C++ body interleaves with raising Lua API calls. Debian's
// Lua is built as C, so a Lua error is a longjmp that would skip C++ destructors: the C++
// state with destructors lives in the outer frame, the body runs inside a protected call of
// its own, and any failure is raised again once that state is gone. C++ exceptions thrown by
// the body become Lua errors with their message. Main thread of the lua_State only.
#pragma once

#include <cstdio>
#include <exception>

#include <lua.hpp>

namespace Korvel::Lua {

// The part of a call's state every body shares: room for the message of a C++ exception,
// kept in a fixed buffer so that storing it cannot throw.
struct CallState {
  char error[256] = {};
  bool failed = false;
};

namespace Detail {

template <typename State, int (*body)(lua_State*, State&)>
int ProtectedBody(lua_State* L) {
  State* state = static_cast<State*>(lua_touserdata(L, -1));
  lua_pop(L, 1);
  int results = 0;
  try {
    results = body(L, *state);
  } catch (const std::exception& error) {
    std::snprintf(state->error, sizeof state->error, "%s", error.what());
    state->failed = true;
  } catch (...) {
    std::snprintf(state->error, sizeof state->error, "unexpected native error");
    state->failed = true;
  }
  if (state->failed) {
    lua_pushstring(L, state->error);
    return lua_error(L);
  }
  return results;
}

}  // namespace Detail

// A lua_CFunction running body(L, state) with a fresh State (derived from CallState) and the
// caller's arguments; its results are the body's.
template <typename State, int (*body)(lua_State*, State&)>
int ProtectedCall(lua_State* L) {
  int status = LUA_OK;
  {
    State state;
    const int arguments = lua_gettop(L);
    lua_pushcfunction(L, (Detail::ProtectedBody<State, body>));
    lua_insert(L, 1);
    lua_pushlightuserdata(L, &state);
    status = lua_pcall(L, arguments + 1, LUA_MULTRET, 0);
  }
  if (status != LUA_OK) return lua_error(L);
  return lua_gettop(L);
}

}  // namespace Korvel::Lua
