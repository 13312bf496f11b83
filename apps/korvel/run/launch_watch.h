// LaunchWatch: what korvel run sees of the launch from outside — the launcher's tracking lines
// with the wall-clock time each came at (a restart begins another launch), the progress of
// extraction and update (a bar on a terminal, plain lines otherwise), how many packages each
// extraction copied and each update downloaded, and the script errors written to the console. It listens as the console's sink
// (passing every entry on to standard error) and to PackageNotify's progress. Entries may come
// from any thread; the rest is main-thread only.
#pragma once

#include <chrono>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "engine/console.h"

namespace korvel_run {

struct LaunchStage {
  std::string name;
  double atSeconds = 0;  // since the run began
};

struct LaunchRecord {
  std::vector<LaunchStage> stages;
  // Packages the extraction copied: none when it found the data directory up to date.
  int extractedPackages = 0;
  bool extracted = false;
  // The content version the update started from (the extracted or kept package set's).
  std::string versionBefore;
  // Packages the update downloaded ("Download: <url>/Packages/<name> success" lines).
  int downloadedPackages = 0;
};

class LaunchWatch {
 public:
  // `progressOut` receives the progress: a bar redrawn in place when it is a terminal.
  static std::shared_ptr<LaunchWatch> Install(std::FILE* progressOut);

  // The launch scene was requested: the analytics start-up that runs before the launcher's
  // first tracking line begins now. (A restart's begins at its "GameAppRestart".)
  void LaunchSceneRequested();
  // Takes one console entry.
  void Note(const Engine::ConsoleEntry& entry);

  std::vector<LaunchRecord> Launches() const;
  // The first script error written: an error entry that carries a Lua traceback (the bridge
  // adds one to every Lua error that reaches the host), without a log line's time stamp. The
  // game's native code writes error entries of its own that do not stop it.
  std::optional<std::string> FirstScriptError() const;
  double Elapsed() const;
  // The progress bar, on a terminal: whether one is showing, and taking it off and putting it
  // back around a log line.
  bool BarShown() const;
  void ClearBar() const;
  void DrawBar() const;
  // Seconds from the start of the run to `time`.
  double SecondsAt(std::chrono::steady_clock::time_point time) const;

 private:
  explicit LaunchWatch(std::FILE* progressOut);
  void OnProgress(float progress);

  std::FILE* progressOut_;
  bool terminal_;
  const std::chrono::steady_clock::time_point begun_ = std::chrono::steady_clock::now();
  mutable std::mutex mutex_;
  std::vector<LaunchRecord> launches_;
  std::optional<std::string> firstError_;
  double launchRequestedAt_ = 0;
  bool inExtraction_ = false;
  int extractionSteps_ = 0;
  float extractionStart_ = 0;
  float firstExtractionStep_ = 0;
  float progressBase_ = 0;
  int shownPercent_ = -1;  // main thread only
  int barPercent_ = -1;     // the bar showing; -1 for none
};

}  // namespace korvel_run
