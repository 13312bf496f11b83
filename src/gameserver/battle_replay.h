// Replays battles in child processes: `korvel battle` of the given program, run from an
// argument vector (never a shell), its JSON report read from standard output; a plan goes
// to the child in a private temporary file, removed afterwards. A battle uses
// the process-wide engine, so each replay needs a process of its own; a replay running longer
// than the time-out is killed. Thread-safe: replays may run on several threads at once.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace Korvel {
class ChildProcess;
}

namespace Korvel::GameServer {

struct ReplayOutcome {
  std::optional<nlohmann::ordered_json> report;  // set when the replay succeeded
  std::string error;                             // why it did not, in a few words
};

class BattleReplayer {
 public:
  BattleReplayer(std::filesystem::path program, std::filesystem::path content, std::chrono::milliseconds timeout);
  ~BattleReplayer();
  BattleReplayer(const BattleReplayer&) = delete;
  BattleReplayer& operator=(const BattleReplayer&) = delete;

  // Plays chapter `chapter` with `seed` and the plan's JSON text (none when empty), and
  // returns its report; blocks until the child ends.
  ReplayOutcome Replay(std::int32_t chapter, std::uint32_t seed, const std::string& plan);
  // Kills every running replay; replays asked for later fail at once.
  void Stop();

 private:
  ReplayOutcome Run(std::vector<std::string> arguments);

  std::filesystem::path program_;
  std::filesystem::path content_;
  std::chrono::milliseconds timeout_;
  std::mutex mutex_;
  std::set<ChildProcess*> running_;  // the replays running now, each removed before it ends
  bool stopped_ = false;
};

}  // namespace Korvel::GameServer
