/*
 * Takes a line from a level and text to the registered targets. The list and format variants
 * reduce their arguments to one text and join the same path: global threshold, time stamp, then
 * each target's own level. The target list is shared by all threads and guarded by a lock, which
 * is held only to change or copy it.
 */
#include "core/log.h"

#include <chrono>
#include <ctime>
#include <mutex>
#include <shared_mutex>

#include "engine/console.h"

namespace Korvel {
namespace {

// Registration is rare and on the main thread; writing happens on any thread, so readers
// take the lock shared.
struct LoggerRegistry {
  std::shared_mutex mutex;
  std::vector<std::shared_ptr<Logger>> loggers{std::make_shared<ConsoleLogger>()};
};

// Built on first use, so logging already works while other static objects are being initialized.
LoggerRegistry& Registry() {
  static LoggerRegistry registry;
  return registry;
}

}  // namespace

void ConsoleLogger::WriteLog(LogLevel level, const std::string& message) {
  Engine::ConsoleEntryKind kind;
  switch (level) {
    case LogLevel::Debug:
    case LogLevel::Info: kind = Engine::ConsoleEntryKind::Log; break;
    case LogLevel::Notice:
    case LogLevel::Warn: kind = Engine::ConsoleEntryKind::Warning; break;
    case LogLevel::Error:
    case LogLevel::Fatal: kind = Engine::ConsoleEntryKind::Error; break;
    default: return;
  }
  // The message goes in as the argument of "{0}", not as the format, so braces in a logged text
  // are not taken for placeholders.
  Engine::Console::WriteFormat(kind, format, std::span<const std::string>(&message, 1));
}

void Log::AddLogger(std::shared_ptr<Logger> logger) {
  if (!logger) return;
  auto& registry = Registry();
  std::unique_lock lock(registry.mutex);
  registry.loggers.push_back(std::move(logger));
}

std::vector<std::shared_ptr<Logger>> Log::loggerList() {
  auto& registry = Registry();
  std::shared_lock lock(registry.mutex);
  return registry.loggers;
}

std::string Log::TimeStamp(std::int64_t unixMilliseconds) {
  std::time_t seconds = static_cast<std::time_t>(unixMilliseconds / 1000);
  int millis = static_cast<int>(unixMilliseconds % 1000);
  // Division truncates toward zero, so times before 1970 need a borrow: -1 ms gives 0 s and -1 ms,
  // which becomes -1 s and 999 ms, or 1969-12-31 23:59:59.999.
  if (millis < 0) {
    millis += 1000;
    seconds -= 1;
  }
  std::tm utc{};
  // gmtime_r fills the caller's struct, where gmtime would share one between threads.
  gmtime_r(&seconds, &utc);
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%04d-%02d-%02d %02d:%02d:%02d.%03d", utc.tm_year + 1900,
                utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec, millis);
  return buffer;
}

void Log::WriteLog(LogLevel level, std::string_view text) {
  if (level < Threhold.load(std::memory_order_relaxed)) return;
  auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                 std::chrono::system_clock::now().time_since_epoch())
                 .count();
  const std::string line = Format("{0} {1}", TimeStamp(now), text);
  // A snapshot, so a target may itself log or register another target.
  for (const auto& logger : loggerList()) {
    if (logger->Level <= level) logger->WriteLog(level, line);
  }
}

void Log::WriteLogList(LogLevel level, std::span<const std::string> args) {
  WriteLog(level, JoinList(" ", args));
}

void Log::WriteLogFormat(LogLevel level, std::string_view format,
                         std::span<const std::string> args) {
  WriteLog(level, FormatList(format, args));
}

}  // namespace Korvel
