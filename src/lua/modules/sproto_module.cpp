// "sproto.core": the native half of the sproto protocol, as its Lua half calls it.
#include <cstdio>

#include "lua/modules/builtin_modules.h"
#include "lua/modules/module_call.h"
#include "lua/modules/sproto_codec.h"
#include "lua/modules/sproto_registry.h"
#include "lua/modules/sproto_wire.h"

namespace Korvel::Lua {

namespace {

using Sproto::Schema;
using Sproto::Type;

// The address goes through FindSchema instead of a plain cast, so one it does not find gives a Lua
// error. luaL_error does not return, hence callers get a non-null schema.
const Schema* CheckSchema(lua_State* L, int index) {
  const Schema* schema = lua_islightuserdata(L, index) ? Sproto::FindSchema(lua_touserdata(L, index)) : nullptr;
  if (!schema) luaL_error(L, "Need a sproto object");
  return schema;
}

// A null type (nil, or the null light userdata of "response nil") is answered by the caller.
bool IsNullType(lua_State* L, int index) {
  return lua_isnoneornil(L, index) || (lua_islightuserdata(L, index) && lua_touserdata(L, index) == nullptr);
}

// Encode and Decode call this before their protected bodies, which then cast the same stack slot
// to Type without looking it up again.
const Type* CheckType(lua_State* L, int index) {
  const Type* type = lua_islightuserdata(L, index) ? Sproto::FindType(lua_touserdata(L, index)) : nullptr;
  if (!type) luaL_error(L, "Need a sproto_type object");
  return type;
}

void PushType(lua_State* L, const Type* type) {
  if (type) lua_pushlightuserdata(L, const_cast<Type*>(type));
  else lua_pushnil(L);
}

// A message argument: a string, or a userdata and its size in the next argument. Returns the
// index of the argument after it.
int CheckBytes(lua_State* L, int index, std::span<const std::uint8_t>& bytes) {
  // lua_type is used because lua_isstring would also accept numbers, which are meant to end in the
  // type error below.
  if (lua_type(L, index) == LUA_TSTRING) {
    std::size_t size = 0;
    const char* data = lua_tolstring(L, index, &size);
    bytes = {reinterpret_cast<const std::uint8_t*>(data), size};
    return index + 1;
  }
  if (lua_type(L, index) == LUA_TUSERDATA || lua_type(L, index) == LUA_TLIGHTUSERDATA) {
    const void* data = lua_touserdata(L, index);
    const lua_Integer size = luaL_checkinteger(L, index + 1);
    luaL_argcheck(L, size >= 0 && (data != nullptr || size == 0), index + 1, "invalid size");
    // A full userdata knows its own size: never read past it.
    if (lua_type(L, index) == LUA_TUSERDATA) {
      luaL_argcheck(L, static_cast<lua_Unsigned>(size) <= lua_rawlen(L, index), index + 1, "size past the userdata");
    }
    bytes = {static_cast<const std::uint8_t*>(data), static_cast<std::size_t>(size)};
    return index + 2;
  }
  luaL_typeerror(L, index, "string or userdata");
  return index;
}

// A binary that Schema::Read turns down gives the script no value and no error; running out of
// memory does raise one.
int NewProto(lua_State* L) {
  std::size_t size = 0;
  const char* data = luaL_checklstring(L, 1, &size);
  const Schema* schema = nullptr;
  // The error is raised after the handler has ended, because luaL_error may leave by longjmp,
  // which must not jump out of a catch block.
  bool outOfMemory = false;
  try {
    auto read = Schema::Read({reinterpret_cast<const std::uint8_t*>(data), size});
    if (read) schema = Sproto::Register(std::move(read));
  } catch (const std::bad_alloc&) {
    outOfMemory = true;
  }
  if (outOfMemory) return luaL_error(L, "not enough memory");
  if (!schema) return 0;
  lua_pushlightuserdata(L, const_cast<Schema*>(schema));
  return 1;
}

int DeleteProto(lua_State* L) {
  if (!lua_islightuserdata(L, 1) || !Sproto::Delete(lua_touserdata(L, 1))) return luaL_error(L, "Need a sproto object");
  return 0;
}

struct DumpState : CallState {
  std::string text;
};

// Prints to standard output and returns nothing to the script.
int DumpBody(lua_State* L, DumpState& state) {
  state.text = CheckSchema(L, 1)->Dump();
  std::fputs(state.text.c_str(), stdout);
  return 0;
}

// An unknown name returns no value. The light userdata is the address of the schema's own Type,
// which CheckType later looks up again.
int QueryType(lua_State* L) {
  const Schema* schema = CheckSchema(L, 1);
  std::size_t size = 0;
  const char* name = luaL_checklstring(L, 2, &size);
  const Type* type = schema->FindType(std::string_view(name, size));
  if (!type) return 0;
  lua_pushlightuserdata(L, const_cast<Type*>(type));
  return 1;
}

// The output string sits in the state and not in a local of the body, since lua_pushlstring can
// raise a Lua error that skips a local's destructor.
struct EncodeState : CallState {
  std::string out;
};

// Relies on Encode having left exactly a checked type at index 1 and a table at index 2.
int EncodeBody(lua_State* L, EncodeState& state) {
  Sproto::EncodeTable(L, *static_cast<const Type*>(lua_touserdata(L, 1)), 2, state.out);
  lua_pushlstring(L, state.out.data(), state.out.size());
  return 1;
}

int Encode(lua_State* L) {
  if (IsNullType(L, 1)) {
    // The nil has to be passed explicitly: a missing second argument has type LUA_TNONE and fails
    // this check.
    luaL_checktype(L, 2, LUA_TNIL);
    lua_pushliteral(L, "");
    return 1;
  }
  CheckType(L, 1);
  luaL_checktype(L, 2, LUA_TTABLE);
  lua_settop(L, 2);
  return ProtectedCall<EncodeState, EncodeBody>(L);
}

// Returns the result table and the number of bytes the message spans. `bytes` points into the
// argument at index 2, which stays on the stack while it is decoded.
int DecodeBody(lua_State* L, CallState&) {
  std::span<const std::uint8_t> bytes;
  const int next = CheckBytes(L, 2, bytes);
  // A caller may pass a table to be filled. Otherwise the stack is cut to next - 1, so that the
  // new table lands exactly at `next`: index 3 after a string, 4 after a userdata and its size.
  if (lua_type(L, next) != LUA_TTABLE) {
    lua_settop(L, next - 1);
    lua_newtable(L);
  }
  const int result = next;
  std::size_t consumed = 0;
  bool malformed = false;
  try {
    consumed = Sproto::DecodeMessage(L, *static_cast<const Type*>(lua_touserdata(L, 1)), bytes, result);
  } catch (const Sproto::WireError&) {
    malformed = true;
  }
  // Replaces the WireError's own text, so scripts see the same message for each kind of malformed
  // input.
  if (malformed) throw std::runtime_error("decode error");
  lua_pushvalue(L, result);
  lua_pushinteger(L, static_cast<lua_Integer>(consumed));
  return 2;
}

int Decode(lua_State* L) {
  if (IsNullType(L, 1)) return 0;
  CheckType(L, 1);
  std::span<const std::uint8_t> bytes;
  // Keeps one slot past the message for the optional result table; settop fills it with nil when
  // the caller gave none.
  lua_settop(L, CheckBytes(L, 2, bytes));
  return ProtectedCall<CallState, DecodeBody>(L);
}

struct PackState : CallState {
  std::string out;
};

// Reads the argument again because only the Lua stack and the state reach the body, not the span
// PackOrUnpack got.
template <bool pack>
int PackBody(lua_State* L, PackState& state) {
  std::span<const std::uint8_t> bytes;
  CheckBytes(L, 1, bytes);
  state.out = pack ? Sproto::Pack(bytes) : Sproto::Unpack(bytes);
  lua_pushlstring(L, state.out.data(), state.out.size());
  return 1;
}

// The direction is a template argument, so each instance is a plain C function that needs no
// upvalue. Arguments after the message are dropped.
template <bool pack>
int PackOrUnpack(lua_State* L) {
  std::span<const std::uint8_t> bytes;
  lua_settop(L, CheckBytes(L, 1, bytes) - 1);
  return ProtectedCall<PackState, PackBody<pack>>(L);
}

// Returns the protocol's name or tag, whichever was not given, then its request and response
// types. For "ping 2 { response nil }", asking for "ping" gives 2, nil and a null light userdata;
// an unknown protocol gives no values.
int Protocol(lua_State* L) {
  const Schema* schema = CheckSchema(L, 1);
  const Sproto::Protocol* protocol = nullptr;
  // Tests the actual type, so the string "2" is looked up as a name and not as a tag.
  const bool byTag = lua_type(L, 2) == LUA_TNUMBER;
  if (byTag) {
    const lua_Integer tag = luaL_checkinteger(L, 2);
    // Checked before narrowing to int: 4294967298 would otherwise be cut to 2 and could match the
    // wrong protocol.
    if (tag >= INT32_MIN && tag <= INT32_MAX) protocol = schema->FindProtocol(static_cast<int>(tag));
  } else {
    std::size_t size = 0;
    const char* name = luaL_checklstring(L, 2, &size);
    protocol = schema->FindProtocol(std::string_view(name, size));
  }
  if (!protocol) return 0;
  if (byTag) lua_pushstring(L, protocol->name.c_str());
  else lua_pushinteger(L, protocol->tag);
  PushType(L, protocol->request);
  // The null light userdata keeps a confirmed but empty response apart from no response at all,
  // which is nil.
  if (protocol->response) PushType(L, protocol->response);
  else if (protocol->confirm) lua_pushlightuserdata(L, nullptr);
  else lua_pushnil(L);
  return 3;
}

// A missing or nil argument means slot 0; the valid range is 0 to kSlotCount - 1.
int CheckSlot(lua_State* L, int index) {
  const lua_Integer slot = luaL_optinteger(L, index, 0);
  if (slot < 0 || slot >= Sproto::kSlotCount) luaL_error(L, "Invalid proto index %d", static_cast<int>(slot));
  return static_cast<int>(slot);
}

int SaveProto(lua_State* L) {
  const Schema* schema = CheckSchema(L, 1);
  Sproto::Save(CheckSlot(L, 2), schema);
  return 0;
}

// An empty slot raises an error, so a script never gets nil from here.
int LoadProto(lua_State* L) {
  const int slot = CheckSlot(L, 1);
  const Schema* schema = Sproto::Load(slot);
  if (!schema) return luaL_error(L, "nil sproto at index %d", slot);
  lua_pushlightuserdata(L, const_cast<Schema*>(schema));
  return 1;
}

int Default(lua_State* L) {
  Sproto::PushDefault(L, *CheckType(L, 1));
  return 1;
}

}  // namespace

// Leaves one new table on the stack. dumpproto enters ProtectedCall directly because its body
// checks its own argument; encode, decode, pack and unpack check theirs first.
int OpenSproto(lua_State* L) {
  static const luaL_Reg kFunctions[] = {
      {"newproto", NewProto},
      {"deleteproto", DeleteProto},
      {"dumpproto", ProtectedCall<DumpState, DumpBody>},
      {"querytype", QueryType},
      {"encode", Encode},
      {"decode", Decode},
      {"pack", PackOrUnpack<true>},
      {"unpack", PackOrUnpack<false>},
      {"protocol", Protocol},
      {"saveproto", SaveProto},
      {"loadproto", LoadProto},
      {"default", Default},
      {nullptr, nullptr},
  };
  // luaL_newlib sizes the table from the array itself, so kFunctions must stay an array and not
  // become a pointer.
  luaL_newlib(L, kFunctions);
  return 1;
}

}  // namespace Korvel::Lua
