// Test fixture: a plain Lua state with the standard libraries and the built-in modules, plus
// a few Lua helpers for the tests' own chunks: eq(actual, expected, what), same(a, b) (deep
// equality), hex(s), unhex("03 00 ..."), and schema(text) compiling sproto schema text (its error message on bad text).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include <lua.hpp>

#include "lua/modules/builtin_modules.h"
#include "lua/modules/sproto_compiler.h"

namespace Korvel::Testing {

class LuaModulesTest : public ::testing::Test {
 protected:
  LuaModulesTest() : L(luaL_newstate()) {
    luaL_openlibs(L);
    Lua::OpenBuiltinModules(L);
    lua_register(L, "schema", &CompileSchema);
    EXPECT_EQ(Run(kPrelude), "");
  }
  ~LuaModulesTest() override { lua_close(L); }

  // Runs a chunk; "" on success, else the error message.
  std::string Run(const std::string& code) {
    if (luaL_loadbuffer(L, code.data(), code.size(), "=test") != LUA_OK || lua_pcall(L, 0, 0, 0) != LUA_OK) {
      std::string message = lua_tostring(L, -1) ? lua_tostring(L, -1) : "(error object is not a string)";
      lua_pop(L, 1);
      return message;
    }
    return "";
  }

  lua_State* L;

 private:
  static int CompileSchema(lua_State* L) {
    const char* text = luaL_checkstring(L, 1);
    bool failed = false;
    {
      std::string result;
      try {
        result = Sproto::CompileSchema(text);
      } catch (const std::exception& error) {
        result = error.what();
        failed = true;
      }
      lua_pushlstring(L, result.data(), result.size());
    }
    if (failed) return lua_error(L);
    return 1;
  }

  static constexpr const char* kPrelude = R"lua(
    function eq(actual, expected, what)
      if actual ~= expected then
        error(string.format("%s: expected %s, got %s", what or "value", tostring(expected), tostring(actual)), 2)
      end
    end
    function hex(s)
      return (s:gsub(".", function(c) return string.format("%02x", c:byte()) end))
    end
    function unhex(text)
      return (text:gsub("%s", ""):gsub("..", function(h) return string.char(tonumber(h, 16)) end))
    end
    local function deep(a, b, path)
      if type(a) ~= "table" or type(b) ~= "table" then
        if a ~= b or math.type(a) ~= math.type(b) then
          return path .. ": " .. tostring(a) .. " (" .. (math.type(a) or type(a)) .. ") vs " ..
                 tostring(b) .. " (" .. (math.type(b) or type(b)) .. ")"
        end
        return nil
      end
      for k, v in pairs(a) do
        local problem = deep(v, b[k], path .. "." .. tostring(k))
        if problem then return problem end
      end
      for k, v in pairs(b) do
        if a[k] == nil then return path .. "." .. tostring(k) .. ": missing" end
      end
    end
    function same(a, b, what)
      local problem = deep(a, b, what or "value")
      if problem then error(problem, 2) end
    end
  )lua";
};

}  // namespace Korvel::Testing
