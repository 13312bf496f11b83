// `korvel script` end to end: a script that reaches several subsystems through the bindings
// (logging, scene objects and transforms, a script behaviour with its view module, frame
// services, package settings, built-in modules, the battle's timed actions, an asset of the demo content), and the command's errors and exit codes.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/korvel_tool.h"
#include "support/scratch_directory.h"

namespace {

using ::testing::AnyOf;
using ::testing::Eq;
using ::testing::HasSubstr;
using ::testing::Not;

using Korvel::Testing::ReadText;
using Korvel::Testing::ToolRun;

class ScriptCommandTest : public ::testing::Test {
 protected:
  void SetUp() override { std::filesystem::create_directories(dir / "lib" / "ui"); }
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir / name) << text; }

  ToolRun Korvel(const std::string& arguments) { return ::Korvel::Testing::RunKorvel(arguments, dir); }

  const Korvel::Testing::ScratchDirectory scratch{"korvel-script"};
  const std::filesystem::path dir = scratch.Path();
};

TEST_F(ScriptCommandTest, RunsAScriptThatReachesSeveralSubsystems) {
  Write("lib/ui/counter.lua", R"(
    return function(view, args)
      local ticks = 0
      view.behaviour:RegisterCallback('Update', function()
        ticks = ticks + 1
        view.transform.localPosition = Engine.Vector3(ticks, 0, 0)
        if ticks == args.stopAt then
          print('counter stops at frame ' .. Engine.Time.frameCount .. ' x=' .. view.transform.position.x)
          Engine.Application.Quit()
        end
      end)
      return {ticks = function() return ticks end}
    end)");
  Write("main.lua", R"(
    local cjson = require('cjson')
    local xxtea = require('xxtea')
    print('args', select('#', ...), arg[1], arg[2])
    Korvel.Log.Info('script', 'starts', 1)
    local root = Engine.SceneObject('root')
    local child = Engine.SceneObject('child')
    child.transform:SetParent(root.transform)
    root.transform.position = Engine.Vector3(10, 0, 0)
    print('child at', child.transform.position.x, 'children', root.transform.childCount)
    print('search paths', #Korvel.Package.PackageConfig.SearchPathList, Korvel.Package.PackageConfig.SearchPathList[1])
    print('json', cjson.encode({n = 1}))
    local b = child:AddComponent(Korvel.LuaBehaviour)
    b.Args = '{ stopAt = 4 }'
    local instance = b:ExecuteScript('ui.counter', {stopAt = 4})
    print('instance', type(instance.ticks))
    Korvel.LuaManager.Instance.Ready = true
    -- the battle's timed actions, run for four logic frames
    local actions = ActionMainManager()
    local manager = ActionManager()
    actions:AddActionManager(manager)
    local delay = DelayDo()
    local fired = 0
    delay:Init(0.066, function() fired = fired + 1 end)
    manager:AddAction(delay)
    for i = 1, 4 do actions:UpdateLogic() end
    print('delay fired', fired, #manager.m_listAction)
    -- an asset of the demo content, delivered on a later frame
    AddressableManager.LoadMaterialAsync('Materials/Glow'):OnCompleted(function(done)
      print('material', done.Result.name, 'at frame', Engine.Time.frameCount)
    end)
  )");
  const ToolRun run = Korvel("script main.lua --search-path lib --frames 100 -- one two");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_THAT(run.out, HasSubstr("args\t2\tone\ttwo\n"));
  EXPECT_THAT(run.out, HasSubstr("child at\t10.0\tchildren\t1\n"));
  EXPECT_THAT(run.out, HasSubstr("search paths\t2\tScripts\n"));
  EXPECT_THAT(run.out, HasSubstr("json\t{\"n\":1}\n"));
  EXPECT_THAT(run.out, HasSubstr("instance\tfunction\n"));
  EXPECT_THAT(run.out, HasSubstr("delay fired\t1\t0\n"));
  EXPECT_THAT(run.out, HasSubstr("material\tGlow\tat frame\t1\n"));
  EXPECT_THAT(run.out, HasSubstr("counter stops at frame 4 x=14.0\n"));
  EXPECT_THAT(run.err, HasSubstr(" script starts 1\n"));
}

// The simulated pointer driven by a script, the screen and the system language taken from the
// environment the command runs in.
TEST_F(ScriptCommandTest, AScriptDrivesThePointerAtTheScreenAndLanguageOfItsEnvironment) {
  Write("tap.lua", R"(
    print('screen', Engine.Screen.width, Engine.Screen.height, 'language', Engine.Application.systemLanguage)
    local canvas = Engine.SceneObject('Canvas')
    canvas:AddComponent(Engine.Canvas)
    canvas:AddComponent(Engine.GraphicRaycaster)
    local ok = Engine.SceneObject('Ok')
    ok:AddComponent(Engine.Image)
    local rect = ok:GetComponent(Engine.RectTransform)
    rect.parent = canvas:GetComponent(Engine.RectTransform)
    rect.anchoredPosition = Engine.Vector2(0, 0)  -- the middle of the screen
    local button = ok:AddComponent(Engine.Button)
    button.onClick:Add(function()
      print('clicked at frame', Engine.Time.frameCount, 'at', Engine.Input.mousePosition)
      Engine.Application.Quit()
    end)
    Engine.InputDriver.Click('Canvas/Ok')
  )");
  const char* screen = std::getenv("KORVEL_SCREEN");
  const char* language = std::getenv("KORVEL_LANGUAGE");
  const std::string savedScreen = screen ? screen : "";
  const std::string savedLanguage = language ? language : "";
  ::setenv("KORVEL_SCREEN", "800x600", 1);
  ::setenv("KORVEL_LANGUAGE", "pt_BR", 1);
  const ToolRun run = Korvel("script tap.lua --frames 10");
  if (screen) ::setenv("KORVEL_SCREEN", savedScreen.c_str(), 1); else ::unsetenv("KORVEL_SCREEN");
  if (language) ::setenv("KORVEL_LANGUAGE", savedLanguage.c_str(), 1); else ::unsetenv("KORVEL_LANGUAGE");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "screen\t800\t600\tlanguage\t28\nclicked at frame\t2\tat\t(400, 300, 0)\n");
}

TEST_F(ScriptCommandTest, DefaultSearchPathIsTheFolderOfTheFile) {
  Write("lib/helper.lua", "return {value = 42}");
  Write("lib/run.lua", "print('value', require('helper').value)");
  const ToolRun run = Korvel("script lib/run.lua");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "value\t42\n");
}

