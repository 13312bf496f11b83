// Reads files by logical path (for example "Data/Config.bin"; "/" or "\" as separators) from
// the enciphered zip packages under the package root. A package is verified against the
// current manifest, read, deciphered and opened the first time it is needed, then served from
// memory until Reset. Main thread only: the cache takes no lock.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "package/package_manifest.h"
#include "package/text_encoding.h"
#include "package/zip_archive.h"

namespace Korvel::Package {

class PackageLoader {
 public:
  using Manifest = Korvel::Package::PackageManifest;

  // The entry's whole content. None, without raising or logging, when the package file or
  // the entry is absent or the entry is a directory; none, with the log line
  // "package verify failed: <name>" at Error level, when the package fails verification.
  // Throws PackageError when the package is not a readable zip archive or the entry's data
  // is damaged (nothing is cached then).
  static std::optional<std::vector<std::uint8_t>> ReadAllBytes(const std::string& path);
  // The same from the packages in `packageRoot`, leaving the process-wide reader (its
  // directory, cache and manifest) alone: for a server reading other content than the game.
  // Nothing is cached and no manifest is checked. Thread-safe.
  static std::optional<std::vector<std::uint8_t>> ReadAllBytesFrom(const std::filesystem::path& packageRoot,
                                                                   const std::string& path);
  // ReadAllBytes decoded as UTF-8; a leading byte-order mark stays in the text.
  static std::optional<std::string> ReadAllText(const std::string& path);
  static std::optional<std::string> ReadAllText(const std::string& path, TextEncoding encoding);
  // The content as lines (UTF-8 unless a byte-order mark names another encoding; the mark is
  // not part of the first line), split at "\n", "\r" and "\r\n".
  static std::optional<std::vector<std::string>> ReadAllLines(const std::string& path);

  // The name of the package that holds `path`.
  static std::string ResolvePackage(const std::string& path);
  // The opened package for the hex digit `name` (the first character of a split path hash):
  // from the cache, or verified and opened from disk; none when absent or not verified.
  static std::shared_ptr<ZipArchive> FindZipFile(const std::string& name);
  // Closes every cached package; the next read reopens (and verifies) from disk.
  static void Reset();

  // The manifest packages are verified against when first opened; none: no check.
  static const std::optional<Manifest>& PackageManifest();
  static void SetPackageManifest(std::optional<Manifest> manifest);

  // The directory packages are read from. On first use: the data directory + "Packages"
  // when PackageConfig::EnablePackageMode, else the built-in directory + "Packages".
  static const std::filesystem::path& PackageRoot();
  // Points the reader at another package directory (tools and tests); empties the cache.
  static void SetPackageRoot(std::filesystem::path root);
};

}  // namespace Korvel::Package
