// The summary korvel run prints once the game has quit: each launch's stages with their times,
// the content version before and after (and what the update downloaded), the battle's chapter,
// seed, result, logic frames, game seconds, totals and digest, the speed of the battle part,
// and the game server's verdict. Built from what the launch watch saw and what the scripts
// reported (RunHost), as JSON, and as text for a reader.
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "run/launch_watch.h"

namespace korvel_run {

struct SummaryInput {
  std::vector<LaunchRecord> launches;
  // The scripts' marks (RunHost::Mark), in seconds since the run began, in the order made.
  std::vector<LaunchStage> marks;
  std::string versionBefore;
  std::string versionAfter;
  double wallSeconds = 0;
};

// The summary as JSON; the scripts' reports are read from RunHost.
nlohmann::ordered_json BuildSummary(const SummaryInput& input);
// The same for a reader: a few aligned lines.
std::string SummaryText(const nlohmann::ordered_json& summary);

}  // namespace korvel_run