TEST_F(ScriptCommandTest, FramesRunUpToTheCount) {
  Write("tick.lua", "Korvel.UpdateManager.Instance.OnUpdate:Add(function() print(Engine.Time.frameCount) end)");
  EXPECT_EQ(Korvel("script tick.lua --frames 3").out, "1\n2\n3\n");
  EXPECT_EQ(Korvel("script tick.lua").out, "");
}

TEST_F(ScriptCommandTest, LuaErrorsAndBadUsage) {
  Write("bad.lua", "local t = nil\nlocal function f() return t.x end\nf()");
  ToolRun run = Korvel("script bad.lua");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, HasSubstr("bad.lua:2: attempt to index a nil value (upvalue 't')"));
  EXPECT_THAT(run.err, HasSubstr("stack traceback:"));

  Write("syntax.lua", "return (");
  EXPECT_EQ(Korvel("script syntax.lua").exitCode, 1);

  Write("tick_fails.lua", "Korvel.UpdateManager.Instance.OnUpdate:Add(function() error('boom') end)");
  run = Korvel("script tick_fails.lua --frames 2");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, HasSubstr("boom"));
  EXPECT_THAT(run.err, HasSubstr("2 errors were reported while the script ran"));

  Write("missing_module.lua", "require('nowhere')");
  run = Korvel("script missing_module.lua");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.err, HasSubstr("module 'nowhere' not found"));

  EXPECT_EQ(Korvel("script no_such_file.lua").exitCode, 1);
  EXPECT_EQ(Korvel("script").exitCode, 2);
  EXPECT_EQ(Korvel("script tick.lua --frames -1").exitCode, 2);
  run = Korvel("script --help");
  EXPECT_EQ(run.exitCode, 0);
  EXPECT_THAT(run.out, HasSubstr("--search-path"));
}

