/*
 * Links C++ objects to the Lua userdata that box them, and reads those boxes back. PushCached,
 * Remember and ForgetDestroyed share one table in the Lua registry, keyed by object address.
 * PushCached leaves nothing on the stack when it returns false; Remember expects the userdata on
 * top and keeps it there. CheckObject goes the other way, from a stack slot to a live pointer of
 * the wanted class.
 */
#include "lua/bind/object.h"

#include <cstdio>

#include "base/text.h"
#include "lua/bind/function.h"

namespace Korvel::LuaBind {

namespace {
// Only the address matters: it is the registry key.
const char kCacheKey = 0;

void PushCache(lua_State* L) {
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, &kCacheKey) == LUA_TTABLE) return;
  lua_pop(L, 1);
  lua_newtable(L);
  lua_createtable(L, 0, 1);
  // Weak values let Lua collect a userdata that only the cache still refers to.
  lua_pushliteral(L, "v");
  lua_setfield(L, -2, "__mode");
  lua_setmetatable(L, -2);
  lua_pushvalue(L, -1);
  lua_rawsetp(L, LUA_REGISTRYINDEX, &kCacheKey);
}
}  // namespace

bool PushCached(lua_State* L, const ClassInfo* cls, void* object) {
  PushCache(L);
  if (lua_rawgetp(L, -1, object) == LUA_TUSERDATA) {
    Box* box = ToBox(L, -1);
    // A destroyed object's address may be reused by a new one: only a live match counts.
    if (box && box->cls == cls && box->Live() == object) {
      lua_remove(L, -2);
      return true;
    }
  }
  lua_pop(L, 2);
  return false;
}

void Remember(lua_State* L, void* object) {
  PushCache(L);
  // The caller's userdata is now at -2, below the cache; the copy is what rawsetp consumes.
  lua_pushvalue(L, -2);
  lua_rawsetp(L, -2, object);
  lua_pop(L, 1);
}

void ForgetDestroyed(lua_State* L) {
  PushCache(L);
  lua_pushnil(L);
  while (lua_next(L, -2) != 0) {
    Box* box = ToBox(L, -1);
    lua_pop(L, 1);
    if (box == nullptr || box->Live() == nullptr) {
      // Clearing the current entry during a traversal is allowed.
      lua_pushvalue(L, -1);
      lua_pushnil(L);
      // Index -4 is the cache, below the key, its copy and the nil. The copy and the nil are
      // consumed, and the key stays for lua_next.
      lua_rawset(L, -4);
    }
  }
  lua_pop(L, 1);
}

std::string TextOf(lua_State* L, int index) {
  // The pushes below would shift a relative index: -1 would come to mean the metamethod.
  index = lua_absindex(L, index);
  switch (lua_type(L, index)) {
    case LUA_TNONE:
    case LUA_TNIL: return {};
    case LUA_TBOOLEAN: return Korvel::ToText(lua_toboolean(L, index) != 0);
    case LUA_TSTRING: {
      size_t size = 0;
      const char* text = lua_tolstring(L, index, &size);
      return std::string(text, size);
    }
    case LUA_TNUMBER:
      if (lua_isinteger(L, index)) return Korvel::ToText(static_cast<std::int64_t>(lua_tointeger(L, index)));
      return Korvel::ToText(static_cast<double>(lua_tonumber(L, index)));
    default: break;
  }
  // __tostring runs protected: an error in it gives the plain form instead.
  if (luaL_getmetafield(L, index, "__tostring") != LUA_TNIL) {
    lua_pushvalue(L, index);
    try {
      ProtectedCall(L, 1, 1);
      std::string text = lua_type(L, -1) == LUA_TSTRING ? lua_tostring(L, -1) : "";
      lua_pop(L, 1);
      // An empty or non-string result falls through to the plain form, type name and address.
      if (!text.empty()) return text;
    } catch (const LuaError&) {
    }
  }
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%s: %p", lua_typename(L, lua_type(L, index)), lua_topointer(L, index));
  return buffer;
}

std::string ArgumentError(const char* what, int index, std::string_view detail) {
  std::string text = "bad argument #" + std::to_string(index) + " to '" + what + "' (";
  text.append(detail);
  text += ")";
  return text;
}

std::string TypeNameOf(lua_State* L, int index) {
  if (Box* box = ToBox(L, index)) return box->cls->name;
  return lua_typename(L, lua_type(L, index));
}

void* CheckObject(lua_State* L, int index, const ClassInfo* cls, const char* what) {
  Box* box = ToBox(L, index);
  if (box == nullptr) {
    throw LuaError(ArgumentError(what, index, cls->name + " expected, got " + TypeNameOf(L, index)));
  }
  void* live = box->Live();
  // Tested before the class, so a destroyed object gives this error even where its class would not
  // fit.
  if (live == nullptr) {
    throw LuaError("attempt to use a destroyed " + box->cls->name + " in '" + what + "'");
  }
  if (box->cls == cls) return live;
  // The cast may yield a different address, so callers must use the returned pointer, not the
  // boxed one.
  if (void* cast = CastBetween(live, box->cls, cls)) return cast;
  throw LuaError(ArgumentError(what, index, cls->name + " expected, got " + box->cls->name));
}

bool IsInstance(lua_State* L, int index, const ClassInfo* cls) {
  Box* box = ToBox(L, index);
  // Liveness is not tested, so a destroyed object still counts as an instance.
  return box != nullptr && box->cls->IsA(cls);
}

std::shared_ptr<void> SharedOwner(lua_State* L, int index) {
  Box* box = ToBox(L, index);
  // Null covers both a value that is no box and a box without a shared owner.
  return box && box->owner ? *box->owner : nullptr;
}

}  // namespace Korvel::LuaBind
