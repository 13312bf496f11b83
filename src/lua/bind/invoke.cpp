/*
 * Carries C++ failures over to Lua and picks the overload for a call. Guarded turns an exception
 * into a message on the stack and -1; its caller then uses RaiseWithPosition, which does not
 * return, once the C++ locals are gone. OverloadSet::Call reports a failed match by throwing, so
 * that error takes the same path.
 */
#include "lua/bind/invoke.h"

#include <cstdio>
#include <exception>

namespace Korvel::LuaBind {

std::string BadArgument(const char* what, std::string_view expected, lua_State* L, int index) {
  return ArgumentError(what, index, std::string(expected) + " expected, got " + TypeNameOf(L, index));
}

std::string FloatText(lua_Number value) {
  char text[64];
  std::snprintf(text, sizeof text, LUA_NUMBER_FMT, value);
  return text;
}

int Guarded(lua_State* L, Body body, void* data) {
  try {
    HostScope scope(L);
    return body(L, data);
  } catch (const std::exception& error) {
    HostScope scope(L);  // the push must not longjmp out of the handler
    lua_pushstring(L, error.what());
  } catch (...) {
    HostScope scope(L);
    lua_pushliteral(L, "unknown C++ exception");
  }
  return -1;
}

int RaiseWithPosition(lua_State* L) {
  luaL_where(L, 1);
  // Puts the position under the message, so the concatenation reads position first.
  lua_insert(L, -2);
  lua_concat(L, 2);
  return lua_error(L);
}

namespace {

std::string LuaTypes(lua_State* L) {
  std::string text;
  for (int i = 1; i <= lua_gettop(L); ++i) {
    if (i > 1) text += ", ";
    text += TypeNameOf(L, i);
  }
  return text;
}

}  // namespace

int OverloadSet::Call(lua_State* L) {
  if (overloads.size() == 1) return overloads.front()->Call(L, name.c_str());
  // The first match wins, so the order of `overloads` decides when several accept the same
  // arguments.
  for (const auto& overload : overloads) {
    if (overload->Matches(L)) return overload->Call(L, name.c_str());
  }
  std::string message = "no overload of '" + name + "' takes (" + LuaTypes(L) + "); candidates:";
  for (const auto& overload : overloads) message += " " + name + overload->signature + ";";
  // Drops the semicolon after the last candidate.
  message.pop_back();
  throw LuaError(ResolveTypeNames(message));
}

void PushOverloadSet(lua_State* L, OverloadSet* set) {
  lua_pushlightuserdata(L, set);
  lua_pushcclosure(L, Trampoline<CallOverloadSet>, 1);
}

}  // namespace Korvel::LuaBind