// On a full disk (the save's temporary file is a link to /dev/full) PlayerPrefs.Save answers
// false, the script fails with the error, and the last good file stays for the next run.
TEST_F(ScriptCommandTest, APreferencesSaveOnAFullDiskFailsTheScript) {
  const std::filesystem::path data = dir / "data" / "korvel";
  std::filesystem::create_directories(data);
  std::ofstream(data / "preferences.json") << "{\"LocaleCode\": \"fr\"}\n";
  std::filesystem::create_symlink("/dev/full", data / "preferences.json.tmp");
  Write("save.lua", R"(
    Engine.PlayerPrefs.SetString('LocaleCode', 'de')
    print('saved', Engine.PlayerPrefs.Save()))");
  const char* before = std::getenv("XDG_DATA_HOME");
  const std::string saved = before ? before : "";
  ::setenv("XDG_DATA_HOME", (dir / "data").c_str(), 1);  // korvel's data directory
  const ToolRun full = Korvel("script save.lua --frames 0");
  before ? ::setenv("XDG_DATA_HOME", saved.c_str(), 1) : ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(full.exitCode, 1);
  EXPECT_THAT(full.out, HasSubstr("saved\tfalse"));
  EXPECT_THAT(full.err, HasSubstr("No space left on device"));
  // The failed save kept its changes, and quitting saves them again; by then the failing
  // temporary is gone, so that save may succeed. Either way the file is never lost or torn.
  EXPECT_THAT(ReadText(data / "preferences.json"),
              AnyOf(Eq("{\"LocaleCode\": \"fr\"}\n"), Eq("{\n  \"LocaleCode\": \"de\"\n}\n")));
}

// An error inside one completion is reported; that frame's other completions and later frames
// still run, and the command fails at the end because an error was reported.
TEST_F(ScriptCommandTest, AnErrorInACompletionIsReportedAndTheOthersRun) {
  Write("completions.lua", R"(
    local first = AddressableManager.LoadMaterialAsync('Materials/Glow')
    local second = AddressableManager.LoadMaterialAsync('Materials/Glow')
    first:OnCompleted(function() error('broken completion') end)
    second:OnCompleted(function(done) print('second completed', done.Result.name) end)
    Korvel.UpdateManager.Instance.OnUpdate:Add(function() print('frame', Engine.Time.frameCount) end))");
  const ToolRun run = Korvel("script completions.lua --frames 2");
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_THAT(run.out, HasSubstr("second completed\tGlow\nframe\t1\nframe\t2\n"));
  EXPECT_THAT(run.err, HasSubstr("Asset completion of 'Materials/Glow' failed: "));
  EXPECT_THAT(run.err, HasSubstr("completions.lua:4: broken completion"));
  EXPECT_THAT(run.err, HasSubstr("1 error was reported while the script ran"));
}

