// Fuzzes the manifest parser: any text either parses into a manifest that writes back and
// parses to the same JSON, or raises PackageError. Nothing else may escape.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "package/package_error.h"
#include "package/package_manifest.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using Korvel::Package::PackageError;
  using Korvel::Package::PackageManifest;
  PackageManifest manifest;
  try {
    manifest = PackageManifest::Parse({reinterpret_cast<const char*>(data), size});
  } catch (const PackageError&) {
    return 0;
  }
  const std::string json = manifest.ToJson();
  if (PackageManifest::Parse(json).ToJson() != json) std::abort();
  return 0;
}
