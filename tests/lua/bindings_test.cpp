// The bindings as scripts see them: engine values with operators and value equality,
// components found by class, inheritance across bound engine classes, destroyed objects,
// logging with any arguments, the audio switches read from the scripts' settings file, the
// scripts' asset front end, and methods that hand out live views.
#include <filesystem>
#include <fstream>

#include "audio/audio_manager.h"
#include "audio/audio_settings.h"
#include "core/log.h"
#include "engine/button.h"
#include "engine/platform.h"
#include "engine/asset_catalog.h"
#include "engine/asset_loader.h"
#include "engine/scene_object.h"
#include "engine/test_content_root.h"
#include "lua/lua_runtime_fixture.h"
#include "support/scratch_directory.h"

namespace {

using Korvel::Testing::LuaRuntimeTest;
using BindingsTest = LuaRuntimeTest;

// Covers operators from both sides, equality by value and the copy made when a member is read.
// Euler(0, 90, 0) turns forward onto the x axis, hence the expected x of 1 within a small
// tolerance. Range(3, 4) can only give 3, because the upper bound is excluded for integers.
// Changing p.x does nothing to the transform until p is assigned back.
TEST_F(BindingsTest, EngineValuesAreCopiesWithOperators) {
  Run(R"(
    local V = Engine.Vector3
    local a = V(1, 2, 3)
    local b = a
    assert(a + V.one == V(2, 3, 4))
    assert(2 * a == a * 2 and a * 2 == V(2, 4, 6))
    assert(-a == V(-1, -2, -3) and (a - a) == V.zero)
    assert(V(1, 2, 3) == a and not rawequal(V(1, 2, 3), a), 'equal by value')
    assert(tostring(a) == '(1, 2, 3)', tostring(a))
    assert(math.abs(V(3, 4, 0).magnitude - 5) < 1e-6)
    local q = Engine.Quaternion.Euler(0, 90, 0)
    local turned = q * V.forward
    assert(math.abs(turned.x - 1) < 1e-5, tostring(turned))
    assert(Engine.Color.FromBytes(255, 0, 0) == Engine.Color.red)
    assert(Engine.Random.Range(3, 4) == 3)
    local go = Engine.SceneObject('v')
    local p = go.transform.position
    p.x = 99  -- a copy: the transform does not move
    assert(go.transform.position.x == 0)
    go.transform.position = p
    assert(go.transform.position.x == 99)
  )");
  // The right operand is argument #2 of the operator, so the message names the plain number as the
  // culprit.
  EXPECT_NE(ErrorOf("return Engine.Vector3(1, 2, 3) + 1").find("bad argument #2 to 'Engine.Vector3.__add' (Engine.Vector3 expected, got number)"),
            std::string::npos);
}

TEST_F(BindingsTest, ComponentsByClassInheritanceAndDestroyedObjects) {
  // The object and its child are left as globals so that later chunks can still reach them after
  // the destruction. GetComponents finds two components, the transform and the button, since both
  // derive from Engine.Component.
  Run(R"(
    go = Engine.SceneObject('panel')
    local button = go:AddComponent(Engine.Button)
    assert(tostring(button):match('^Engine.Button'))
    assert(go:GetComponent('Engine.Button') == button)
    assert(go:GetComponent(Engine.Component) ~= nil)  -- the transform, through inheritance
    assert(go:GetComponent(Engine.Toggle) == nil)
    assert(#go:GetComponents(Engine.Component) == 2)
    assert(button.gameObject == go and button.transform == go.transform)
    clicks = 0
    button.onClick:Add(function() clicks = clicks + 1 end)
    assert(button:Click() and clicks == 1)
    child = Engine.SceneObject('child')
    child.transform:SetParent(go.transform)
    assert(go.transform:Find('child') == child.transform)
    assert(Korvel.Util.GetFullPath(child.transform) ~= '')
  )");
  EXPECT_NE(ErrorOf("go:GetComponent('Engine.Nothing')").find("no bound class named 'Engine.Nothing'"),
            std::string::npos);
  // Korvel.Log is a name scripts can use, but it is not a component, so it is refused here.
  EXPECT_NE(ErrorOf("go:AddComponent(Korvel.Log)").find("no component type named 'Korvel.Log' can be added"),
            std::string::npos);
  Run("Engine.Object.Destroy(go)");
  // Lets a frame pass so that the destruction has taken effect before the checks.
  Steps(1);
  // Only go was destroyed by name; child went with it because its transform was parented to that
  // of go.
  Run("assert(Engine.Object.IsNull(go) and Engine.Object.IsNull(child))");
  // The Lua value outlives the engine object, so using it has to give an error that names the
  // class and the member.
  const std::string error = ErrorOf("return child.transform");
  EXPECT_NE(error.find("attempt to use a destroyed Engine.SceneObject in 'Engine.SceneObject.transform'"),
            std::string::npos)
      << error;
}

// Numbers beyond what a member or parameter holds are errors, not wrapped values.
TEST_F(BindingsTest, NumbersOutOfRangeAreErrorsNotWrapped) {
  Run("go = Engine.SceneObject('ranged'); go.layer = 3");
  // Cut to 32 bits, the value would be 3, a believable layer, so without an error the mistake
  // would go unseen.
  EXPECT_NE(ErrorOf("go.layer = 2^32 + 3").find("'Engine.SceneObject.layer' (number 4294967299 is out of range"),
            std::string::npos);
  Run("assert(go.layer == 3)");
  EXPECT_NE(ErrorOf("Engine.PlayerPrefs.SetInt('k', 2^40)").find("bad argument #2 to 'Engine.PlayerPrefs.SetInt' "
                                                                 "(number 1099511627776 is out of range"),
            std::string::npos);
  // The default of 5 comes back, so the refused call stored nothing under the key; a value cut to
  // 32 bits would have been stored as 0.
  Run("assert(Engine.PlayerPrefs.GetInt('k', 5) == 5)");
}

TEST_F(BindingsTest, LogTakesAnyArguments) {
  // Empties the console first, because the test counts its entries exactly.
  Engine::Console::ClearEntries();
  // The level is raised to Error so that the Info line is dropped, which leaves two entries. It is
  // put back afterwards, so the change does not outlast the chunk.
  Run(R"(
    Korvel.Log.Warn('a', 1, 2.5, true, nil, Engine.Vector2(1, 2))
    Korvel.Log.Infof('{1}-{0}', 'x', 7)
    local before = Korvel.Log.Threhold
    Korvel.Log.Threhold = Korvel.LogLevel.Error
    Korvel.Log.Info('dropped')
    Korvel.Log.Threhold = before
  )");
  const auto entries = Engine::Console::Entries();
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].kind, Engine::ConsoleEntryKind::Warning);
  // True is written with a capital, and nil becomes empty text, which leaves two spaces in a row
  // before the vector. Only the ending is compared, because other text comes before it.
  EXPECT_TRUE(entries[0].text.ends_with(" a 1 2.5 True  (1, 2)")) << entries[0].text;
  // Placeholders count from 0, so {1} is 7 and {0} is x.
  EXPECT_TRUE(entries[1].text.ends_with(" 7-x")) << entries[1].text;
}

