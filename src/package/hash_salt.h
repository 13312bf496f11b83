// Internal: the salt of the path hash. Kept out of PackageConfig so that nothing bound to
// scripts can read or change it. The tools set it from their --salt option. Main thread only.
#pragma once

#include <string>
#include <string_view>

namespace Korvel::Package::detail {

// The salt the reader hashes with: the build's salt unless SetHashSalt changed it.
const std::string& HashSalt();
void SetHashSalt(std::string salt);
// The salt this build was configured with (the KORVEL_HASH_SALT cache value).
const std::string& BuildHashSalt();

// HashPath with an explicit salt, for the package writer.
std::string HashPathWithSalt(std::string_view path, bool split, std::string_view salt);

}  // namespace Korvel::Package::detail
