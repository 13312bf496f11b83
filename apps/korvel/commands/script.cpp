// korvel script: runs a Lua file in the system's Lua environment, as the game would run its
// scripts (with the game's libraries unless --full-libs asks for all): LuaManager builds the environment (built-in modules, every bound class), a raw
// loader serves `require` from the search paths, and the file runs with its arguments in
// `arg`. Then the frame loop runs up to --frames frames at the fixed frame time, so script
// behaviours, UpdateManager callbacks and routines get their turns; a script stops it early
// with Engine.Application.Quit(). At the end the application quits as any run of the game
// does (OnApplicationQuit on the components, GameApp's OnQuit). `--api` prints every bound class with its members.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "command.h"
#include "engine/console.h"
#include "engine/platform.h"
#include "engine/runtime.h"
#include "lua/bind/api.h"
#include "lua/bind/function.h"
#include "lua/lua_loader.h"
#include "lua/lua_manager.h"

namespace korvel_cli {
namespace {

using Korvel::LuaBind::LuaError;

struct ScriptOptions {
  std::string file;
  std::vector<std::string> searchPaths;
  std::int64_t frames = 0;
  std::vector<std::string> args;
  bool api = false;
  bool fullLibraries = false;
};

std::string ReadScript(const std::string& file) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(file, error)) throw CommandError("no such script file: " + file);
  std::ifstream in(file, std::ios::binary);
  std::string code((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad() || !in) {
    if (!in.eof()) throw CommandError("cannot read " + file);
  }
  return code;
}

std::size_t ConsoleErrorCount() {
  std::size_t count = 0;
  for (const auto& entry : Engine::Console::Entries()) count += entry.kind == Engine::ConsoleEntryKind::Error;
  return count;
}

int RunScript(const ScriptOptions& options) {
  if (options.frames < 0) throw UsageError("--frames must not be negative");
  if (!options.api && options.file.empty()) throw UsageError("a script FILE (or --api) is required");
  InstallSystem();
  Korvel::LuaManager::SetEnvironmentLibraries(options.fullLibraries ? Korvel::LuaEnvironment::Libraries::Full
                                                                    : Korvel::LuaEnvironment::Libraries::Game);
  Engine::Runtime runtime;
  Engine::Platform::SetBuiltinDirectory(KORVEL_DEFAULT_CONTENT_ROOT);
  Korvel::LuaManager* manager = Korvel::LuaManager::Instance().Get();
  if (!manager || !manager->L()) throw CommandError("the Lua environment could not be created");

  if (options.api) {
    std::cout << Korvel::LuaBind::DescribeApi(manager->L());
    return kExitOk;
  }

  const std::string code = ReadScript(options.file);
  auto loader = std::make_shared<Korvel::LuaRawLoader>();
  if (options.searchPaths.empty()) {
    const auto folder = std::filesystem::path(options.file).parent_path();
    loader->AddSearchPath(folder.empty() ? "." : folder.string());
  }
  for (const std::string& path : options.searchPaths) loader->AddSearchPath(path);
  manager->AddLoader(loader);

  lua_State* L = manager->L();
  const std::size_t errorsBefore = ConsoleErrorCount();
  try {
    // arg[0] is the file, arg[1..] its arguments, as the standalone interpreter sets them;
    // the chunk also receives the arguments as `...`.
    auto arg = Korvel::LuaBind::LuaTable::New(L);
    arg.Set(0, options.file);
    for (std::size_t n = 0; n < options.args.size(); ++n) arg.Set(static_cast<lua_Integer>(n + 1), options.args[n]);
    manager->LuaEnv()->Global().Set("arg", arg);
    Korvel::LuaBind::HostScope scope(L);
    Korvel::LuaBind::LoadChunk(L, code, "@" + options.file);
    for (const std::string& value : options.args) lua_pushlstring(L, value.data(), value.size());
    Korvel::LuaBind::ProtectedCall(L, static_cast<int>(options.args.size()), 0);
  } catch (const LuaError& error) {
    std::cerr << error.what() << "\n";
    runtime.Quit();
    return kExitFailure;
  }

  if (options.frames > 0 && !Engine::Platform::QuitRequested()) runtime.Run(options.frames);
  // However the script ended, the application quits: OnApplicationQuit, GameApp's OnQuit.
  runtime.Quit();
  const std::size_t errors = ConsoleErrorCount() - errorsBefore;
  if (errors > 0) {
    throw CommandError(std::to_string(errors) + (errors == 1 ? " error was" : " errors were") +
                       " reported while the script ran");
  }
  return kExitOk;
}

CommandRegistration registration{
    "script", "Run a Lua file in the system's Lua environment, then run frames",
    [](CLI::App& app) -> CommandAction {
      auto options = std::make_shared<ScriptOptions>();
      app.add_option("FILE", options->file, "The Lua file to run");
      app.add_option("ARGS", options->args, "Arguments for the script (in `arg` and `...`), after --");
      app.add_option("--search-path", options->searchPaths,
                     "Folder that require searches, in order (default: the folder of FILE); repeatable")
          ->allow_extra_args(false);
      app.add_option("--frames", options->frames, "Frames to run after the file, at the fixed frame time")
          ->capture_default_str();
      app.add_flag("--api", options->api, "Print every bound class with its members and their kinds");
      app.add_flag("--full-libs", options->fullLibraries,
                   "Give the script every standard Lua library (io, os, debug, package.loadlib, binary "
                   "chunks through load); by default it gets the game's: the pure libraries, time and date");
      return [options] { return RunScript(*options); };
    }};

}  // namespace
}  // namespace korvel_cli
