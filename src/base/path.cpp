/*
 * Matches whole path elements, so "/a/bc" is not inside "/a/b", though the text begins alike.
 */
#include "base/path.h"

#include <algorithm>

namespace Korvel {

bool IsInside(const std::filesystem::path& path, const std::filesystem::path& directory) {
  const auto [end, ignored] = std::mismatch(directory.begin(), directory.end(), path.begin(), path.end());
  return end == directory.end();
}

}  // namespace Korvel
