/*
 * Runs Lua code for C++ callers and lets C++ hold on to Lua values between calls. RunChunk has
 * LoadChunk leave a compiled function on the stack, which ProtectedCall then consumes; both pop
 * Lua's error message before they throw. A LuaRef owns a slot in the Lua registry and tests the
 * state's anchor before it touches the lua_State, because that pointer dangles once the state is
 * closed.
 */
#include "lua/bind/function.h"

namespace Korvel::LuaBind {

namespace {

// Message handler of protected calls: the error's text followed by a traceback.
int Traceback(lua_State* L) {
  const char* message = lua_tostring(L, 1);
  if (message == nullptr) {
    // Text from __tostring is returned as it is, without a traceback.
    if (luaL_callmeta(L, 1, "__tostring") && lua_type(L, -1) == LUA_TSTRING) return 1;
    message = lua_pushfstring(L, "(error object is a %s value)", luaL_typename(L, 1));
  }
  // Level 1 starts the traceback at the function that raised the error, leaving out this handler.
  luaL_traceback(L, L, message, 1);
  return 1;
}

}  // namespace

void ProtectedCall(lua_State* L, int argumentCount, int resultCount) {
  BridgeState* state = StateOf(L);
  // With 5 values on the stack and 2 arguments, the function is at 3, so base is 3. The handler
  // goes in at 3 and moves the function to 4; removing it afterwards puts the results, or the
  // error, at 3.
  const int base = lua_gettop(L) - argumentCount;
  lua_pushcfunction(L, Traceback);
  lua_insert(L, base);
  // Calls nest when Lua calls C++ that calls Lua again, so the old value is restored instead of
  // being set to false.
  const bool saved = state->allocationMayFail;
  state->allocationMayFail = true;
  ++state->callDepth;
  const int status = lua_pcall(L, argumentCount, resultCount, base);
  --state->callDepth;
  state->allocationMayFail = saved;
  lua_remove(L, base);
  if (status != LUA_OK) {
    size_t size = 0;
    const char* text = lua_tolstring(L, -1, &size);
    // The text is copied before the pop, after which Lua may collect the string.
    std::string message = text ? std::string(text, size) : std::string("(error object is not a string)");
    lua_pop(L, 1);
    throw LuaError(message);
  }
}

void LoadChunk(lua_State* L, std::string_view code, const std::string& chunkName) {
  BridgeState* state = StateOf(L);
  const bool saved = state->allocationMayFail;
  state->allocationMayFail = true;  // the parser raises its errors inside its own protection
  // Text only: a binary chunk is bytecode that Lua does not check.
  const int status = luaL_loadbufferx(L, code.data(), code.size(), chunkName.c_str(), "t");
  state->allocationMayFail = saved;
  if (status != LUA_OK) {
    std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "cannot load chunk";
    lua_pop(L, 1);
    throw LuaError(message);
  }
}

void RunChunk(lua_State* L, std::string_view code, const std::string& chunkName, int resultCount) {
  LoadChunk(L, code, chunkName);
  ProtectedCall(L, 0, resultCount);
}

LuaRef::Reference::~Reference() {
  auto alive = anchor.lock();
  if (!alive) return;
  // L is used only after the lock has succeeded. While the state is closing, the count still drops
  // but the registry slot is left alone.
  BridgeState* state = StateOf(L);
  --state->hostReferences;
  if (!state->closing) luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

LuaRef::LuaRef(lua_State* L, int index) {
  if (lua_isnoneornil(L, index)) return;
  BridgeState* state = StateOf(L);
  lua_pushvalue(L, index);
  const int ref = luaL_ref(L, LUA_REGISTRYINDEX);
  // Holds the main thread instead of L, which may be a coroutine that is collected before this
  // reference.
  reference_.reset(new Reference{state->MainThread(), ref, state->Anchor()});
  ++state->hostReferences;
}

bool LuaRef::Valid() const { return reference_ && !reference_->anchor.expired(); }

lua_State* LuaRef::State() const { return Valid() ? reference_->L : nullptr; }

void LuaRef::Push(lua_State* L) const {
  if (!Valid()) throw LuaError("use of a Lua value whose environment is gone");
  lua_rawgeti(L, LUA_REGISTRYINDEX, reference_->ref);
}

bool LuaRef::operator==(const LuaRef& other) const {
  // Two references without a live value are equal, whether empty or expired; one such reference
  // never equals a live one.
  if (!Valid() || !other.Valid()) return !Valid() && !other.Valid();
  if (reference_ == other.reference_) return true;
  lua_State* L = reference_->L;
  if (L != other.reference_->L) return false;
  Push(L);
  other.Push(L);
  const bool same = lua_rawequal(L, -1, -2) != 0;
  lua_pop(L, 2);
  return same;
}

LuaTable LuaTable::New(lua_State* L) {
  HostScope scope(L);
  lua_newtable(L);
  // The registry reference is taken before the pop, so the new table stays reachable.
  LuaTable table(L, -1);
  lua_pop(L, 1);
  return table;
}

}  // namespace Korvel::LuaBind
