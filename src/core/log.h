// The logging facade of the system and of the scripts. A line is the UTC time stamp
// "yyyy-MM-dd HH:mm:ss.fff", a blank and the text; it passes the global threshold and then
// reaches every registered target whose own level it meets. Writing is safe from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/text.h"

namespace Korvel {

enum class LogLevel : std::int32_t {
  Debug = 0,
  Info = 1,
  Notice = 2,
  Warn = 3,
  Error = 4,
  Fatal = 5,
};

// A log target. `WriteLog` receives the finished line and may be called from any thread.
class Logger {
 public:
  virtual ~Logger() = default;
  virtual void WriteLog(LogLevel level, const std::string& message) = 0;

  // The lowest level this target accepts. Atomic: writers on other threads read it while
  // the main thread (or a script) may change it.
  std::atomic<LogLevel> Level{LogLevel::Debug};
};

// Writes lines to the engine console: Debug and Info as plain entries, Notice and Warn as
// warnings, Error and Fatal as errors; levels outside Debug..Fatal are ignored.
class ConsoleLogger : public Logger {
 public:
  static constexpr const char* format = "{0}";
  void WriteLog(LogLevel level, const std::string& message) override;
};

class Log {
 public:
  // Global minimum level; lines below it are dropped before any target sees them.
  static inline std::atomic<LogLevel> Threhold{LogLevel::Info};

  // Appends a target; the facade keeps it for the life of the process. No duplicate check.
  static void AddLogger(std::shared_ptr<Logger> logger);
  // The registered targets in registration order; starts with one ConsoleLogger.
  static std::vector<std::shared_ptr<Logger>> loggerList();

  static void WriteLog(LogLevel level, std::string_view text);
  // The arguments' text forms joined with one blank.
  static void WriteLogList(LogLevel level, std::span<const std::string> args);
  static void WriteLogFormat(LogLevel level, std::string_view format,
                             std::span<const std::string> args);

  template <typename... Args>
  static void WriteLog(LogLevel level, const Args&... args) {
    WriteLog(level, std::string_view(Join(" ", args...)));
  }

  template <typename... Args> static void Debug(const Args&... args) { WriteLog(LogLevel::Debug, std::string_view(Join(" ", args...))); }
  template <typename... Args> static void Info(const Args&... args) { WriteLog(LogLevel::Info, std::string_view(Join(" ", args...))); }
  template <typename... Args> static void Notice(const Args&... args) { WriteLog(LogLevel::Notice, std::string_view(Join(" ", args...))); }
  template <typename... Args> static void Warn(const Args&... args) { WriteLog(LogLevel::Warn, std::string_view(Join(" ", args...))); }
  template <typename... Args> static void Error(const Args&... args) { WriteLog(LogLevel::Error, std::string_view(Join(" ", args...))); }
  template <typename... Args> static void Fatal(const Args&... args) { WriteLog(LogLevel::Fatal, std::string_view(Join(" ", args...))); }

  template <typename... Args> static void Debugf(std::string_view f, const Args&... args) { WriteLog(LogLevel::Debug, std::string_view(Format(f, args...))); }
  template <typename... Args> static void Infof(std::string_view f, const Args&... args) { WriteLog(LogLevel::Info, std::string_view(Format(f, args...))); }
  template <typename... Args> static void Noticef(std::string_view f, const Args&... args) { WriteLog(LogLevel::Notice, std::string_view(Format(f, args...))); }
  template <typename... Args> static void Warnf(std::string_view f, const Args&... args) { WriteLog(LogLevel::Warn, std::string_view(Format(f, args...))); }
  template <typename... Args> static void Errorf(std::string_view f, const Args&... args) { WriteLog(LogLevel::Error, std::string_view(Format(f, args...))); }
  template <typename... Args> static void Fatalf(std::string_view f, const Args&... args) { WriteLog(LogLevel::Fatal, std::string_view(Format(f, args...))); }

  // The time stamp of a line for the given milliseconds since the Unix epoch.
  static std::string TimeStamp(std::int64_t unixMilliseconds);
};

}  // namespace Korvel
