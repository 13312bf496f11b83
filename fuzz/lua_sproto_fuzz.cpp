// "sproto.core" decode and unpack on arbitrary bytes, through the Lua module as scripts call
// it. Byte 0 picks what the rest is fed to:
//   0: decode as a type with every kind of field (scalars, decimals, arrays, keyed arrays, maps)
//   1: decode as a recursive type; a decoded message must re-encode canonically
//   2: unpack; the result is whole groups, survives pack/unpack, and is decoded as in 0
//   3: newproto, as a schema binary
// Only the module's own errors ("decode error", "Invalid unpack stream") may come back;
// anything else, or a failed property, aborts.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include <lua.hpp>

#include "lua/modules/builtin_modules.h"
#include "lua/modules/sproto_compiler.h"

namespace {

constexpr const char* kHarness = R"lua(
  local schema = ...
  local core = require "sproto.core"
  local P = assert(core.newproto(schema))
  local All, Person = core.querytype(P, "All"), core.querytype(P, "Person")
  local function allowed(ok, message)
    if not ok and message ~= "decode error" and message ~= "Invalid unpack stream" then
      error("unexpected error: " .. tostring(message), 0)
    end
    return ok
  end
  return function(mode, data)
    if mode == 0 then
      allowed(pcall(core.decode, All, data))
    elseif mode == 1 then
      local ok, value = pcall(core.decode, Person, data)
      if allowed(ok, value) then
        local canonical = core.encode(Person, value)
        if core.encode(Person, core.decode(Person, canonical)) ~= canonical then error("re-encoding differs", 0) end
      end
    elseif mode == 2 then
      local ok, unpacked = pcall(core.unpack, data)
      if allowed(ok, unpacked) then
        if #unpacked % 8 ~= 0 then error("unpacked size " .. #unpacked, 0) end
        if core.unpack(core.pack(unpacked)) ~= unpacked then error("pack round trip differs", 0) end
        allowed(pcall(core.decode, All, unpacked))
      end
    else
      local proto = core.newproto(data)
      if proto then core.deleteproto(proto) end
    end
  end
)lua";

constexpr const char* kSchema = R"(
  .Person { name 0:string age 1:integer marital 2:boolean children 3:*Person blob 5:binary }
  .Pair { key 0:string value 1:integer }
  .All { i 0:integer b 1:boolean s 2:string d 4:double dec 5:integer(3) person 6:Person
         is 7:*integer bs 8:*boolean ss 9:*string ds 10:*double decs 11:*integer(1)
         people 12:*Person byname 13:*Person(name) byage 14:*Person(age) dict 15:*Pair() far 300:integer }
)";

lua_State* Harness() {
  static lua_State* L = [] {
    lua_State* state = luaL_newstate();
    luaL_openlibs(state);
    Korvel::Lua::OpenBuiltinModules(state);
    const std::string schema = Korvel::Sproto::CompileSchema(kSchema);
    if (luaL_loadstring(state, kHarness) != LUA_OK) std::abort();
    lua_pushlstring(state, schema.data(), schema.size());
    if (lua_pcall(state, 1, 1, 0) != LUA_OK) {
      std::fprintf(stderr, "harness: %s\n", lua_tostring(state, -1));
      std::abort();
    }
    lua_setglobal(state, "fuzz_one");
    return state;
  }();
  return L;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  lua_State* L = Harness();
  lua_getglobal(L, "fuzz_one");
  lua_pushinteger(L, data[0] % 4);
  lua_pushlstring(L, reinterpret_cast<const char*>(data + 1), size - 1);
  if (lua_pcall(L, 2, 0, 0) != LUA_OK) {
    std::fprintf(stderr, "sproto fuzz: %s\n", lua_tostring(L, -1));
    std::abort();
  }
  lua_settop(L, 0);
  return 0;
}
