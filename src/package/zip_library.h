// libzip's functions as the package reader and writer call them. libzip (with the libraries
// it brings) is opened the first time a package is read or built, not at start-up, so a
// command that touches no package never loads it. Thread-safe.
#pragma once

#include <zip.h>

namespace Korvel::Package::detail {

#define KORVEL_ZIP_FUNCTIONS(X)                                                                \
  X(error_init) X(error_fini) X(error_strerror) X(strerror) X(file_strerror)                  \
  X(source_buffer_create) X(source_buffer) X(source_keep) X(source_free) X(source_open)        \
  X(source_read) X(source_close) X(source_error) X(open_from_source) X(close) X(discard)      \
  X(name_locate) X(stat_init) X(stat_index) X(get_num_entries) X(get_name) X(fopen_index)     \
  X(fread) X(fclose) X(file_add) X(set_file_compression) X(file_set_dostime)                  \
  X(file_set_external_attributes)

// One member per function, named without its zip_ prefix: Zip().open_from_source(...).
struct ZipLibrary {
#define KORVEL_ZIP_FIELD(name) decltype(&::zip_##name) name;
  KORVEL_ZIP_FUNCTIONS(KORVEL_ZIP_FIELD)
#undef KORVEL_ZIP_FIELD
};

// The functions of libzip.so.4, loaded on the first call. Throws PackageError ("content
// packages need libzip: libzip.so.4 could not be loaded: …") when libzip is not installed;
// a later call tries again.
const ZipLibrary& Zip();

}  // namespace Korvel::Package::detail
