/*
 * Tests URLs by their scheme prefix and joins parts as plain text, without parsing or escaping.
 */
#include "base/url.h"

#include <algorithm>
#include <cctype>

namespace Korvel {
namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) {
           // The casts matter because std::tolower is undefined for negative values other than
           // EOF.
           return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
         });
}

}  // namespace

bool IsWebUrl(std::string_view text) {
  return StartsWithNoCase(text, "http://") || StartsWithNoCase(text, "https://");
}

std::string JoinUrl(std::string_view base, std::string_view relative) {
  std::string joined(base);
  // An empty base gains a slash too: "" and "a" give "/a".
  if (joined.empty() || joined.back() != '/') joined.push_back('/');
  joined += relative;
  return joined;
}

}  // namespace Korvel
