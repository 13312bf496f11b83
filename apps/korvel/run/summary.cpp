/*
 * Turns a finished run's stage times, marks and script reports into one JSON object, and that
 * object into text. BuildSummary takes the times from its input and the reports from RunHost's
 * static maps, so it must run after the scripts have reported. SummaryText works from the JSON
 * alone: it counts on the keys BuildSummary writes unconditionally and tests for the player,
 * battle and verdict parts, which are there only when reported.
 */
#include "run/summary.h"

#include <cstdio>
#include <sstream>

#include "run/run_host.h"

namespace korvel_run {
namespace {

using Json = nlohmann::ordered_json;

// Seconds as milliseconds with one decimal, for the summary.
double Milliseconds(double seconds) { return static_cast<double>(static_cast<long long>(seconds * 10000 + 0.5)) / 10; }

// Each stage with its time: until the next one, the last until `end`.
Json StagesJson(const std::vector<LaunchStage>& list, double end) {
  // Starts as an array so that an empty list gives [] and not null.
  Json stages = Json::array();
  for (std::size_t i = 0; i < list.size(); ++i) {
    // Stages at 0.5 s and 0.8 s with `end` at 1.0 s come out as 300 ms and 200 ms. The list must
    // be in time order, or a duration turns negative.
    const double next = i + 1 < list.size() ? list[i + 1].atSeconds : end;
    stages.push_back({{"stage", list[i].name},
                      {"atMs", Milliseconds(list[i].atSeconds)},
                      {"ms", Milliseconds(next - list[i].atSeconds)}});
  }
  return stages;
}

Json LaunchJson(const LaunchRecord& launch, double end) {
  // Each inner pair begins with a string, so the JSON library builds an object from this list, not
  // an array.
  return {{"stages", StagesJson(launch.stages, end)},
          {"extracted", launch.extracted},
          {"extractedPackages", launch.extractedPackages},
          {"downloadedPackages", launch.downloadedPackages}};
}

// The battle part: the report's own fields, and how fast it ran.
Json BattleJson(const Json& report) {
  // A field the report lacks gets the default given here, so SummaryText can read these keys
  // untested. The nested objects are checked first because operator[] on a const object needs the
  // key to exist.
  Json battle = {{"chapter", report.value("chapter", 0)},
                 {"seed", report.value("seed", 0)},
                 {"result", report.value("result", "")},
                 {"logicFrames", report.value("logicFrames", 0)},
                 {"gameSeconds", report.value("gameSeconds", 0.0)},
                 {"CrystalBlood", report.contains("crystal") ? report["crystal"].value("CrystalBlood", 0) : 0},
                 {"KillGoldTotal", report.contains("totals") ? report["totals"].value("KillGoldTotal", 0.0) : 0.0},
                 {"digest", report.value("digest", "")}};
  // Speed is game seconds per wall second: 300 s of game time in 0.2 s gives 1500. Without both
  // marks, or with no time between them, both keys stay out, which also avoids a division by zero.
  if (const auto wall = RunHost::Between("battleStarted", "battleFinished"); wall && *wall > 0) {
    battle["wallSeconds"] = *wall;
    battle["speed"] = battle["gameSeconds"].get<double>() / *wall;
  }
  return battle;
}

std::string Fixed(double value, int places) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", places, value);
  return text;
}

// "1 package", "10 packages".
std::string Count(int count, const char* noun) {
  return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

std::string StageLine(const Json& stage) {
  // The name is padded to 24 columns and the duration right-aligned in 9, so the lines form
  // columns; a longer name shifts its own line.
  char line[128];
  std::snprintf(line, sizeof line, "  %-24s %9.1f ms  (at %.1f ms)\n", stage["stage"].get<std::string>().c_str(),
                stage["ms"].get<double>(), stage["atMs"].get<double>());
  return line;
}

}  // namespace

Json BuildSummary(const SummaryInput& input) {
  Json summary = Json::object();
  Json launches = Json::array();
  // A launch's last stage lasts until the next launch, or until the game's first mark after it.
  for (std::size_t i = 0; i < input.launches.size(); ++i) {
    // The end of the run is the fallback, kept when this is the last launch or the next one has no
    // stages.
    double end = input.wallSeconds;
    if (i + 1 < input.launches.size() && !input.launches[i + 1].stages.empty()) {
      end = input.launches[i + 1].stages.front().atSeconds;
    }
    // The 0 for a launch without stages has no effect on the output, as StagesJson doesn't use
    // `end` for an empty list.
    const double last = input.launches[i].stages.empty() ? 0 : input.launches[i].stages.back().atSeconds;
    // With the last stage at 2.0 s, the next launch at 5.0 s and marks at 1.0 s and 3.0 s, the
    // first mark is skipped as too early and the second sets the end to 3.0 s. Marks are in the
    // order made, so the first match is the earliest.
    for (const LaunchStage& mark : input.marks) {
      if (mark.atSeconds >= last && mark.atSeconds < end) {
        end = mark.atSeconds;
        break;
      }
    }
    launches.push_back(LaunchJson(input.launches[i], end));
  }
  summary["launches"] = std::move(launches);
  summary["game"] = StagesJson(input.marks, input.wallSeconds);
  int downloaded = 0;
  for (const LaunchRecord& launch : input.launches) downloaded += launch.downloadedPackages;
  summary["content"] = {{"before", input.versionBefore},
                        {"after", input.versionAfter},
                        {"downloadedPackages", downloaded}};
  const auto& reports = RunHost::Reports();
  if (const std::string* player = reports.Find("player")) summary["player"] = *player;
  if (const std::string* report = reports.Find("battle")) {
    summary["battle"] = BattleJson(Json::parse(*report, nullptr, false));
    if (const std::string* frames = reports.Find("renderedFrames")) {
      // Reports are text, so the count is converted to be a number in the JSON; stoll throws if
      // the text doesn't start with one.
      summary["battle"]["renderedFrames"] = std::stoll(*frames);
    }
  }
  Json verdict = Json::object();
  for (const char* name : {"verdict", "reason", "serverDigest"}) {
    if (const std::string* value = reports.Find(name)) verdict[name] = *value;
  }
  // An empty object is left out, so the key's absence tells SummaryText to print no server line.
  if (!verdict.empty()) summary["verdict"] = std::move(verdict);
  summary["wallSeconds"] = input.wallSeconds;
  return summary;
}

std::string SummaryText(const Json& summary) {
  std::ostringstream out;
  const Json& launches = summary["launches"];
  for (std::size_t i = 0; i < launches.size(); ++i) {
    const Json& launch = launches[i];
    out << "launch " << i + 1 << ":";
    if (launch["extracted"].get<bool>()) out << " extracted " << Count(launch["extractedPackages"].get<int>(), "package");
    else out << " no extraction (the data directory is up to date)";
    out << "\n";
    for (const Json& stage : launch["stages"]) out << StageLine(stage);
  }
  out << "game:\n";
  for (const Json& stage : summary["game"]) out << StageLine(stage);
  const Json& content = summary["content"];
  out << "content: " << content["before"].get<std::string>() << " -> " << content["after"].get<std::string>();
  const int downloaded = content["downloadedPackages"].get<int>();
  out << (downloaded > 0 ? ", downloaded " + Count(downloaded, "package") : ", nothing downloaded") << "\n";
  if (summary.contains("player")) out << "player: " << summary["player"].get<std::string>() << "\n";
  if (summary.contains("battle")) {
    const Json& battle = summary["battle"];
    // Numbers are streamed as JSON values, but strings go through get, since a streamed JSON
    // string would keep its quotes.
    out << "battle: chapter " << battle["chapter"] << ", seed " << battle["seed"] << ": "
        << battle["result"].get<std::string>() << " after " << battle["logicFrames"] << " logic frames ("
        << Fixed(battle["gameSeconds"].get<double>(), 2) << " s of game time)\n";
    out << "  CrystalBlood " << battle["CrystalBlood"] << ", KillGoldTotal " << battle["KillGoldTotal"] << "\n";
    out << "  digest " << battle["digest"].get<std::string>() << "\n";
    if (battle.contains("speed")) {
      out << "  speed " << Fixed(battle["speed"].get<double>(), 0) << "x real time ("
          << Fixed(battle["wallSeconds"].get<double>() * 1000, 1) << " ms of wall time)\n";
    }
  }
  if (summary.contains("verdict")) {
    const Json& verdict = summary["verdict"];
    out << "server: " << verdict.value("verdict", "");
    // A missing reason reads as "" here, so the operator[] that follows runs only when the key
    // exists.
    if (!verdict.value("reason", "").empty()) out << " (" << verdict["reason"].get<std::string>() << ")";
    out << "\n";
  }
  out << "total: " << Fixed(summary["wallSeconds"].get<double>() * 1000, 1) << " ms\n";
  return out.str();
}

}  // namespace korvel_run
