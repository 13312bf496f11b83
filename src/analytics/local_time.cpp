/*
 * Reads a replaceable clock and turns time points into local text.
 */
#include "analytics/local_time.h"

#include <cstdio>
#include <ctime>

namespace Korvel::Analytics {
namespace {

std::function<WallClock::time_point()>& Clock() {
  // Built on first use, so it exists even when called during static initialization.
  static std::function<WallClock::time_point()> clock;
  return clock;
}

}  // namespace

WallClock::time_point Now() { return Clock() ? Clock()() : WallClock::now(); }

void SetClock(std::function<WallClock::time_point()> clock) { Clock() = std::move(clock); }

std::string LocalTimeText(WallClock::time_point time, bool milliseconds) {
  const auto sinceEpoch = time.time_since_epoch();
  // Rounds down rather than toward zero, so the fraction is never negative: -0.25 s becomes second
  // -1 and ".750".
  const auto seconds = std::chrono::floor<std::chrono::seconds>(sinceEpoch);
  const std::time_t whole = static_cast<std::time_t>(seconds.count());
  std::tm local{};
  localtime_r(&whole, &local);
  char text[40];
  // tm_year counts from 1900 and tm_mon from 0, hence the two additions.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  std::string result = text;
  if (milliseconds) {
    const auto fraction = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch - seconds).count();
    std::snprintf(text, sizeof text, ".%03d", static_cast<int>(fraction));
    result += text;
  }
  return result;
}

}  // namespace Korvel::Analytics
