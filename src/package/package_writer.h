// Builds a package set from files given by logical path: each file goes, deflated, into the
// zip entry its salted hash names, inside the package its hash names; every package is
// enciphered with its own key and listed in the manifest with its MD5. The same files and
// salt always give the same bytes (sorted entries, fixed entry times). Used by `korvel pack`
// and by tests to build fixtures. Not thread-safe.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "package/package_manifest.h"

namespace Korvel::Package {

// One written package: its name, how many files it holds, their total size and the size of
// the package file.
struct PackageSummary {
  std::string Name;
  std::size_t FileCount = 0;
  std::uint64_t ContentBytes = 0;
  std::uint64_t PackageBytes = 0;
};

class PackageWriter {
 public:
  // Hashes with the salt the package reader currently uses.
  PackageWriter();
  explicit PackageWriter(std::string salt);

  // The largest file a package may hold: the reader refuses entries beyond the 32-bit
  // signed range.
  static constexpr std::uint64_t kMaxFileBytes = 2147483647;

  // Adds a file. Throws PackageError when the path is empty, names a file already added
  // (also under the other separator), or the file is larger than kMaxFileBytes.
  void Add(std::string_view logicalPath, std::span<const std::uint8_t> bytes);
  void Add(std::string_view logicalPath, std::string_view text);

  // Every package as it is stored on disk (enciphered), by package name.
  std::map<std::string, std::vector<std::uint8_t>> BuildPackages() const;

  // Writes `outDirectory`/Packages/<name> for every package, then
  // `outDirectory`/Packages.manifest listing them sorted by name, each file through a
  // temporary and a rename. Returns the manifest. Throws PackageError on failure.
  PackageManifest Write(const std::filesystem::path& outDirectory, const std::string& appVersion,
                        const std::string& version, const std::string& updateUrl) const;
  // What the last Write produced, by package name.
  const std::vector<PackageSummary>& Summaries() const { return summaries_; }

 private:
  struct Entry {
    std::string logicalPath;
    std::vector<std::uint8_t> bytes;
  };
  std::string salt_;
  // package name -> entry name -> file
  std::map<std::string, std::map<std::string, Entry>> packages_;
  mutable std::vector<PackageSummary> summaries_;
};

// Builds one plain (not enciphered) zip archive of deflated entries with fixed times, in the
// given order. Throws PackageError on failure.
std::vector<std::uint8_t> BuildZipArchive(
    const std::vector<std::pair<std::string, std::span<const std::uint8_t>>>& entries);

}  // namespace Korvel::Package
