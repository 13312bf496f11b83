// The table log: an ordered list of targets, each handed the level and text of every line
// written to it. Lookups that miss write their message here. Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace table {

enum class TableLogLevel : std::int32_t { Debug = 0, Info = 1, Warning = 2, Error = 3 };

class TableLog {
 public:
  using Target = std::function<void(TableLogLevel level, const std::string& text)>;

  void AddTarget(Target target) { targets_.push_back(std::move(target)); }
  std::size_t TargetCount() const { return targets_.size(); }

  // Hands the line to every target in the order they were added.
  void Write(TableLogLevel level, const std::string& text) const {
    for (const auto& target : targets_) target(level, text);
  }

  // The target a loaded table set writes through: "Table [Error] <text>" and the like, on
  // the engine console; Debug, Info and Warning as plain entries, Error as an error entry,
  // any other level dropped.
  static Target EngineTarget();
  // "[Debug] ", "[Info] ", "[Warn] ", "[Error] ", or "[Unknown] " for any other level.
  static std::string_view LevelPrefix(TableLogLevel level);

 private:
  std::vector<Target> targets_;
};

}  // namespace table
