/*
 * Exercises the Lua environment from the host's side: how `require` finds a module, what disposal
 * does to references, and which libraries and chunks scripts may use. Loaders receive the module
 * name by reference, return source bytes or nothing, and may rewrite the name to the path they
 * found, which Lua then shows in error positions. Checks run either inside Lua, where a failed
 * assert leaves DoString as a LuaError, or outside by reading globals. Two tests change the
 * process's working directory and put it back before they check results.
 */
#include "lua/lua_environment.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "engine/platform.h"
#include "lua/bind/class.h"
#include "lua/lua_loader.h"
#include "support/scratch_directory.h"

namespace {

using Korvel::LuaEnvironment;
using Korvel::LuaBind::LuaError;

std::vector<std::uint8_t> Bytes(const std::string& text) { return {text.begin(), text.end()}; }

// A loader over an in-memory file set, recording what it was asked for.
class MapLoader : public Korvel::LuaLoader {
 public:
  // Keyed by the full path, search path included, as ReadFile receives it.
  std::map<std::string, std::string> files;
  std::vector<std::string> asked;

 protected:
  // An empty result means "not here" and lets the search go on with the next path. The request is
  // recorded first, so misses show up in `asked` too.
  std::optional<std::vector<std::uint8_t>> ReadFile(const std::string& filePath) override {
    asked.push_back(filePath);
    auto found = files.find(filePath);
    if (found == files.end()) return std::nullopt;
    return Bytes(found->second);
  }
};

// Opener for a built-in module. setfield pops the 42 and leaves the table on top, and returning 1
// hands that table to `require` as the module's value.
int OpenAnswer(lua_State* L) {
  lua_newtable(L);
  lua_pushinteger(L, 42);
  lua_setfield(L, -2, "answer");
  return 1;
}

// Returns the message of a failed chunk, or "no error" so that a search for the expected text
// fails visibly. Exceptions other than LuaError pass through.
std::string ErrorOf(const LuaEnvironment& env, const std::string& code) {
  try {
    env.DoString(code, "test");
  } catch (const LuaError& error) {
    return error.what();
  }
  return "no error";
}

TEST(LuaLoaderTest, SearchRulesAndChunkNames) {
  auto loader = std::make_shared<MapLoader>();
  loader->AddSearchPath("Scripts");
  loader->AddSearchPath("Scripts/Shared");
  // The same module lies under both search paths, and the one added first has to win.
  loader->files["Scripts/ui/main.lua"] = "return 'scripts'";
  loader->files["Scripts/Shared/ui/main.lua"] = "return 'shared'";
  loader->files["Scripts/Shared/util.lua"] = "return 'util'";
  loader->files["Scripts/Shared/broken.lua"] = "return (";
  loader->files["Scripts/fails.lua"] = "\n error('at load')";
  loader->files["Scripts/where.lua"] = "local name, path = ... return {name = name, path = path, "
                                        "at = select(2, pcall(function() error('here') end))}";

  // SearchScript turns dots into slashes, adds `.lua`, and on success replaces the name with the
  // path it found.
  std::string name = "ui.main";
  EXPECT_EQ(loader->SearchScript(name), Bytes("return 'scripts'"));
  EXPECT_EQ(name, "Scripts/ui/main.lua");
  name = "util";
  EXPECT_EQ(loader->SearchScript(name), Bytes("return 'util'"));
  EXPECT_EQ(name, "Scripts/Shared/util.lua");
  // SearchFile takes the name as it stands, without the dot conversion, and leaves it alone on
  // failure. The last path asked for shows that the search reached the second directory.
  std::string missing = "no/such.txt";
  EXPECT_FALSE(loader->SearchFile(missing));
  EXPECT_EQ(missing, "no/such.txt");
  EXPECT_EQ(loader->asked.back(), "Scripts/Shared/no/such.txt");

  LuaEnvironment env;
  env.AddLoader(loader->AsCustomLoader());
  env.DoString("main = require('ui.main'); util = require('util'); where = require('where')");
  auto globals = env.Global();
  EXPECT_EQ(globals.Get<std::string>("main"), "scripts");
  EXPECT_EQ(globals.Get<std::string>("util"), "util");
  // A module chunk gets the module name and the path found as its `...` arguments.
  env.DoString("assert(where.name == 'where' and where.path == 'Scripts/where.lua')");
  env.DoString("assert(where.at == 'Scripts/where.lua:1: here', where.at)");
  // Errors name the file that was found.
  EXPECT_NE(ErrorOf(env, "require('broken')").find("error loading module 'broken' from file "
                                                   "'Scripts/Shared/broken.lua'"),
            std::string::npos);
  EXPECT_NE(ErrorOf(env, "require('fails')").find("Scripts/fails.lua:2: at load"), std::string::npos);
  const std::string notFound = ErrorOf(env, "require('nowhere')");
  EXPECT_NE(notFound.find("module 'nowhere' not found"), std::string::npos) << notFound;
  EXPECT_NE(notFound.find("no file for 'nowhere' along the custom loader's search paths"), std::string::npos);
}

TEST(LuaEnvironmentTest, BuiltinsComeBeforeLoadersAndLoadersInOrder) {
  LuaEnvironment env;
  env.AddBuildin("answer", OpenAnswer);
  std::vector<std::string> order;
  env.AddLoader([&](std::string& name) -> std::optional<std::vector<std::uint8_t>> {
    order.push_back("first:" + name);
    if (name == "both") return Bytes("return 'first'");
    return std::nullopt;
  });
  env.AddLoader([&](std::string& name) -> std::optional<std::vector<std::uint8_t>> {
    order.push_back("second:" + name);
    return Bytes("return 'second'");
  });
  // `answer` is built in and reaches no loader, `both` stops at the first loader, and `other`
  // falls through to the second. That gives the three entries expected in `order`.
  env.DoString("a = require('answer').answer; b = require('both'); c = require('other')");
  EXPECT_EQ(env.Global().Get<int>("a"), 42);
  EXPECT_EQ(env.Global().Get<std::string>("b"), "first");
  EXPECT_EQ(env.Global().Get<std::string>("c"), "second");
  EXPECT_EQ(order, (std::vector<std::string>{"first:both", "first:other", "second:other"}));
}

TEST(LuaEnvironmentTest, LoadersAndBuiltinsAreAddedWhateverScriptsDidToPackage) {
  LuaEnvironment env;
  // Removes just the global. Adding built-ins and loaders must therefore reach Lua's module tables
  // by some way other than that name.
  env.DoString("package = nil");
  env.AddBuildin("answer", OpenAnswer);
  env.AddLoader([](std::string& name) -> std::optional<std::vector<std::uint8_t>> {
    if (name != "late") return std::nullopt;
    return Bytes("return 'late'");
  });
  env.DoString("a = require('answer').answer; b = require('late')");
  EXPECT_EQ(env.Global().Get<int>("a"), 42);
  EXPECT_EQ(env.Global().Get<std::string>("b"), "late");
}

TEST(LuaEnvironmentTest, NoFileSystemSearchers) {
  const Korvel::Testing::ScratchDirectory dir{"korvel-lua-env-test"};
  std::filesystem::create_directories(dir);
  // Lua's stock search path includes the working directory, so the standard file searcher would
  // find this file and the require would succeed.
  std::ofstream(dir / "loose.lua") << "return 1";
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  LuaEnvironment env;
  const std::string error = ErrorOf(env, "require('loose')");
  // ErrorOf turns the LuaError into a string, so control gets here and the directory is restored
  // even though the require failed.
  std::filesystem::current_path(saved);
  EXPECT_NE(error.find("module 'loose' not found"), std::string::npos) << error;
}

TEST(LuaEnvironmentTest, LoaderExceptionsBecomeRequireErrors) {
  LuaEnvironment env;
  // The exception must become a Lua error that `require` raises, one that a script can catch with
  // pcall, as the second call shows.
  env.AddLoader([](std::string&) -> std::optional<std::vector<std::uint8_t>> {
    throw std::runtime_error("package damaged");
  });
  EXPECT_NE(ErrorOf(env, "require('x')").find("package damaged"), std::string::npos);
  // The environment is still usable.
  env.DoString("ok = pcall(require, 'x') == false");
  EXPECT_TRUE(env.Global().Get<bool>("ok"));
}

TEST(LuaEnvironmentTest, DisposeReportsLiveReferencesAndRefusesWhileRunning) {
  auto env = std::make_unique<LuaEnvironment>();
  // Keeps a reference to a Lua function alive across the disposal.
  auto kept = env->LoadString("return 1", "kept");
  // Dispose throws because of the live reference but closes the state all the same: L() is null
  // afterwards, and calling the kept function throws instead of using the closed state.
  EXPECT_THROW(env->Dispose(), LuaError);
  EXPECT_EQ(env->L(), nullptr);
  EXPECT_THROW(kept.Call<int>(), LuaError);
  env->Dispose();  // a second disposal is a no-op

  LuaEnvironment running;
  running.Global().Set("probe", 0);
  // Dispose from inside a call into Lua is refused rather than closing the running state.
  Korvel::LuaBind::Function(running.L(), "DisposeMe", [&running] { running.Dispose(); });
  const std::string error = ErrorOf(running, "DisposeMe()");
  EXPECT_NE(error.find("cannot be disposed while Lua code is running"), std::string::npos) << error;
  // Running another chunk proves that the refused disposal left the state open.
  running.DoString("probe = 1");
  EXPECT_EQ(running.Global().Get<int>("probe"), 1);
}

// A binary chunk of a function returning 7, as a modified or foreign script would arrive.
std::string BinaryChunk() {
  // A separate state with its own lifetime, so the bytes do not depend on the environment under
  // test.
  lua_State* L = luaL_newstate();
  luaL_loadstring(L, "return 7");
  std::string bytes;
  // The writer can be called several times for one function, so it appends. Returning 0 tells Lua
  // to carry on, and the final 0 keeps the debug information in the dump.
  lua_dump(
      L,
      [](lua_State*, const void* data, size_t size, void* out) {
        static_cast<std::string*>(out)->append(static_cast<const char*>(data), size);
        return 0;
      },
      &bytes, 0);
  lua_close(L);
  return bytes;
}

// Game scripts come from downloaded packages: they get the pure libraries, time and date, and
// text chunks only; nothing that reaches the machine (processes, files, native libraries,
// the debug library's access to other functions' internals).
TEST(LuaEnvironmentTest, GameScriptsGetThePureLibrariesAndTextChunksOnly) {
  LuaEnvironment env;
  env.AddLoader([](std::string& name) -> std::optional<std::vector<std::uint8_t>> {
    if (name == "binary") return Bytes(BinaryChunk());
    return std::nullopt;
  });
  // package.loaded is checked as well as the globals, because a library left there could still be
  // obtained through `require`.
  env.DoString(R"(
    for _, name in ipairs{'io', 'dofile', 'loadfile'} do
      assert(_G[name] == nil, name)
    end
    assert(package.loaded.io == nil)
    for _, name in ipairs{'execute', 'exit', 'remove', 'rename', 'tmpname', 'getenv', 'setlocale'} do
      assert(os[name] == nil, 'os.' .. name)
    end
    assert(package.loaded.os == os and package.loadlib == nil and package.searchpath == nil)
    for name in pairs(debug) do assert(name == 'traceback', 'debug.' .. name) end
    assert(package.loaded.debug == debug)
    assert(type(os.time()) == 'number' and type(os.clock()) == 'number')
    assert(os.date('!%Y', 0) == '1970' and os.difftime(2, 1) == 1)
    assert(debug.traceback('x'):find('^x\nstack traceback:'))
    assert(string.format('%d', 3) == '3' and math.max(1, 2) == 2 and table.concat({1, 2}) == '12')
    assert(utf8.char(72) == 'H' and coroutine.wrap(function() return 1 end)() == 1)
    assert(load('return 1 + 1')() == 2)
  )");
  const std::string binary = BinaryChunk();
  env.Global().Set("binary", binary);
  // Passing mode 'b' must not lift the restriction: a script cannot ask for binary chunks by
  // itself.
  env.DoString(R"(
    local f, message = load(binary)
    assert(f == nil and message:find('attempt to load a binary chunk'), message)
    f, message = load(binary, 'chunk', 'b')
    assert(f == nil and message:find('attempt to load a binary chunk'), message)
  )");
  // The refusal also covers bytes supplied by a loader and, below, the host's own LoadString.
  const std::string required = ErrorOf(env, "require('binary')");
  EXPECT_NE(required.find("attempt to load a binary chunk"), std::string::npos) << required;
  EXPECT_THROW(env.LoadString(binary, "host"), LuaError);
}

TEST(LuaEnvironmentTest, TheFullLibrariesAreThereWhenAsked) {
  // The same bytes that are refused by default load here and return 7.
  LuaEnvironment env(LuaEnvironment::Libraries::Full);
  env.Global().Set("binary", BinaryChunk());
  env.DoString(R"(
    assert(type(io.open) == 'function' and type(os.getenv) == 'function')
    assert(type(debug.getinfo) == 'function' and type(package.loadlib) == 'function')
    assert(load(binary)() == 7)
  )");
}

TEST(LuaRawLoaderTest, ReadsLooseFilesRelativeToTheWorkingDirectory) {
  const Korvel::Testing::ScratchDirectory dir{"korvel-raw-loader-test"};
  std::filesystem::create_directories(dir / "Scripts/ui");
  std::filesystem::create_directories(dir / "Scripts/Shared/ui");
  std::ofstream(dir / "Scripts/ui/main.lua") << "return 'raw'";
  std::filesystem::create_directories(dir / "Scripts/Shared/ui/dir.lua");  // a directory is no file
  const auto saved = std::filesystem::current_path();
  std::filesystem::current_path(dir);
  auto loader = std::make_shared<Korvel::LuaRawLoader>();
  // `Scripts/Shared` is searched first but holds no ui/main.lua, so the module is found through
  // the second path. For `ui.dir` the first path holds a directory of that name, which has to
  // count as absent.
  loader->AddSearchPath("Scripts/Shared");
  loader->AddSearchPath("Scripts");
  std::string name = "ui.main";
  auto bytes = loader->SearchScript(name);
  std::string dirName = "ui.dir";
  auto none = loader->SearchScript(dirName);
  // Restored before the checks, so that later tests run in the directory they expect.
  std::filesystem::current_path(saved);
  EXPECT_EQ(bytes, Bytes("return 'raw'"));
  EXPECT_EQ(name, "Scripts/ui/main.lua");
  EXPECT_FALSE(none);
}

}  // namespace
