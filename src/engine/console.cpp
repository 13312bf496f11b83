/*
 * Each entry goes to the sink and then into the history, both under the one mutex that also guards
 * reading, clearing and changing the sink. The state is a function-local static, so code that logs
 * during static initialization finds it built.
 */
#include "engine/console.h"

#include <cstdio>
#include <deque>
#include <mutex>

#include "base/text.h"

namespace Engine {
namespace {

struct ConsoleState {
  std::mutex mutex;
  std::deque<ConsoleEntry> history;
  Console::Sink sink;
};

ConsoleState& State() {
  static ConsoleState state;
  return state;
}

}  // namespace

void Console::Write(ConsoleEntryKind kind, std::string_view text) {
  ConsoleEntry entry{kind, std::string(text)};
  auto& state = State();
  std::lock_guard lock(state.mutex);
  // The sink reads the entry before it is moved into the history. If the sink throws, the entry is
  // not recorded.
  if (state.sink) state.sink(entry);
  // The oldest entry leaves before the new one is added, so the history never exceeds the limit.
  if (state.history.size() == kHistoryLimit) state.history.pop_front();
  state.history.push_back(std::move(entry));
}

void Console::WriteFormat(ConsoleEntryKind kind, std::string_view format,
                          std::span<const std::string> args) {
  Write(kind, Korvel::FormatList(format, args));
}

void Console::SetSink(Sink sink) {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.sink = std::move(sink);
}

Console::Sink Console::StandardErrorSink() {
  return [](const ConsoleEntry& entry) {
    if (entry.kind == ConsoleEntryKind::Log) {
      std::fprintf(stderr, "%s\n", entry.text.c_str());
    } else {
      std::fprintf(stderr, "[%s] %s\n", ToString(entry.kind), entry.text.c_str());
    }
  };
}

std::vector<ConsoleEntry> Console::Entries() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  // The copy is made under the lock, so the caller can read it while other threads write.
  return {state.history.begin(), state.history.end()};
}

void Console::ClearEntries() {
  auto& state = State();
  std::lock_guard lock(state.mutex);
  state.history.clear();
}

const char* ToString(ConsoleEntryKind kind) {
  switch (kind) {
    case ConsoleEntryKind::Log: return "log";
    case ConsoleEntryKind::Warning: return "warning";
    case ConsoleEntryKind::Error: return "error";
  }
  return "log";
}

}  // namespace Engine
