/*
 * Defines the settings that come from build macros and computes the salted path hash. HashPath
 * passes the current salt to HashPathWithSalt, which can also be called directly with another one.
 */
#include "package/package_config.h"

#include <algorithm>

#include "base/hex.h"
#include "crypto/digest.h"
#include "package/hash.h"
#include "package/hash_salt.h"

#ifndef KORVEL_HASH_SALT
#error "KORVEL_HASH_SALT must be defined by the build"
#endif
#ifndef KORVEL_API_URL
#error "KORVEL_API_URL must be defined by the build"
#endif
#ifndef KORVEL_UPDATE_BASE_URL
#error "KORVEL_UPDATE_BASE_URL must be defined by the build"
#endif
#ifndef KORVEL_APP_VERSION
#error "KORVEL_APP_VERSION (the build's version) must be defined by the build"
#endif

namespace Korvel::Package {
namespace {

constexpr const char* kBuildAppVersion = KORVEL_APP_VERSION;

// A function-local static is built on first use, so the salt is ready even for a call made during
// another file's static initialisation.
std::string& CurrentSalt() {
  static std::string salt = detail::BuildHashSalt();
  return salt;
}

}  // namespace

std::string PackageConfig::ApiUrl = KORVEL_API_URL;
// Both hold the build's version from start-up on; ApplyBuildVersion puts them back.
std::string PackageConfig::AppVersion = kBuildAppVersion;
// Plain concatenation: a separator before the version has to be part of the base URL macro.
std::string PackageConfig::UpdateUrl = std::string(KORVEL_UPDATE_BASE_URL) + kBuildAppVersion;

std::string PackageConfig::BuildAppVersion() { return kBuildAppVersion; }

void PackageConfig::ApplyBuildVersion() {
  // Set first, since the next line reads it.
  AppVersion = kBuildAppVersion;
  UpdateUrl = std::string(KORVEL_UPDATE_BASE_URL) + AppVersion;
}

std::string PackageConfig::HashPath(std::string_view path, bool split) {
  return detail::HashPathWithSalt(path, split, detail::HashSalt());
}

std::string PackageConfig::FileHash(const std::string& fileName) {
  return Hash::FileMD5(fileName);
}

namespace detail {

const std::string& HashSalt() { return CurrentSalt(); }
void SetHashSalt(std::string salt) { CurrentSalt() = std::move(salt); }

const std::string& BuildHashSalt() {
  static const std::string salt = KORVEL_HASH_SALT;
  return salt;
}

std::string HashPathWithSalt(std::string_view path, bool split, std::string_view salt) {
  if (salt.empty()) return std::string(path);
  std::string salted(path);
  // Done before the salt is appended, so a backslash in the salt itself stays as it is.
  std::replace(salted.begin(), salted.end(), '\\', '/');
  salted += salt;
  const auto digest = Crypto::ComputeDigest(
      Crypto::DigestAlgorithm::SHA1,
      {reinterpret_cast<const std::uint8_t*>(salted.data()), salted.size()});
  std::string hex = ToHex(digest);
  if (split) {
    // The later position goes first so that it does not shift the other: "abcdef" becomes
    // "abc/def", then "a/bc/def".
    hex.insert(3, 1, '/');
    hex.insert(1, 1, '/');
  }
  return hex;
}

}  // namespace detail
}  // namespace Korvel::Package
