// Paths as the system's file access checks them. Pure and thread-safe.
#pragma once

#include <filesystem>

namespace Korvel {

// True when `path` is `directory` or lies under it, comparing element by element as given:
// both should be normal (canonical or weakly canonical) paths, so no ".." can lead out.
bool IsInside(const std::filesystem::path& path, const std::filesystem::path& directory);

}  // namespace Korvel