TEST_F(BindingsTest, SettingsChunkGivesTheSwitches) {
  using Korvel::Audio::RunSettingsChunk;
  auto switches = RunSettingsChunk("return { music = false, sound = true }");
  EXPECT_EQ(switches.music, false);
  EXPECT_EQ(switches.sound, true);
  switches = RunSettingsChunk("return { sound = false }");
  // A switch the chunk does not mention stays unset, which is different from being switched off.
  EXPECT_FALSE(switches.music.has_value());
  EXPECT_EQ(switches.sound, false);
  // Covers a wrong or absent result, a wrong value type, a chunk that does not compile and one
  // that fails while running. Each must surface as an exception that tells the cause.
  const struct {
    const char* chunk;
    const char* message;
  } failures[] = {
      {"return 5", "does not return a table"},
      {"return", "does not return a table"},
      {"return { music = 'yes' }", "'music' is not a boolean"},
      {"return {", "[string \"chunk\"]"},
      {"error('written badly')", "written badly"},
  };
  for (const auto& c : failures) {
    try {
      RunSettingsChunk(c.chunk);
      ADD_FAILURE() << c.chunk;
    } catch (const std::exception& error) {
      EXPECT_NE(std::string(error.what()).find(c.message), std::string::npos) << c.chunk << ": " << error.what();
    }
  }
  // The settings came back as a result and left no global called music in the scripts'
  // environment.
  EXPECT_EQ(Env().Global().Get<Korvel::LuaBind::LuaRef>("music"), Korvel::LuaBind::LuaRef());
}

