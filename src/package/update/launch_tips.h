// Internal: the locale texts the launch stages publish as tips through PackageNotify. A key
// without placeholders that the locale table lacks gives an empty tip; a key with them gives
// "[key]" and an Error line (Localization::Get), so a missing text never stops the work.
// Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "locale/localization.h"
#include "package/update/package_notify.h"

namespace Korvel::Package::detail {

inline void PublishTip(std::string_view key, bool isError) {
  std::string text;
  Locale::Localization::TryGet(key, text);
  PackageNotify::ChangeTips(text, isError);
}

template <typename... Args>
void PublishTip(std::string_view key, bool isError, const Args&... args) {
  PackageNotify::ChangeTips(Locale::Localization::Get(key, args...), isError);
}

}  // namespace Korvel::Package::detail
