// The manifest of a package set: the versions it belongs to, where updates are published,
// and the MD5 of every package file as stored on disk. Stored as one JSON object whose
// members are written and read by name in the order below; PackageHash keeps file order.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/ordered_map.h"

namespace Korvel::Package {

struct PackageManifest {
  std::string AppVersion;
  std::string Version;
  std::string UpdateUrl;
  // Package name -> MD5 of the enciphered package file, 32 lower-case hex digits. The
  // package set is exactly its keys.
  OrderedMap<std::string, std::string> PackageHash;

  // True when PackageHash lists `packageName` with exactly `md5` (compared as text).
  bool Matches(const std::string& packageName, const std::string& md5) const;

  // Reads a manifest from JSON text. Absent members stay empty; a member of the wrong type,
  // a package name that is not a plain file name, or text that is not one JSON object throws
  // PackageError naming what is wrong.
  static PackageManifest Parse(std::string_view json);
  // Reads the file; throws PackageError when it cannot be read or parsed.
  static PackageManifest Load(const std::filesystem::path& file);

  // The JSON text (indented, members in order, PackageHash in its own order).
  std::string ToJson() const;
  // Writes the file whole: a temporary file beside it, then a rename, so a reader never
  // sees half a manifest. Throws PackageError on failure.
  void Save(const std::filesystem::path& file) const;
};

// True when `name` may name a package file: non-empty, not "." or "..", and free of path
// separators, drive colons and control characters.
bool IsPlainPackageName(std::string_view name);

}  // namespace Korvel::Package