TEST_F(BindingsTest, AudioManagerRestoresTheSavedSwitches) {
  const Korvel::Testing::ScratchDirectory dir{"korvel-audio-switches"};
  // An ofstream creates the file but not its folders, so these have to exist first.
  std::filesystem::create_directories(dir / "LocalData");
  // The temporary stream is destroyed at the end of the statement, so the text is written out and
  // the file closed before the manager is asked for.
  std::ofstream(dir / "LocalData" / "appData.bin") << "return { music = false, sound = false }";
  // Must come before the manager is used, so that the saved switches are looked up in the scratch
  // folder.
  Engine::Platform::SetDataDirectory(dir);
  // The settings file is a Lua chunk, so this hook has to be set for the saved switches to be
  // read.
  ASSERT_TRUE(Korvel::Audio::AudioSettings::RunChunk);
  auto* audio = Korvel::Audio::AudioManager::Instance().Get();
  ASSERT_NE(audio, nullptr);
  Steps(1);
  EXPECT_FALSE(audio->IsMusicOn());
  EXPECT_FALSE(audio->IsSoundOn());
  Run("local a = Korvel.Audio.AudioManager.Instance; assert(not a.IsMusicOn); a.IsSoundOn = true");
  // The script wrote to the same manager that C++ holds, so the change shows here directly.
  EXPECT_TRUE(audio->IsSoundOn());
  std::filesystem::remove_all(dir);
}

TEST_F(BindingsTest, AddressablesLoaderCallsBackOnSuccessAndLogsFailures) {
  Engine::Testing::TestContentRoot content;
  // Both templates carry the label units, which is why loading by label must deliver a list of
  // two.
  content.Write("catalog.json", R"({
    "templates": { "Units/Tank": { "labels": ["units"] }, "Units/Scout": { "labels": ["units"] } },
    "scenes": { "Scenes/Menu": { "objects": [ { "name": "Menu" } ] } }
  })");
  Engine::AssetLoader::Main().SetCatalog(Engine::AssetCatalog::LoadContentRoot(content.root()));
  Run(R"(
    local L = Korvel.AddressablesLoader
    got = {}
    L.LoadGameObjectAsync('Units/Tank', function(t) got.tank = t.name end)
    L.LoadGameObjectAsync('Units/Nothing', function() got.nothing = true end)
    L.LoadGameObjectsAsync('units', function(list) got.units = #list end)
    L.LoadSceneAsync('Scenes/Menu', Engine.LoadSceneMode.Additive, function(s)
      got.scene = s.scene:GetRootGameObjects()[1].name
    end)
    L.LoadGameObjectAsync('Units/Scout')  -- no callback: nothing to call
  )");
  // The loads are asynchronous, so their callbacks are checked only after some frames have passed.
  Steps(2);
  Run(R"(
    assert(got.tank == 'Tank' and got.units == 2 and got.scene == 'Menu', tostring(got.scene))
    assert(got.nothing == nil)
  )");
  // A failed load is reported in the console, while its callback is not called and got.nothing
  // stays nil.
  EXPECT_NE(ConsoleErrors().find("Load Units/Nothing failed: "), std::string::npos) << ConsoleErrors();
}

TEST_F(BindingsTest, ViewMethodsAndEmptyClasses) {
  // The variable all is taken before Clear and is empty after it, which a copied table would not
  // be. The cells are parented to the grid before Init, and each is then found under the name of
  // its object. The manager is a global because a later chunk uses it.
  Run(R"(
    local grid = Engine.SceneObject('grid')
    manager = grid:AddComponent(Battle.HexManager)
    for _, name in ipairs({'a', 'b'}) do
      local cell = Engine.SceneObject(name)
      cell:AddComponent(Battle.Hexagon)
      cell.transform:SetParent(grid.transform)
    end
    manager:Init()
    local all = manager:GetAllHex()
    assert(#all == 2 and all.b == manager:GetHexByName('b'), 'the registry itself')
    manager:Clear()
    assert(#all == 0, 'a live view, not a copy')
    assert(Battle.EnumController() ~= nil)
    local action = DelayDo()
    local owner = ActionManager()
    owner:AddAction(action)
    assert(action.m_belongToManager == owner)
    action:SetBelongToManager(nil)
    assert(action:GetBelongToManager() == nil)
  )");
  // Called with a dot, so the vector takes the place of self and has to be refused by its type.
  const std::string error = ErrorOf("manager.GetAllHex(Engine.Vector3())");
  EXPECT_NE(error.find("Battle.HexManager expected, got Engine.Vector3"), std::string::npos) << error;
}

}  // namespace
