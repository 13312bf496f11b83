/*
 * Packs small files with PackageWriter and checks the resulting bytes, names and manifest. Files
 * go in through Add; Write then puts the packages and Packages.manifest into a directory, while
 * BuildPackages hands the encrypted packages back in memory. One test decrypts such a package and
 * opens it with libzip to look at the entry itself. The last tests cover paths and sizes that Add
 * must refuse.
 */
#include "package/package_writer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <zip.h>

#include <span>

#include "crypto/rc4.h"
#include "package/hash.h"
#include "package/package_config.h"
#include "package/package_error.h"
#include "package_test_support.h"

namespace Korvel::Package::testing {
namespace {

using ::testing::HasSubstr;

class PackageWriterTest : public PackageTest {};

TEST_F(PackageWriterTest, SameFilesGiveTheSameBytesWhateverTheOrder) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"Scripts/main.lua", "return {}"}, {"Data/Config.bin", "cfg"},
      {"Locales/en.json", "{}"},         {"Scripts/Shared/a.lua", std::string(5000, 'a')}};
  TemporaryDirectory first, second;
  PackageWriter forward, backward;
  for (const auto& [path, text] : files) forward.Add(path, text);
  for (auto it = files.rbegin(); it != files.rend(); ++it) backward.Add(it->first, it->second);
  const auto a = forward.Write(first.Path(), "1.0.15", "1.0.16", "u/");
  const auto b = backward.Write(second.Path(), "1.0.15", "1.0.16", "u/");
  EXPECT_EQ(a.ToJson(), b.ToJson());
  // Going through one manifest's names is enough, as the two manifests were just found equal. The
  // MD5 is that of the file as it lies on disk, after encryption.
  for (const auto& [name, md5] : a.PackageHash) {
    EXPECT_EQ(ReadFile(first.Path() / "Packages" / name), ReadFile(second.Path() / "Packages" / name));
    EXPECT_EQ(Hash::FileMD5((first.Path() / "Packages" / name).string()), md5);
  }
  EXPECT_EQ(ReadFile(first.Path() / "Packages.manifest"), ReadFile(second.Path() / "Packages.manifest"));
}

TEST_F(PackageWriterTest, ManifestIsSortedAndSummariesCountFiles) {
  PackageWriter writer;
  for (int i = 0; i < 60; ++i) writer.Add("File/" + std::to_string(i), std::to_string(i));
  const auto manifest = writer.Write(directory.Path(), "1", "2", "u");
  std::vector<std::string> names;
  for (const auto& [name, md5] : manifest.PackageHash) names.push_back(name);
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  // With 60 files in at most 16 packages, some package holds at least four, so the sum below fails
  // if a summary counts packages instead of files.
  EXPECT_LE(names.size(), 16u);
  std::size_t files = 0;
  for (const auto& summary : writer.Summaries()) files += summary.FileCount;
  EXPECT_EQ(files, 60u);
  EXPECT_EQ(PackageManifest::Load(directory.Path() / "Packages.manifest").ToJson(), manifest.ToJson());
}

TEST_F(PackageWriterTest, EntriesAreDeflatedWithFixedTimes) {
  PackageWriter writer;
  writer.Add("Scripts/main.lua", std::string(10000, 'x'));
  auto packages = writer.BuildPackages();
  ASSERT_EQ(packages.size(), 1u);
  auto& [name, bytes] = *packages.begin();
  // The key comes from the package's own name. RC4 XORs with a key stream, so applying it again
  // decrypts, and bytes holds the plain zip from here on.
  Crypto::RC4(PackageConfig::HashPath(name, true)).XORKeyStreamInPlace(bytes);
  zip_error_t error;
  zip_error_init(&error);
  // The 0 leaves the buffer with the caller: libzip reads straight from bytes, which must stay
  // alive and unchanged until the archive is discarded.
  zip_source_t* source = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &error);
  zip_t* archive = zip_open_from_source(source, ZIP_RDONLY, &error);
  ASSERT_NE(archive, nullptr);
  zip_stat_t stat;
  ASSERT_EQ(zip_stat_index(archive, 0, 0, &stat), 0);
  EXPECT_EQ(stat.comp_method, ZIP_CM_DEFLATE);
  EXPECT_LT(stat.comp_size, 200u);
  // The entry is named by the hash of its path without the first two characters, not by the path.
  EXPECT_EQ(std::string(stat.name), PackageConfig::HashPath("Scripts/main.lua", true).substr(2));
  // Midnight on 1 January 2000 in local time: tm_year counts from 1900, and tm_isdst of -1 lets
  // mktime work out daylight saving. Zip times carry no zone, hence the local clock.
  EXPECT_EQ(stat.mtime, [] { std::tm t{}; t.tm_year = 100; t.tm_mday = 1; t.tm_isdst = -1; return std::mktime(&t); }());
  zip_discard(archive);
  zip_error_fini(&error);
}

TEST_F(PackageWriterTest, RefusesEmptyAndDuplicatePaths) {
  PackageWriter writer;
  writer.Add("Data/Config.bin", "a");
  // Both slashes spell the same path, so this is a duplicate; the message gives the new spelling
  // and the one added first.
  EXPECT_THAT([&] { writer.Add("Data\\Config.bin", "b"); },
              ::testing::ThrowsMessage<PackageError>(
                  HasSubstr("Data\\Config.bin is already packaged as Data/Config.bin")));
  EXPECT_THROW(writer.Add("", "b"), PackageError);
}

// A file the reader would refuse is refused when it is added, before any copy is made. The
// 2 GiB are a mapping of zero pages that nothing reads, so the test costs no memory.
TEST_F(PackageWriterTest, RefusesFilesBeyondTheReadersLimit) {
  // Widened before the addition, so 2147483647 + 1 gives 2147483648 and cannot overflow a narrower
  // type.
  const std::size_t size = std::size_t{PackageWriter::kMaxFileBytes} + 1;
  void* pages = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  PackageWriter writer;
  EXPECT_THAT([&] { writer.Add("Data/big.bin", std::span(static_cast<const std::uint8_t*>(pages), size)); },
              ::testing::ThrowsMessage<PackageError>(
                  HasSubstr("file Data/big.bin is too large to pack: 2147483648 bytes, at most 2147483647")));
  ::munmap(pages, size);
  // The refused file must leave no trace in the writer, not even an empty package.
  EXPECT_TRUE(writer.BuildPackages().empty());
}

}  // namespace
}  // namespace Korvel::Package::testing
