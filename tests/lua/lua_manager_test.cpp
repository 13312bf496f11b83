/*
 * Drives the LuaManager from C++ and from scripts: module and file lookup, Reset, destruction, the
 * periodic tick and handles to destroyed objects. The fixture supplies a new Runtime and manager,
 * with an in-memory loader that searches Scripts before Scripts/Shared. Run, Global and Env look
 * the environment up at the moment of the call, so after a Reset they reach the new one, where the
 * loader has to be added again.
 */
#include "lua/lua_manager.h"

#include "engine/time.h"
#include "lua/lua_runtime_fixture.h"

namespace {

using Korvel::Testing::LuaRuntimeTest;
using LuaManagerTest = LuaRuntimeTest;

TEST_F(LuaManagerTest, BuiltinModulesAndBindingsInEveryEnvironment) {
  Run(R"(
    for _, name in ipairs({'cjson', 'lpeg', 'korvel.util.c', 'korvel.wf.c', 'sproto.core', 'xxtea'}) do
      assert(type(require(name)) == 'table', name)
    end
    assert(require('cjson').encode({1, 2}) == '[1,2]')
    assert(Korvel.LuaManager.Instance.CollectInterval == 5)
  )");
  EXPECT_EQ(manager->sceneObject().Name(), "Korvel.LuaManager (Singleton)");
}

TEST_F(LuaManagerTest, SearchRulesThroughTheManager) {
  // ui.main exists under both search paths and the copy in Scripts wins because that path was
  // added first; ui.other is found by falling through to Scripts/Shared.
  loader->files["Scripts/ui/main.lua"] = "return 'scripts'";
  loader->files["Scripts/Shared/ui/main.lua"] = "return 'shared'";
  loader->files["Scripts/Shared/ui/other.lua"] = "return 'other'";
  loader->files["Scripts/Shared/data.txt"] = "text";
  Run("a = require('ui.main'); b = require('ui.other')");
  EXPECT_EQ(Global<std::string>("a"), "scripts");
  EXPECT_EQ(Global<std::string>("b"), "other");
  const auto bytes = manager->SearchFile("data.txt");
  ASSERT_TRUE(bytes);
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()), "text");
  EXPECT_FALSE(manager->SearchFile("none.txt"));
  // Scripts reach the same operation, and the loaders.
  Run(R"(
    local m = Korvel.LuaManager.Instance
    assert(m:SearchFile('data.txt') == 'text')
    assert(m:SearchFile('none.txt') == nil)
    local raw = Korvel.LuaRawLoader()
    raw:AddSearchPath('nowhere')
    local bytes, path = raw:SearchScript('ui.main')
    assert(bytes == nil and path == 'ui.main')
  )");
}

TEST_F(LuaManagerTest, ResetBuildsAFreshEnvironmentWithoutLoader) {
  loader->files["Scripts/mod.lua"] = "return {}";
  Run("require('mod'); leftover = 1");
  manager->Ready = true;
  manager->Reset();
  EXPECT_NE(manager->L(), nullptr);
  EXPECT_TRUE(manager->Ready) << "Reset leaves Ready alone";
  EXPECT_EQ(manager->Loader(), nullptr);
  // Having no loader is a logic_error, unlike a file that a loader fails to find, which gives an
  // empty optional.
  EXPECT_THROW(manager->SearchFile("mod.lua"), std::logic_error);
  EXPECT_TRUE(Env().Global().Get<Korvel::LuaBind::LuaRef>("leftover") == Korvel::LuaBind::LuaRef());
  EXPECT_NE(ErrorOf("require('mod')").find("module 'mod' not found"), std::string::npos);
  Run("assert(require('xxtea'))");
  // AddLoader replaces the fixture's loader with an empty one, so the file map has to be filled
  // after this call.
  AddLoader();
  loader->files["Scripts/mod.lua"] = "return {again = true}";
  Run("assert(require('mod').again)");
}

TEST_F(LuaManagerTest, DisposalErrorIsLoggedAndTheResetGoesOn) {
  // This host reference outlives its environment: Reset reports it on the console and still
  // completes, and calling the reference afterwards throws.
  auto kept = Env().LoadString("return 1", "kept");
  manager->Reset();
  EXPECT_NE(ConsoleErrors().find("host references to Lua functions or tables were alive"), std::string::npos)
      << ConsoleErrors();
  EXPECT_THROW(kept.Call<int>(), Korvel::LuaBind::LuaError);
  Run("assert(true)");
}

TEST_F(LuaManagerTest, ResetFromInsideAScriptIsRefused) {
  const std::string error = ErrorOf("Korvel.LuaManager.Instance:Reset()");
  EXPECT_NE(error.find("cannot run from inside a script call"), std::string::npos) << error;
  Run("assert(Korvel ~= nil)");
}

// Destroying the manager's object at once from a script would close the environment under the
// running call: it is destroyed at the end of the frame instead.
TEST_F(LuaManagerTest, DestroyingTheManagerFromAScriptWaitsForTheEndOfTheFrame) {
  Run(R"(
    Engine.Object.DestroyImmediate(Korvel.LuaManager.Instance.gameObject)
    still = Korvel.LuaManager ~= nil and 1 + 1
  )");
  EXPECT_EQ(Global<int>("still"), 2);
  const Engine::Ref<Korvel::LuaManager> held(manager);
  EXPECT_TRUE(held);
  Steps(1);
  EXPECT_FALSE(held);
  // The fixture's pointer is raw and does not follow the destruction as the Ref does.
  manager = nullptr;
}

TEST_F(LuaManagerTest, HousekeepingRunsAtTheIntervalTakenAtReset) {
  manager->CollectInterval = 0.5f;
  manager->Reset();
  // 61 frames last about 1.017 s, so an interval of 0.5 s ticks at 0.5 and 1.0.
  Steps(61);  // just over one second at 1/60 s
  EXPECT_EQ(Env().TickCount(), 2u);
  manager->CollectInterval = 0.25f;  // not yet: the running routine keeps its interval
  Steps(60);
  EXPECT_EQ(Env().TickCount(), 4u);
  // The new environment counts from zero: 61 frames at 0.25 s give 4 ticks, not 4 on top of the
  // earlier 4.
  manager->Reset();
  Steps(61);
  EXPECT_EQ(Env().TickCount(), 4u);
}

TEST_F(LuaManagerTest, DestroyedObjectsReadAsDestroyedAndAreForgotten) {
  Run(R"(
    go = Engine.SceneObject('temp')
    t = go.transform
    assert(go.name == 'temp' and not Engine.Object.IsNull(go))
  )");
  Run("Engine.Object.Destroy(go)");
  Steps(1);
  Run("assert(Engine.Object.IsNull(go) and Engine.Object.IsNull(t))");
  EXPECT_NE(ErrorOf("return go.name").find("attempt to use a destroyed Engine.SceneObject"), std::string::npos);
  // Ticks by hand instead of waiting for the interval; the script's handle must still print
  // afterwards.
  Env().Tick();
  Run("assert(tostring(go):find('destroyed'))");
}

}  // namespace