// The application quits when the script ends, however it ends: OnApplicationQuit reaches the
// components, and GameApp raises OnQuit once.
TEST_F(ScriptCommandTest, TheApplicationQuitsWhenTheScriptEnds) {
  struct Case {
    const char* what;
    const char* body;
    const char* arguments;
    const char* out;
  };
  const Case cases[] = {
      {"quit in the main chunk", "Engine.Application.Quit()", "--frames 5", "quit at frame 0\n"},
      {"quit during the frames", "Korvel.UpdateManager.Instance.OnUpdate:Add(function() if Engine.Time.frameCount == 2 then Engine.Application.Quit() end end)", "--frames 5", "quit at frame 2\n"},
      {"out of frames", "", "--frames 3", "quit at frame 3\n"},
      {"no frames", "", "", "quit at frame 0\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("quits.lua", std::string("Korvel.GameApp.Instance.OnQuit:Add(function() print('quit at frame ' .. Engine.Time.frameCount) end)\n") + c.body);
    const ToolRun run = Korvel(std::string("script quits.lua ") + c.arguments);
    EXPECT_EQ(run.exitCode, 0) << run.err;
    EXPECT_EQ(run.out, c.out);
  }
}

// The application's version is the build's from start-up on, the same as the tool's own.
TEST_F(ScriptCommandTest, TheAppVersionIsTheBuildsVersion) {
  Write("version.lua", "local c = Korvel.Package.PackageConfig\nprint(c.AppVersion, c.UpdateUrl:sub(-#c.AppVersion) == c.AppVersion)");
  const ToolRun version = Korvel("--version");
  ASSERT_EQ(version.exitCode, 0);
  const std::string built = version.out.substr(version.out.find(' ') + 1);
  const ToolRun run = Korvel("script version.lua");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, built.substr(0, built.find('\n')) + "\ttrue\n");
  EXPECT_NE(run.out.substr(0, 6), "0.0.0\t");
}

// A script gets the game's libraries; --full-libs gives a developer's own file every one.
TEST_F(ScriptCommandTest, FullLibrariesOnlyWhenAsked) {
  Write("libs.lua", "print(type(io), type(os.execute), type(os.time), type(debug.getinfo))");
  ToolRun run = Korvel("script libs.lua");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "nil\tnil\tfunction\tnil\n");
  run = Korvel("script libs.lua --full-libs");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out, "table\tfunction\tfunction\tfunction\n");
  EXPECT_THAT(Korvel("script --help").out, HasSubstr("--full-libs"));
}

TEST_F(ScriptCommandTest, ApiListsTheBoundClasses) {
  const ToolRun run = Korvel("script --api");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  for (const char* line : {"class Korvel.LuaBehaviour : Engine.Component\n", "  method RegisterCallback(string, function)\n",
                           "class Korvel.Log\n", "  static method Info(...)\n", "enum Korvel.LogLevel\n",
                           "value Engine.Vector3\n", "class Battle.BattleController\n", "  slot PassGame: function\n", "class Engine.Transform : Engine.Component\n",
                           "  readonly static property Instance: Korvel.LuaManager\n", "  method GetComponent(class) -> Engine.Component\n",
                           "  readonly property transform: Engine.Transform\n", "  method SearchScript(string) -> (bytes?, string)\n", "class Korvel.Package.PackageConfig\n"}) {
    EXPECT_THAT(run.out, HasSubstr(line));
  }
  EXPECT_THAT(run.out, Not(HasSubstr("HashSalt")));
}

// The shipped program registers the authorable components of every library, so a script
// adds any of them by its bound class, the application core's among them.
TEST_F(ScriptCommandTest, ScriptsAddTheAuthorableComponentsOfEveryLibrary) {
  Write("main.lua", R"(
    local object = Engine.SceneObject('app')
    for _, class in ipairs { Korvel.GameApp, Korvel.UpdateManager, Korvel.CoroutineRunner,
                             Korvel.LuaBehaviour, Korvel.HideSelf, Korvel.Audio.AudioPlay,
                             Battle.HexManager, Engine.Camera } do
      print((tostring(object:AddComponent(class)):match('^[%w.]+')))
    end
  )");
  const ToolRun run = Korvel("script main.lua");
  EXPECT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "Korvel.GameApp\nKorvel.UpdateManager\nKorvel.CoroutineRunner\nKorvel.LuaBehaviour\n"
            "Korvel.HideSelf\nKorvel.Audio.AudioPlay\nBattle.HexManager\nEngine.Camera\n");
}

}  // namespace
