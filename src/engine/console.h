// The engine's log console: plain, warning and error entries. Entries are kept in a bounded
// history that tests read, and handed to an optional sink (the CLI prints them to standard
// error). Safe from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace Engine {

enum class ConsoleEntryKind { Log, Warning, Error };

struct ConsoleEntry {
  ConsoleEntryKind kind;
  std::string text;
};

class Console {
 public:
  using Sink = std::function<void(const ConsoleEntry&)>;

  static void Log(std::string_view text) { Write(ConsoleEntryKind::Log, text); }
  static void Warning(std::string_view text) { Write(ConsoleEntryKind::Warning, text); }
  static void Error(std::string_view text) { Write(ConsoleEntryKind::Error, text); }
  static void Write(ConsoleEntryKind kind, std::string_view text);
  // Writes `format` with its "{n}" placeholders filled from `args`.
  static void WriteFormat(ConsoleEntryKind kind, std::string_view format,
                          std::span<const std::string> args);

  // Replaces the sink; an empty function removes it. The sink runs under the console's
  // lock, so it must not write to the console itself.
  static void SetSink(Sink sink);
  // A sink that prints each entry to standard error, prefixed by its kind for non-plain ones.
  static Sink StandardErrorSink();

  static std::vector<ConsoleEntry> Entries();
  static void ClearEntries();
  // How many entries the history keeps; older ones are dropped first.
  static constexpr std::size_t kHistoryLimit = 10000;
};

const char* ToString(ConsoleEntryKind kind);

}  // namespace Engine
