// A zip archive opened over bytes held in memory (a deciphered package). Reads stored and
// deflated entries without a password. Not thread-safe; the package reader uses it on the
// main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct zip;

namespace Korvel::Package {

class ZipArchive {
 public:
  // Takes ownership of `bytes` (a whole archive) and opens it. `name` is used in messages.
  // Throws PackageError when the bytes are not a readable zip archive.
  static std::shared_ptr<ZipArchive> Open(std::vector<std::uint8_t> bytes, std::string name);

  ZipArchive(const ZipArchive&) = delete;
  ZipArchive& operator=(const ZipArchive&) = delete;
  ~ZipArchive();

  // The entry's whole content; none when there is no such entry (names are matched without
  // regard to letter case) or the entry is a directory. Throws PackageError when the entry
  // is larger than 2^31-1 bytes or its data is damaged (bad stream, CRC mismatch, short).
  std::optional<std::vector<std::uint8_t>> Read(std::string_view entryName) const;

  // Entry names in archive order.
  std::vector<std::string> EntryNames() const;
  const std::string& Name() const { return name_; }
  // Size of the deciphered archive kept in memory.
  std::size_t SizeInMemory() const { return bytes_.size(); }

 private:
  ZipArchive(std::vector<std::uint8_t> bytes, std::string name);

  std::vector<std::uint8_t> bytes_;
  std::string name_;
  struct zip* archive_ = nullptr;
};

}  // namespace Korvel::Package
