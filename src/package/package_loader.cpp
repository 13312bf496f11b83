/*
 * Finds a file by hashing its logical path: the first character of the hash leads to a package
 * file, and the characters from the third on name the zip entry inside. The cached reader and the
 * one-off read from a given root share one helper that reads, checks, deciphers and opens a
 * package in that order. Root, manifest and opened packages live in one process-wide state object.
 * Text and line reads build on the byte read and pass its "none" on.
 */
#include "package/package_loader.h"

#include <fstream>
#include <map>
#include <system_error>

#include "core/log.h"
#include "crypto/rc4.h"
#include "engine/platform.h"
#include "package/hash.h"
#include "package/package_config.h"
#include "package/package_error.h"

namespace Korvel::Package {
namespace {

struct LoaderState {
  std::optional<std::filesystem::path> packageRoot_;
  std::optional<PackageLoader::Manifest> packageManifest;
  // Keyed by the hashed package name, not by the hex digit it comes from. Only opened archives go
  // in, so an absent or rejected package is tried again on the next read.
  std::map<std::string, std::shared_ptr<ZipArchive>> zipFileDict_;
};

LoaderState& State() {
  static LoaderState state;
  return state;
}

std::vector<std::uint8_t> ReadWholeFile(const std::filesystem::path& file) {
  // Opening at the end makes tellg return the size, so the read has to seek back to 0 first.
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in) throw PackageError("cannot open package file " + file.string());
  const std::streamoff size = in.tellg();
  if (size < 0) throw PackageError("cannot read package file " + file.string());
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size));
  in.seekg(0);
  if (!in.read(reinterpret_cast<char*>(bytes.data()), size)) {
    throw PackageError("cannot read package file " + file.string());
  }
  return bytes;
}

// The package `packageName` in `root`, verified against `manifest` when given and opened;
// none when absent or not verified.
std::shared_ptr<ZipArchive> OpenPackage(const std::filesystem::path& root, const std::string& packageName,
                                        const std::optional<PackageLoader::Manifest>& manifest) {
  const std::filesystem::path file = root / packageName;
  std::error_code error;
  // With the error_code overload a missing root, or a directory of that name, counts as absent
  // instead of throwing.
  if (!std::filesystem::is_regular_file(file, error)) return nullptr;
  // The bytes are read once and checked as read, so the package opened is the one verified
  // even if the file is replaced meanwhile.
  std::vector<std::uint8_t> bytes = ReadWholeFile(file);
  // The MD5 covers the package as stored, so it must be taken before the bytes are deciphered in
  // place.
  if (manifest && !manifest->Matches(packageName, Hash::BytesMD5(bytes))) {
    Log::Error("package verify failed: " + packageName);
    return nullptr;
  }
  // RC4 XORs with a key stream, so applying the same key again restores the plain zip.
  Crypto::RC4(PackageConfig::HashPath(packageName, true)).XORKeyStreamInPlace(bytes);
  return ZipArchive::Open(std::move(bytes), packageName);
}

}  // namespace

std::optional<std::vector<std::uint8_t>> PackageLoader::ReadAllBytesFrom(const std::filesystem::path& packageRoot,
                                                                         const std::string& path) {
  const std::string hashed = PackageConfig::HashPath(path, true);
  // Index 0 picks the package, index 1 is skipped and the entry name starts at index 2, so a hash
  // of 34 characters gives a name of 32 and fewer than 3 leave none.
  if (hashed.size() < 3) return std::nullopt;
  const auto archive = OpenPackage(packageRoot, PackageConfig::HashPath(hashed.substr(0, 1), false), std::nullopt);
  if (!archive) return std::nullopt;
  return archive->Read(std::string_view(hashed).substr(2));
}

std::optional<std::vector<std::uint8_t>> PackageLoader::ReadAllBytes(const std::string& path) {
  const std::string hashed = PackageConfig::HashPath(path, true);
  if (hashed.size() < 3) return std::nullopt;
  const auto archive = FindZipFile(hashed.substr(0, 1));
  if (!archive) return std::nullopt;
  return archive->Read(std::string_view(hashed).substr(2));
}

std::optional<std::string> PackageLoader::ReadAllText(const std::string& path) {
  return ReadAllText(path, TextEncoding::UTF8);
}

std::optional<std::string> PackageLoader::ReadAllText(const std::string& path,
                                                      TextEncoding encoding) {
  const auto bytes = ReadAllBytes(path);
  if (!bytes) return std::nullopt;
  return DecodeText(*bytes, encoding);
}

std::optional<std::vector<std::string>> PackageLoader::ReadAllLines(const std::string& path) {
  const auto bytes = ReadAllBytes(path);
  if (!bytes) return std::nullopt;
  std::span<const std::uint8_t> content(*bytes);
  TextEncoding encoding = TextEncoding::UTF8;
  if (const auto mark = DetectByteOrderMark(content)) {
    encoding = mark->encoding;
    content = content.subspan(mark->length);
  }
  // Decoding must come first: a line end can take two or four bytes in the file, while SplitLines
  // compares single bytes.
  return SplitLines(DecodeText(content, encoding));
}

std::string PackageLoader::ResolvePackage(const std::string& path) {
  const std::string hashed = PackageConfig::HashPath(path, true);
  return PackageConfig::HashPath(hashed.substr(0, 1), false);
}

std::shared_ptr<ZipArchive> PackageLoader::FindZipFile(const std::string& name) {
  auto& state = State();
  const std::string packageName = PackageConfig::HashPath(name, false);
  if (const auto cached = state.zipFileDict_.find(packageName);
      cached != state.zipFileDict_.end()) {
    return cached->second;
  }

  auto archive = OpenPackage(PackageRoot(), packageName, state.packageManifest);
  if (!archive) return nullptr;
  state.zipFileDict_.emplace(packageName, archive);
  return archive;
}

void PackageLoader::Reset() { State().zipFileDict_.clear(); }

const std::optional<PackageLoader::Manifest>& PackageLoader::PackageManifest() {
  return State().packageManifest;
}

// Packages already cached are not checked against the new manifest until a Reset makes them
// reopen.
void PackageLoader::SetPackageManifest(std::optional<Manifest> manifest) {
  State().packageManifest = std::move(manifest);
}

const std::filesystem::path& PackageLoader::PackageRoot() {
  auto& root = State().packageRoot_;
  // The mode is consulted once; changing it after the root is set does not move the root.
  if (!root) {
    root = (PackageConfig::EnablePackageMode ? Engine::Platform::DataDirectory()
                                             : Engine::Platform::BuiltinDirectory()) /
           PackageConfig::PackagePath;
  }
  return *root;
}

void PackageLoader::SetPackageRoot(std::filesystem::path root) {
  auto& state = State();
  state.packageRoot_ = std::move(root);
  // Cache keys hold no directory, so packages of the old root would otherwise be served for the
  // new one.
  state.zipFileDict_.clear();
}

}  // namespace Korvel::Package
