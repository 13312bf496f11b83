// The local wall-clock time that analytics records carry, as text, with a clock tests can
// set. Thread-safe to read; SetClock is for tests on the main thread.
#pragma once

#include <chrono>
#include <functional>
#include <string>

namespace Korvel::Analytics {

using WallClock = std::chrono::system_clock;

// Now by the current clock (the system clock unless SetClock chose another).
WallClock::time_point Now();
// Replaces the clock; an empty function restores the system clock.
void SetClock(std::function<WallClock::time_point()> clock);

// `time` in the local time zone as "yyyy-MM-dd HH:mm:ss", or with ".fff" milliseconds.
std::string LocalTimeText(WallClock::time_point time, bool milliseconds = false);

}  // namespace Korvel::Analytics
