/*
 * Keeps a whole zip archive in memory and reads entries from it through libzip. Open moves the
 * bytes into the object, wraps them in a libzip source and opens the archive from it; Read and
 * EntryNames then query that handle. libzip works directly on bytes_ and makes no copy, so the
 * vector must stay unchanged until the handle is discarded. Failures become PackageError carrying
 * the archive's name, while an absent entry is an empty optional.
 */
#include "package/zip_archive.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "package/package_error.h"
#include "package/zip_library.h"

namespace Korvel::Package {
namespace {

using detail::Zip;

// The text belongs to the error object, so callers copy it out here before they call error_fini.
std::string ErrorText(zip_error_t* error) {
  const char* text = Zip().error_strerror(error);
  return text ? text : "unknown error";
}

// Deflate cannot expand data by more than about 1032 to 1, so no honest entry is larger than
// this multiple of its archive; a hostile size field cannot make us allocate beyond it.
constexpr std::uint64_t kMaxExpansion = 1100;

}  // namespace

ZipArchive::ZipArchive(std::vector<std::uint8_t> bytes, std::string name)
    : bytes_(std::move(bytes)), name_(std::move(name)) {}

std::shared_ptr<ZipArchive> ZipArchive::Open(std::vector<std::uint8_t> bytes, std::string name) {
  // libzip reads zero bytes as an empty archive; a package file is never empty.
  if (bytes.empty()) throw PackageError("package " + name + " is not a readable zip archive: empty file");
  const auto& libzip = Zip();
  // The bytes reach their final place before libzip gets a pointer to them. From here on `bytes`
  // and `name` are moved from, so messages use archive->name_.
  std::shared_ptr<ZipArchive> archive(new ZipArchive(std::move(bytes), std::move(name)));
  zip_error_t error;
  libzip.error_init(&error);
  // The 0 tells libzip not to free the buffer, which the vector owns.
  zip_source_t* source =
      libzip.source_buffer_create(archive->bytes_.data(), archive->bytes_.size(), 0, &error);
  if (!source) {
    std::string text = ErrorText(&error);
    libzip.error_fini(&error);
    throw PackageError("package " + archive->name_ + " cannot be opened: " + text);
  }
  archive->archive_ = libzip.open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
  if (!archive->archive_) {
    // Only a successful open passes the source to the archive; after a failure it is still ours to
    // free.
    libzip.source_free(source);
    std::string text = ErrorText(&error);
    libzip.error_fini(&error);
    throw PackageError("package " + archive->name_ + " is not a readable zip archive: " + text);
  }
  libzip.error_fini(&error);
  return archive;
}

ZipArchive::~ZipArchive() {
  // The handle is null when Open threw midway. This body runs before the members are destroyed, so
  // bytes_ still exists while libzip lets go of it.
  if (archive_) Zip().discard(archive_);
}

std::optional<std::vector<std::uint8_t>> ZipArchive::Read(std::string_view entryName) const {
  const auto& libzip = Zip();
  const std::string wanted(entryName);
  // The exact name is a hashed lookup; only a miss pays for the scan that ignores case.
  zip_int64_t index = libzip.name_locate(archive_, wanted.c_str(), 0);
  if (index < 0) index = libzip.name_locate(archive_, wanted.c_str(), ZIP_FL_NOCASE);
  if (index < 0) return std::nullopt;

  zip_stat_t stat;
  libzip.stat_init(&stat);
  // The valid bits say which fields libzip filled in; name and size are both used below.
  if (libzip.stat_index(archive_, static_cast<zip_uint64_t>(index), 0, &stat) != 0 ||
      !(stat.valid & ZIP_STAT_NAME) || !(stat.valid & ZIP_STAT_SIZE)) {
    throw PackageError("package " + name_ + ": entry " + wanted + " cannot be read: " +
                       libzip.strerror(archive_));
  }
  const std::string_view storedName(stat.name);
  if (!storedName.empty() && storedName.back() == '/') return std::nullopt;
  if (stat.size > static_cast<std::uint64_t>(std::numeric_limits<std::int32_t>::max())) {
    throw PackageError("package " + name_ + ": entry " + wanted + " is too large (" +
                       std::to_string(stat.size) + " bytes)");
  }

  zip_file_t* file = libzip.fopen_index(archive_, static_cast<zip_uint64_t>(index), 0);
  if (!file) {
    throw PackageError("package " + name_ + ": entry " + wanted + " cannot be opened: " +
                       libzip.strerror(archive_));
  }
  // The file handle has no owner that closes it, so each failure while reading goes through here
  // to close it before throwing.
  auto fail = [&](const std::string& what) {
    std::string text = "package " + name_ + ": entry " + wanted + " " + what;
    libzip.fclose(file);
    throw PackageError(text);
  };

  const std::uint64_t size = stat.size;
  // The recorded size is only a claim, so the first allocation is capped: a 1000-byte archive gets
  // at most 1000 * 1100 + 65536 = 1165536 bytes. The buffer grows beyond that only after it has
  // been filled with decoded data, doubling up to `size`.
  const std::uint64_t bound = static_cast<std::uint64_t>(bytes_.size()) * kMaxExpansion + 65536;
  std::vector<std::uint8_t> data(static_cast<std::size_t>(std::min(size, bound)));
  std::uint64_t total = 0;
  while (total < size) {
    if (total == data.size()) data.resize(static_cast<std::size_t>(std::min(size, total * 2)));
    const zip_int64_t got = libzip.fread(file, data.data() + total, data.size() - total);
    if (got < 0) fail(std::string("is damaged: ") + libzip.file_strerror(file));
    if (got == 0) fail("is shorter than its recorded size");
    total += static_cast<std::uint64_t>(got);
  }
  // One more read reaches the end of the stream, where the checksum is verified.
  std::uint8_t extra = 0;
  const zip_int64_t after = libzip.fread(file, &extra, 1);
  if (after < 0) fail(std::string("is damaged: ") + libzip.file_strerror(file));
  if (after > 0) fail("is longer than its recorded size");
  libzip.fclose(file);
  return data;
}

std::vector<std::string> ZipArchive::EntryNames() const {
  const auto& libzip = Zip();
  std::vector<std::string> names;
  const zip_int64_t count = libzip.get_num_entries(archive_, 0);
  for (zip_int64_t i = 0; i < count; ++i) {
    // Entries without a retrievable name are skipped, so the list can be shorter than `count`.
    const char* name = libzip.get_name(archive_, static_cast<zip_uint64_t>(i), 0);
    if (name) names.emplace_back(name);
  }
  return names;
}

}  // namespace Korvel::Package
