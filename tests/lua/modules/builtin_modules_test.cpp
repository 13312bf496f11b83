/*
 * Checks in a plain Lua state that require finds the six built-in modules before it reaches a
 * custom searcher, and that cjson and lpeg really work.
 */
#include "lua/modules/module_fixture.h"

namespace Korvel::Testing {
namespace {

using BuiltinModulesTest = LuaModulesTest;

// A searcher added after the built-ins that records every name it is asked for.
TEST_F(BuiltinModulesTest, RequireServesAllSixWithoutAskingOtherSearchers) {
  // The first insertion is undone; position 2, right behind preload, is the one that counts. The
  // recorder therefore stays empty for the six built-in names, and its first entry is
  // not.a.module, which preload does not know.
  EXPECT_EQ(Run(R"lua(
    asked = {}
    table.insert(package.searchers, 1, function(name) asked[#asked + 1] = name; return nil end)
    -- The built-ins come from preload, which the standard searchers ask first; put the
    -- recording searcher after it, as a custom loader is.
    table.remove(package.searchers, 1)
    table.insert(package.searchers, 2, function(name) asked[#asked + 1] = name; return nil end)
    for _, name in ipairs { "cjson", "lpeg", "korvel.util.c", "korvel.wf.c", "sproto.core", "xxtea" } do
      eq(type(require(name)), "table", name)
    end
    eq(#asked, 0, "names asked of the custom searcher")
    eq(require("cjson").encode({ a = { 1, 2 } }), '{"a":[1,2]}', "cjson")
    eq(require("cjson").decode('{"x":[true]}').x[1], true, "cjson decode")
    local lpeg = require "lpeg"
    eq(lpeg.match(lpeg.C(lpeg.R("az") ^ 1), "hello!"), "hello", "lpeg")
    local ok = pcall(require, "not.a.module")
    eq(ok, false, "unknown module")
    eq(asked[1], "not.a.module", "the custom searcher is asked for other names")
  )lua"),
            "");
}

}  // namespace
}  // namespace Korvel::Testing
