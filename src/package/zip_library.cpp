/*
 * Opens libzip at run time and fills a table of its function pointers, which callers share through
 * one static.
 */
#include "package/zip_library.h"

#include <stdexcept>

#include "base/shared_library.h"
#include "package/package_error.h"

namespace Korvel::Package::detail {
namespace {

// Holds the library beside the pointers into it, since they are valid only while it stays loaded.
struct LoadedZipLibrary {
  SharedLibrary library;
  ZipLibrary functions;
};

LoadedZipLibrary Load() {
  try {
    LoadedZipLibrary loaded{SharedLibrary("libzip.so.4"), {}};
// For error_init this looks up "zip_error_init" with the type zip.h declares.
#define KORVEL_ZIP_LOAD(name) \
  loaded.functions.name = loaded.library.Function<decltype(loaded.functions.name)>("zip_" #name);
    KORVEL_ZIP_FUNCTIONS(KORVEL_ZIP_LOAD)
#undef KORVEL_ZIP_LOAD
    return loaded;
  } catch (const std::runtime_error& error) {
    throw PackageError(std::string("content packages need libzip: ") + error.what());
  }
}

}  // namespace

const ZipLibrary& Zip() {
  // A throwing initialisation leaves the static unset, so the next call tries again.
  static const LoadedZipLibrary loaded = Load();
  return loaded.functions;
}

}  // namespace Korvel::Package::detail
