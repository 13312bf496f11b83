/*
 * Packs files held in memory into enciphered zip packages and writes them with a manifest. Adding
 * a file hashes its logical path to choose package and entry name, and stores a copy in nested
 * sorted maps. Building turns each package's map into a zip archive in memory through libzip, then
 * enciphers it. Writing builds everything first, then stores the packages, and the manifest last.
 * The hashing, the key and the skipped second character must stay in step with the loader, or it
 * will not find or decipher the files.
 */
#include "package/package_writer.h"

#include <system_error>

#include "crypto/rc4.h"
#include "engine/file_writer.h"
#include "package/hash.h"
#include "package/hash_salt.h"
#include "package/package_config.h"
#include "package/package_error.h"
#include "package/zip_library.h"

namespace Korvel::Package {
namespace {

using detail::Zip;

// 2000-01-01 00:00:00 in MS-DOS form, so entry times never depend on the clock.
constexpr zip_uint16_t kEntryDosDate = ((2000 - 1980) << 9) | (1 << 5) | 1;
// The date above holds years since 1980 from bit 9, the month from bit 5 and the day from bit 0:
// (20 << 9) | 32 | 1 = 0x2821. Time 0 is midnight.
constexpr zip_uint16_t kEntryDosTime = 0;

struct SourceGuard {
  zip_source_t* source;
  ~SourceGuard() { Zip().source_free(source); }
};

[[noreturn]] void FailZip(const std::string& what, zip_error_t* error) {
  std::string text = what + ": " + Zip().error_strerror(error);
  throw PackageError(text);
}

void WritePackageFile(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  try {
    Engine::WriteFileAtomically(file, bytes);
  } catch (const std::system_error& error) {
    throw PackageError(error.what());
  }
}

}  // namespace

std::vector<std::uint8_t> BuildZipArchive(
    const std::vector<std::pair<std::string, std::span<const std::uint8_t>>>& entries) {
  const auto& libzip = Zip();
  zip_error_t error;
  libzip.error_init(&error);
  zip_source_t* buffer = libzip.source_buffer_create(nullptr, 0, 0, &error);
  if (!buffer) FailZip("zip buffer cannot be created", &error);
  SourceGuard guard{buffer};
  zip_t* archive = libzip.open_from_source(buffer, ZIP_TRUNCATE, &error);
  if (!archive) FailZip("zip archive cannot be created", &error);
  // Done only after a successful open, since on failure the guard still owns the sole reference.
  // Closing the archive drops its own, and the buffer survives to be read back.
  libzip.source_keep(buffer);  // the archive holds one reference, the guard the other
  auto abandon = [&](const std::string& what) {
    // The message belongs to the archive, so it is copied before discard frees it.
    std::string text = what + ": " + libzip.strerror(archive);
    libzip.discard(archive);
    throw PackageError(text);
  };
  for (const auto& [name, bytes] : entries) {
    // The final 0 tells libzip not to take over the memory, and it reads the bytes only at close,
    // so the entries' spans must stay valid until then.
    zip_source_t* data = libzip.source_buffer(archive, bytes.data(), bytes.size(), 0);
    if (!data) abandon("zip entry " + name + " cannot be added");
    const zip_int64_t index = libzip.file_add(archive, name.c_str(), data, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
      // file_add takes over the source only when it succeeds; after a failure it is still ours to
      // free.
      libzip.source_free(data);
      abandon("zip entry " + name + " cannot be added");
    }
    const auto at = static_cast<zip_uint64_t>(index);
    // Level 6 and the attributes are fixed to keep the output repeatable. 0100644 is the Unix mode
    // of a regular file, rw-r--r--, which belongs in the upper 16 bits: 0x81A40000.
    if (libzip.set_file_compression(archive, at, ZIP_CM_DEFLATE, 6) != 0 ||
        libzip.file_set_dostime(archive, at, kEntryDosTime, kEntryDosDate, 0) != 0 ||
        libzip.file_set_external_attributes(archive, at, 0, ZIP_OPSYS_UNIX, 0100644u << 16) != 0) {
      abandon("zip entry " + name + " cannot be set up");
    }
  }
  // Compression and writing into the buffer happen here. A failed close leaves the archive open,
  // so it still has to be discarded.
  if (libzip.close(archive) != 0) abandon("zip archive cannot be written");

  if (libzip.source_open(buffer) != 0) {
    FailZip("zip archive cannot be read back", libzip.source_error(buffer));
  }
  std::vector<std::uint8_t> out;
  std::uint8_t chunk[1 << 16];
  for (;;) {
    const zip_int64_t got = libzip.source_read(buffer, chunk, sizeof chunk);
    if (got < 0) {
      libzip.source_close(buffer);
      FailZip("zip archive cannot be read back", libzip.source_error(buffer));
    }
    if (got == 0) break;
    out.insert(out.end(), chunk, chunk + got);
  }
  libzip.source_close(buffer);
  return out;
}

PackageWriter::PackageWriter() : PackageWriter(detail::HashSalt()) {}
PackageWriter::PackageWriter(std::string salt) : salt_(std::move(salt)) {}

void PackageWriter::Add(std::string_view logicalPath, std::span<const std::uint8_t> bytes) {
  if (logicalPath.empty()) throw PackageError("a packaged file needs a logical path");
  if (bytes.size() > kMaxFileBytes) {
    throw PackageError("file " + std::string(logicalPath) + " is too large to pack: " +
                       std::to_string(bytes.size()) + " bytes, at most " +
                       std::to_string(kMaxFileBytes));
  }
  const std::string hashed = detail::HashPathWithSalt(logicalPath, true, salt_);
  // The loader's minimum too: a shorter hash would leave no entry name after index 2.
  if (hashed.size() < 3) {
    throw PackageError("logical path too short for the empty salt: " + std::string(logicalPath));
  }
  const std::string package = detail::HashPathWithSalt(hashed.substr(0, 1), false, salt_);
  auto& entries = packages_[package];
  const std::string entryName = hashed.substr(2);
  // The key is the hashed name, so two spellings that hash alike collide here, and the error shows
  // the one added first.
  if (const auto taken = entries.find(entryName); taken != entries.end()) {
    throw PackageError("file " + std::string(logicalPath) + " is already packaged as " +
                       taken->second.logicalPath);
  }
  entries.emplace(entryName, Entry{std::string(logicalPath), {bytes.begin(), bytes.end()}});
}

void PackageWriter::Add(std::string_view logicalPath, std::string_view text) {
  Add(logicalPath, std::span<const std::uint8_t>(
                       reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::map<std::string, std::vector<std::uint8_t>> PackageWriter::BuildPackages() const {
  std::map<std::string, std::vector<std::uint8_t>> built;
  for (const auto& [package, entries] : packages_) {
    std::vector<std::pair<std::string, std::span<const std::uint8_t>>> list;
    // The spans point into packages_, which this const method leaves unchanged, so no file is
    // copied.
    for (const auto& [name, entry] : entries) list.emplace_back(name, entry.bytes);
    std::vector<std::uint8_t> bytes = BuildZipArchive(list);
    Crypto::RC4(detail::HashPathWithSalt(package, true, salt_)).XORKeyStreamInPlace(bytes);
    built.emplace(package, std::move(bytes));
  }
  return built;
}

PackageManifest PackageWriter::Write(const std::filesystem::path& outDirectory,
                                     const std::string& appVersion, const std::string& version,
                                     const std::string& updateUrl) const {
  // Built before any directory or file is created, so a zip failure leaves the disk untouched.
  const auto built = BuildPackages();
  const std::filesystem::path packageDirectory = outDirectory / PackageConfig::PackagePath;
  std::error_code error;
  std::filesystem::create_directories(packageDirectory, error);
  if (error) {
    throw PackageError("cannot create " + packageDirectory.string() + ": " + error.message());
  }

  PackageManifest manifest;
  manifest.AppVersion = appVersion;
  manifest.Version = version;
  manifest.UpdateUrl = updateUrl;
  std::vector<PackageSummary> summaries;
  for (const auto& [package, bytes] : built) {
    WritePackageFile(packageDirectory / package, bytes);
    // Taken over the enciphered bytes, because the loader compares before it deciphers.
    manifest.PackageHash[package] = Hash::BytesMD5(bytes);
    PackageSummary summary{package, packages_.at(package).size(), 0, bytes.size()};
    for (const auto& [name, entry] : packages_.at(package)) {
      summary.ContentBytes += entry.bytes.size();
    }
    summaries.push_back(std::move(summary));
  }
  // Saved last, so a failure among the packages leaves no new manifest listing files that were not
  // written.
  manifest.Save(outDirectory / PackageConfig::PackageManifest);
  summaries_ = std::move(summaries);
  return manifest;
}

}  // namespace Korvel::Package
