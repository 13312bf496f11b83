// URL helpers shared by the code that fetches from servers. Pure and thread-safe.
#pragma once

#include <string>
#include <string_view>

namespace Korvel {

// True for an http:// or https:// URL (scheme in any letter case).
bool IsWebUrl(std::string_view text);

// `base` joined with `relative` by one "/": none is inserted when `base` already ends with one.
std::string JoinUrl(std::string_view base, std::string_view relative);

}  // namespace Korvel
