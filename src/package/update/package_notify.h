// PackageNotify: how the launch stages tell the launch screen what they are doing — the
// content version, tip texts (some of them errors) and the launch progress. Extraction moves
// the progress by 100 in all, the update by up to 100 more. Static; main thread only.
#pragma once

#include <string>

#include "base/event.h"

namespace Korvel::Package {

class PackageNotify {
 public:
  // The content version.
  static inline Event<const std::string&> OnVersionChanged;
  // A tip text, and whether it reports an error.
  static inline Event<const std::string&, bool> OnTipsChanged;
  // The new progress.
  static inline Event<float> OnProgressChanged;

  // Raise the events above.
  static void ChangeVersion(const std::string& version) { OnVersionChanged.Invoke(version); }
  static void ChangeTips(const std::string& tips, bool isError) { OnTipsChanged.Invoke(tips, isError); }

  static float Progress() { return progress_; }
  // Stores the progress, then raises OnProgressChanged with it.
  static void SetProgress(float progress) {
    progress_ = progress;
    OnProgressChanged.Invoke(progress);
  }
  // Progress + amount, stored and raised as SetProgress does.
  static void Advance(float amount) { SetProgress(progress_ + amount); }

 private:
  static inline float progress_ = 0;
};

}  // namespace Korvel::Package
