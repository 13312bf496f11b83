/*
 * Turns a log level into a bracketed prefix and builds the target that puts table log lines on the
 * engine console, errors through a separate call.
 */
#include "table/table_log.h"

#include "engine/console.h"

namespace table {

std::string_view TableLog::LevelPrefix(TableLogLevel level) {
  switch (level) {
    case TableLogLevel::Debug: return "[Debug] ";
    case TableLogLevel::Info: return "[Info] ";
    case TableLogLevel::Warning: return "[Warn] ";
    case TableLogLevel::Error: return "[Error] ";
  }
  return "[Unknown] ";
}

TableLog::Target TableLog::EngineTarget() {
  return [](TableLogLevel level, const std::string& text) {
    auto value = static_cast<std::int32_t>(level);
    // Levels outside 0 to 3 stop here, so the "[Unknown] " prefix never reaches the console.
    if (value < 0 || value > static_cast<std::int32_t>(TableLogLevel::Error)) return;
    std::string line = "Table ";
    line += LevelPrefix(level);
    line += text;
    if (level == TableLogLevel::Error) {
      Engine::Console::Error(line);
    } else {
      Engine::Console::Log(line);
    }
  };
}

}  // namespace table
