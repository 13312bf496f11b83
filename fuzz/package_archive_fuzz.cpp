// Fuzzes the package opener on plain archive bytes (the cipher is a bijection, so skipping
// it loses nothing): open, then read every entry. Damage must surface as PackageError.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "package/package_error.h"
#include "package/zip_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace Korvel::Package;
  try {
    auto archive = ZipArchive::Open(std::vector<std::uint8_t>(data, data + size), "fuzz");
    for (const auto& name : archive->EntryNames()) {
      try {
        archive->Read(name);
      } catch (const PackageError&) {
      }
    }
    archive->Read("no/such-entry");
  } catch (const PackageError&) {
  }
  return 0;
}
