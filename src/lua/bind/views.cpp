/*
 * Hands C++ containers and events to Lua as small userdata that remember how to find their target
 * instead of copying it. PushView builds the userdata, ties the owner to it and attaches a
 * metatable cached in the registry. Each later metamethod goes through LocateView, which calls the
 * stored locate function again, so no container pointer is kept in the view of an instance member.
 * The two metatable makers combine accessors supplied by the templates with the shared printing,
 * pairing and equality functions here.
 */
#include "lua/bind/views.h"

namespace Korvel::LuaBind {

namespace {

struct ViewBox {
  static constexpr std::uint32_t kMagic = 0x56494557;  // "VIEW"
  std::uint32_t magic = kMagic;
  ViewLocation location;
};

ViewBox* ToView(lua_State* L, int index) {
  // The raw length ignores the view's own __len and gives the block size, so magic is read only
  // from a block of exactly this size; the magic then tells a view from other userdata that
  // happens to be as large.
  if (lua_type(L, index) != LUA_TUSERDATA || lua_rawlen(L, index) != sizeof(ViewBox)) return nullptr;
  auto* view = static_cast<ViewBox*>(lua_touserdata(L, index));
  return view->magic == ViewBox::kMagic ? view : nullptr;
}

int ViewPairs(lua_State* L) {
  // pairs(v) -> next, v, nil; the metatable's __next is the walker.
  lua_getmetatable(L, 1);
  lua_getfield(L, -1, "__next");
  lua_pushvalue(L, 1);
  lua_pushnil(L);
  return 3;
}

// Two views are equal when they show the same container.
int ViewsEqual(lua_State* L, void*) {
  ViewBox* a = ToView(L, 1);
  ViewBox* b = ToView(L, 2);
  if (a == nullptr || b == nullptr || a->location.accessor != b->location.accessor) {
    lua_pushboolean(L, 0);
    return 1;
  }
  const void* first = a->location.locate(L, &a->location, 1);
  const void* second = b->location.locate(L, &b->location, 2);
  lua_pushboolean(L, first == second);
  return 1;
}

int ViewToString(lua_State* L) {
  lua_getmetatable(L, 1);
  lua_getfield(L, -1, "__name");
  lua_pushfstring(L, "%s: %p", lua_tostring(L, -1), lua_topointer(L, 1));
  return 1;
}

}  // namespace

void PushView(lua_State* L, ViewLocation location, int ownerIndex, const void* key,
              void (*makeMetatable)(lua_State* L)) {
  // Made absolute before the userdata is pushed: an ownerIndex of -1 would otherwise name the new
  // view itself.
  if (ownerIndex != 0) ownerIndex = lua_absindex(L, ownerIndex);
  void* memory = lua_newuserdatauv(L, sizeof(ViewBox), 1);
  new (memory) ViewBox{ViewBox::kMagic, location};
  if (ownerIndex != 0) {
    lua_pushvalue(L, ownerIndex);
    lua_setiuservalue(L, -2, 1);
  }
  // A miss pushes nil, which is popped; the new metatable is then duplicated because rawsetp
  // consumes one copy and setmetatable the other.
  if (lua_rawgetp(L, LUA_REGISTRYINDEX, key) != LUA_TTABLE) {
    lua_pop(L, 1);
    makeMetatable(L);
    lua_pushvalue(L, -1);
    lua_rawsetp(L, LUA_REGISTRYINDEX, key);
  }
  lua_setmetatable(L, -2);
}

void* LocateView(lua_State* L) {
  ViewBox* view = ToView(L, 1);
  if (view == nullptr) throw LuaError("bad self: a list, map or event view expected, got " + TypeNameOf(L, 1));
  return view->location.locate(L, &view->location, 1);
}

void PushViewOwner(lua_State* L, int viewIndex) { lua_getiuservalue(L, viewIndex, 1); }

void RefuseNilElement(lua_State* L, int value) {
  const ViewBox* view = ToView(L, 1);
  if (view != nullptr) view->location.accessor->RefuseNil(L, value, "an element of list");
}

void MakeViewMetatable(lua_State* L, lua_CFunction len, lua_CFunction index, lua_CFunction newIndex,
                       lua_CFunction next, const char* name) {
  lua_createtable(L, 0, 8);
  lua_pushcfunction(L, len);
  lua_setfield(L, -2, "__len");
  lua_pushcfunction(L, index);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, newIndex);
  lua_setfield(L, -2, "__newindex");
  lua_pushcfunction(L, next);
  lua_setfield(L, -2, "__next");
  lua_pushcfunction(L, ViewPairs);
  lua_setfield(L, -2, "__pairs");
  lua_pushcfunction(L, ViewToString);
  lua_setfield(L, -2, "__tostring");
  lua_pushcfunction(L, Trampoline<ViewsEqual>);
  lua_setfield(L, -2, "__eq");
  lua_pushstring(L, name);
  lua_setfield(L, -2, "__name");
  lua_pushliteral(L, "view");
  lua_setfield(L, -2, "__metatable");
}

// There is no __eq here, so two separate reads of the same event give views that compare unequal,
// unlike lists and maps.
void EventMetatableBase::Make(lua_State* L, lua_CFunction index) {
  lua_createtable(L, 0, 4);
  lua_pushcfunction(L, index);
  lua_setfield(L, -2, "__index");
  lua_pushcfunction(L, ViewToString);
  lua_setfield(L, -2, "__tostring");
  lua_pushliteral(L, "Event");
  lua_setfield(L, -2, "__name");
  lua_pushliteral(L, "view");
  lua_setfield(L, -2, "__metatable");
}

EventKey KeyOfFunction(lua_State* L, int index) {
  // The state is part of the key, so an equal function address under another state does not match.
  return EventKey(lua_topointer(L, index), reinterpret_cast<std::uintptr_t>(StateOf(L)));
}

}  // namespace Korvel::LuaBind
