// The logging facade under "Korvel": scripts log through the same path as the system, with
// any arguments, joined or formatted.
#include <memory>
#include <stdexcept>
#include <string_view>

#include "core/log.h"
#include "lua/bind/class.h"

namespace Korvel {

using LuaBind::Class;
using LuaBind::TextArgs;

namespace {

// The level is a template parameter so that each instance is a plain function whose address can
// stand in the table below.
template <LogLevel level>
void Joined(const TextArgs& args) {
  Log::WriteLogList(level, args.texts);
}
// The format stays apart from the arguments, so only the script's first text is read for
// placeholders.
template <LogLevel level>
void Formatted(std::string_view format, const TextArgs& args) {
  Log::WriteLogFormat(level, format, args.texts);
}

}  // namespace

void BindLog(lua_State* L) {
  LuaBind::Enum<LogLevel>(L, "Korvel.LogLevel")
      .Value("Debug", LogLevel::Debug)
      .Value("Info", LogLevel::Info)
      .Value("Notice", LogLevel::Notice)
      .Value("Warn", LogLevel::Warn)
      .Value("Error", LogLevel::Error)
      .Value("Fatal", LogLevel::Fatal);
  // Level is a std::atomic, which cannot be copied, so the property loads and stores the plain
  // enum value through lambdas. Logger is abstract and gets no constructor here; scripts create a
  // ConsoleLogger instead.
  Class<Logger>(L, "Korvel.Logger")
      .Property("Level", [](const Logger& logger) { return logger.Level.load(); },
                [](Logger& logger, LogLevel level) { logger.Level = level; })
      .Method("WriteLog", &Logger::WriteLog);
  Class<ConsoleLogger>(L, "Korvel.ConsoleLogger")
      .Base<Logger>()
      .Constructor<>()
      .StaticProperty("format", [] { return std::string(ConsoleLogger::format); });
  // Threhold is spelled as in the C++ class, and scripts must use that spelling. Setting it
  // changes the one global threshold, so it also affects lines written by C++ code.
  Class<Log>(L, "Korvel.Log")
      .StaticProperty("Threhold", [] { return Log::Threhold.load(); }, [](LogLevel level) { Log::Threhold = level; })
      .StaticProperty("loggerList", &Log::loggerList)
      .Static("AddLogger", [](std::shared_ptr<Logger> logger) {
        // Log::AddLogger silently ignores an empty pointer; throwing here first makes a script's
        // mistake visible.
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
}

}  // namespace Korvel
