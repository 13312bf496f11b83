/*
 * Turns console entries and progress values into a record of each launch, and draws the progress
 * without garbling the log. Install hooks one watch into both sources: entries reach Note, which
 * matches stage lines and fills the newest record, and progress values reach OnProgress, which
 * draws. The two meet in the extraction fields: a stage line opens the count, OnProgress adds the
 * steps, and the next stage line closes it. The mutex is not recursive, so the bar functions,
 * which lock for themselves, must be called without it held.
 */
#include "run/launch_watch.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "engine/owned_call.h"
#include "package/package_loader.h"
#include "package/update/package_notify.h"

namespace korvel_run {
namespace {

// The launcher's tracking lines (core/launch/game_launcher.h), in the order a launch writes them.
constexpr std::array<std::string_view, 15> kStages = {
    "LoadMainSceneStart", "SetupLocalization", "CheckAppVersion",     "ExtractPackage",
    "UpdatePackage",      "UpdatePackageSucc", "UpdatePackageFail",   "LocalizationReload",
    "CreateLuaLoader",    "LoadMainSceneSucc", "LoadMainSceneFail",   "Bootstrap",
    "UnloadLaunchSceneStart", "UnloadLaunchSceneFinish", "GameAppRestart"};

// Log lines begin with "YYYY-MM-DD HH:MM:SS.mmm ".
constexpr std::size_t kTimeStampLength = 24;

std::string_view WithoutTimeStamp(const std::string& line) {
  // The length test comes first and keeps the three index reads in range. The result views `line`,
  // so it must not outlive it.
  const bool stamped = line.size() > kTimeStampLength && line[4] == '-' && line[10] == ' ' && line[23] == ' ';
  return stamped ? std::string_view(line).substr(kTimeStampLength) : std::string_view(line);
}

// Extraction moves the progress by 100 and the update by up to 100 more.
constexpr float kProgressTotal = 200;
constexpr int kBarWidth = 30;

}  // namespace

LaunchWatch::LaunchWatch(std::FILE* progressOut)
    : progressOut_(progressOut), terminal_(isatty(fileno(progressOut)) == 1) {}

std::shared_ptr<LaunchWatch> LaunchWatch::Install(std::FILE* progressOut) {
  std::shared_ptr<LaunchWatch> watch(new LaunchWatch(progressOut));
  // The sink owns the watch through its shared pointer, so the watch lives at least as long as the
  // sink does.
  Engine::Console::SetSink([watch, print = Engine::Console::StandardErrorSink()](const Engine::ConsoleEntry& entry) {
    // A log line takes the bar's place, and the bar comes back under it.
    const bool bar = watch->BarShown();
    if (bar) watch->ClearBar();
    print(entry);
    if (bar) watch->DrawBar();
    watch->Note(entry);
  });
  // Given only a weak pointer, so this subscription does not keep the watch alive.
  Korvel::Package::PackageNotify::OnProgressChanged.Add(
      Engine::OwnedCall(std::weak_ptr<LaunchWatch>(watch), &LaunchWatch::OnProgress));
  return watch;
}

void LaunchWatch::Note(const Engine::ConsoleEntry& entry) {
  const std::string_view text = WithoutTimeStamp(entry.text);
  std::lock_guard lock(mutex_);
  if (entry.kind == Engine::ConsoleEntryKind::Error && !firstError_ &&
      text.find("stack traceback:") != std::string_view::npos) {
    // `text` views the entry, which may be gone after this call, so the error is kept as a copy.
    firstError_ = std::string(text);
  }
  if (text.starts_with("Download: ") && text.ends_with(" success") && text.find("/Packages/") != std::string_view::npos) {
    if (!launches_.empty()) launches_.back().downloadedPackages += 1;
    return;
  }
  if (std::find(kStages.begin(), kStages.end(), text) == kStages.end()) return;
  const double now = Elapsed();
  if (text == "LoadMainSceneStart") {
    launches_.emplace_back();
    // No console line marks this stage; its time was noted earlier, by LaunchSceneRequested or at
    // the previous launch's "GameAppRestart".
    launches_.back().stages.push_back({"AnalyticsStartup", launchRequestedAt_});
    // A later launch measures from here: if progress already stands at 200, its bar still starts
    // at 0%.
    progressBase_ = Korvel::Package::PackageNotify::Progress();
  }
  // The restart line itself still goes to the old launch's record; the new record begins at the
  // next "LoadMainSceneStart".
  if (text == "GameAppRestart") launchRequestedAt_ = now;
  if (launches_.empty()) return;
  LaunchRecord& launch = launches_.back();
  launch.stages.push_back({std::string(text), now});
  if (text == "UpdatePackage") {
    if (const auto& manifest = Korvel::Package::PackageLoader::PackageManifest()) launch.versionBefore = manifest->Version;
  }
  if (text == "ExtractPackage") {
    inExtraction_ = true;
    // Whatever stage line comes next ends the count.
    extractionSteps_ = 0;
    extractionStart_ = Korvel::Package::PackageNotify::Progress();
  } else if (inExtraction_) {
    inExtraction_ = false;
    // 20 at the start, then one step per package copied; a single step of 100 when the data
    // directory was up to date.
    launch.extracted = extractionSteps_ > 0 && firstExtractionStep_ < 100;
    // The opening step copies nothing: steps of 20 and then three more make 4 steps and 3
    // packages.
    launch.extractedPackages = launch.extracted ? extractionSteps_ - 1 : 0;
  }
}

void LaunchWatch::LaunchSceneRequested() {
  std::lock_guard lock(mutex_);
  launchRequestedAt_ = Elapsed();
}

void LaunchWatch::OnProgress(float progress) {
  float base = 0;
  {
    std::lock_guard lock(mutex_);
    // The counter moves only during extraction, and the size of its first step tells a real
    // extraction from an up-to-date directory.
    if (inExtraction_ && extractionSteps_++ == 0) firstExtractionStep_ = progress - extractionStart_;
    base = progressBase_;
  }
  // With a base of 200, a progress of 300 gives 100 / 200, so 50%.
  const int percent = std::clamp(static_cast<int>(std::lround((progress - base) / kProgressTotal * 100)), 0, 100);
  if (terminal_) {
    {
      std::lock_guard lock(mutex_);
      barPercent_ = percent;
    }
    DrawBar();
    // A full bar is left on its own line and marked as gone, so later log lines no longer clear
    // and redraw it.
    if (percent == 100) {
      std::fputc('\n', progressOut_);
      std::lock_guard lock(mutex_);
      barPercent_ = -1;
    }
  } else if (percent != shownPercent_) {
    std::fprintf(progressOut_, "run: progress %d%%\n", percent);
  }
  std::fflush(progressOut_);
  shownPercent_ = percent;
}

bool LaunchWatch::BarShown() const {
  std::lock_guard lock(mutex_);
  return barPercent_ >= 0;
}

// Returns to the start of the line and erases to its end.
void LaunchWatch::ClearBar() const {
  std::fputs("\r\033[K", progressOut_);
}

void LaunchWatch::DrawBar() const {
  int percent = 0;
  {
    std::lock_guard lock(mutex_);
    percent = barPercent_;
  }
  if (percent < 0) return;
  // Whole-number division rounds down: 50% fills 15 of 30 cells and 99% fills 29, so only 100%
  // looks full.
  const int filled = percent * kBarWidth / 100;
  std::fprintf(progressOut_, "\r[%s%s] %3d%%", std::string(filled, '#').c_str(),
               std::string(kBarWidth - filled, '.').c_str(), percent);
  std::fflush(progressOut_);
}

std::vector<LaunchRecord> LaunchWatch::Launches() const {
  std::lock_guard lock(mutex_);
  return launches_;
}

std::optional<std::string> LaunchWatch::FirstScriptError() const {
  std::lock_guard lock(mutex_);
  return firstError_;
}

// Note calls this with the mutex held, so it must not lock; it reads only the constant start time.
double LaunchWatch::Elapsed() const { return SecondsAt(std::chrono::steady_clock::now()); }

double LaunchWatch::SecondsAt(std::chrono::steady_clock::time_point time) const {
  return std::chrono::duration<double>(time - begun_).count();
}

}  // namespace korvel_run
