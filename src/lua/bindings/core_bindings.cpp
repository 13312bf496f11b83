// The logging facade and the frame services under "Korvel": scripts log through the same
// path as the system and reach the single-instance components through their Instance.
#include <memory>
#include <vector>

#include "core/coroutine_runner.h"
#include "core/game_app.h"
#include "core/log.h"
#include "core/run_once.h"
#include "core/update_manager.h"
#include "engine/scene_object.h"
#include "lua/bind/class.h"
#include "lua/bindings/bindings.h"

namespace Korvel::LuaBindings {

using LuaBind::Class;
using LuaBind::TextArgs;

namespace {

// The level is a template argument, so each Joined<level> is a separate plain function whose
// address can be bound under its own script name. The script passes only the values to log, never
// a level.
template <LogLevel level>
void Joined(const TextArgs& args) {
  Log::WriteLogList(level, args.texts);
}
// Counterpart of Joined for the names ending in f: the first script argument is the format and the
// remaining ones arrive in args.
template <LogLevel level>
void Formatted(std::string_view format, const TextArgs& args) {
  Log::WriteLogFormat(level, format, args.texts);
}

}  // namespace

// Declares LogLevel before the loggers that take it, and Logger before ConsoleLogger, which names
// it as its base. Keep that order when adding classes.
void BindCore(lua_State* L) {
  LuaBind::Enum<LogLevel>(L, "Korvel.LogLevel")
      .Value("Debug", LogLevel::Debug)
      .Value("Info", LogLevel::Info)
      .Value("Notice", LogLevel::Notice)
      .Value("Warn", LogLevel::Warn)
      .Value("Error", LogLevel::Error)
      .Value("Fatal", LogLevel::Fatal);
  // Level is read with load() and written by assignment, so it goes through a pair of lambdas
  // instead of a plain Field.
  Class<Logger>(L, "Korvel.Logger")
      .Property("Level", [](const Logger& logger) { return logger.Level.load(); },
                [](Logger& logger, LogLevel level) { logger.Level = level; })
      .Method("WriteLog", &Logger::WriteLog);
  // format has a getter only and is returned as a new std::string, so a script can read it but not
  // change it.
  Class<ConsoleLogger>(L, "Korvel.ConsoleLogger")
      .Base<Logger>()
      .Constructor<>()
      .StaticProperty("format", [] { return std::string(ConsoleLogger::format); });
  Class<Log>(L, "Korvel.Log")
      .StaticProperty("Threhold", [] { return Log::Threhold.load(); }, [](LogLevel level) { Log::Threhold = level; })
      .StaticProperty("loggerList", &Log::loggerList)
      .Static("AddLogger", [](std::shared_ptr<Logger> logger) {
        // Checked before the list is touched, so an empty pointer ends in an error for the calling
        // script and never becomes an entry that later log calls would have to skip.
        if (!logger) throw std::invalid_argument("AddLogger needs a logger");
        Log::AddLogger(std::move(logger));
      })
      .Static("WriteLog", [](LogLevel level, const TextArgs& args) { Log::WriteLogList(level, args.texts); })
      .Static("Debug", &Joined<LogLevel::Debug>)
      .Static("Info", &Joined<LogLevel::Info>)
      .Static("Notice", &Joined<LogLevel::Notice>)
      .Static("Warn", &Joined<LogLevel::Warn>)
      .Static("Error", &Joined<LogLevel::Error>)
      .Static("Fatal", &Joined<LogLevel::Fatal>)
      .Static("Debugf", &Formatted<LogLevel::Debug>)
      .Static("Infof", &Formatted<LogLevel::Info>)
      .Static("Noticef", &Formatted<LogLevel::Notice>)
      .Static("Warnf", &Formatted<LogLevel::Warn>)
      .Static("Errorf", &Formatted<LogLevel::Error>)
      .Static("Fatalf", &Formatted<LogLevel::Fatal>);

  // Instance is a getter, not a pointer captured here, so a script reads whichever instance is
  // current at that moment. CoroutineRunner and GameApp below do the same.
  Class<UpdateManager>(L, "Korvel.UpdateManager")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return UpdateManager::Instance(); })
      .Event("OnUpdate", &UpdateManager::OnUpdate)
      .Event("OnLateUpdate", &UpdateManager::OnLateUpdate)
      .Event("OnFixedUpdate", &UpdateManager::OnFixedUpdate)
      .Method("Reset", &UpdateManager::Reset);
  Class<CoroutineRunner>(L, "Korvel.CoroutineRunner")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return CoroutineRunner::Instance(); })
      .Method("Reset", &CoroutineRunner::Reset);
  // RestartPending has no setter: a script asks for a restart through Restart and can only read
  // this state.
  Class<GameApp>(L, "Korvel.GameApp")
      .Base<Engine::Component>()
      .StaticProperty("Instance", [] { return GameApp::Instance(); })
      .Field("LaunchScene", &GameApp::LaunchScene)
      .Event("OnRestart", &GameApp::OnRestart)
      .Event("OnQuit", &GameApp::OnQuit)
      .Property("RestartPending", &GameApp::RestartPending)
      .Method("Restart", &GameApp::Restart)
      .Method("Quit", &GameApp::Quit);
  // Lua has no references to booleans: Invoke takes the flag and returns its new value,
  // flag = Korvel.RunOnce.Invoke(flag, fn).
  Class<RunOnce>(L, "Korvel.RunOnce").Static("Invoke", [](bool onceFlag, std::function<void()> callback) {
    // onceFlag is this lambda's own copy, so the script's variable stays as it was until the
    // script assigns the result. If the callback throws, the return is skipped and the script
    // keeps its old flag.
    RunOnce::Invoke(onceFlag, callback);
    return onceFlag;
  });
}


}  // namespace Korvel::LuaBindings
