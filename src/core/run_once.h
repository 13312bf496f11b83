// RunOnce: a one-line guard for work that must happen once per flag. Main thread only.
#pragma once

#include <functional>

namespace Korvel {

class RunOnce {
 public:
  // When `onceFlag` is false: calls `callback` (when given), then sets the flag. When it is
  // already true: nothing. A callback that throws leaves the flag unset.
  static void Invoke(bool& onceFlag, const std::function<void()>& callback = {}) {
    if (onceFlag) return;
    if (callback) callback();
    onceFlag = true;
  }
};

}  // namespace Korvel
