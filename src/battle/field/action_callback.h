// The callbacks of timed actions: a call without arguments and without result, and the
// one-argument form declared beside it for scripts and later units.
#pragma once

#include <functional>

using ActionCallback = std::function<void()>;

template <typename T>
using ActionCallbackWith = std::function<void(T)>;
