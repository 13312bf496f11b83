/*
 * Checks PackageLoader against packages made by PackageWriter or built by hand. A path is hashed;
 * the first digit picks the package and the rest names the entry inside it. The package file is a
 * zip enciphered with RC4, whose MD5 is compared with the manifest before it is opened. Opened
 * packages and the manifest are state shared by the loader's static calls, so tests that change
 * files on disk call Reset to have them read again.
 */
#include "package/package_loader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cctype>
#include <algorithm>
#include <functional>

#include "crypto/rc4.h"
#include "package/hash.h"
#include "package/package_config.h"
#include "package/package_error.h"
#include "package/package_writer.h"
#include "package_test_support.h"

namespace Korvel::Package::testing {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;

// The package that Data/Config.bin resolves to. Its path hash begins with 8, and paths whose hash
// begins with the same digit share the package.
constexpr const char* kConfigPackage = "7c8d640ea4d851801fe80ae4cab6ccc2de59ca52";

class PackageLoaderTest : public PackageTest {
 protected:
  // Writes a small package set and returns its manifest.
  PackageManifest WriteSet() {
    PackageWriter writer;
    // The explicit length keeps the zero byte and what follows it.
    writer.Add("Data/Config.bin", std::string("\x01\x02\x00\x03", 4));
    writer.Add("Scripts/main.lua", "return 1\n");
    writer.Add("Locales/en.json", "{}");
    writer.Add("Empty.txt", "");
    return writer.Write(directory.Path(), "1.0.15", "1.0.15", "http://localhost/");
  }
  int VerifyFailures(const std::string& package) {
    int count = 0;
    for (const auto& entry : Engine::Console::Entries()) {
      if (entry.kind == Engine::ConsoleEntryKind::Error &&
          entry.text.ends_with("package verify failed: " + package)) {
        ++count;
      }
    }
    return count;
  }
};

TEST_F(PackageLoaderTest, ReadsWhatTheWriterPackedUnderEitherSeparator) {
  WriteSet();
  EXPECT_EQ(PackageLoader::ReadAllBytes("Data/Config.bin"), Bytes(std::string("\x01\x02\x00\x03", 4)));
  EXPECT_EQ(PackageLoader::ReadAllBytes("Data\\Config.bin"), Bytes(std::string("\x01\x02\x00\x03", 4)));
  EXPECT_EQ(PackageLoader::ReadAllText("Scripts/main.lua"), "return 1\n");
  // An empty file is an empty vector, not nullopt, which is kept for absent entries.
  EXPECT_EQ(PackageLoader::ReadAllBytes("Empty.txt"), std::vector<std::uint8_t>{});
  EXPECT_EQ(PackageLoader::ResolvePackage("Data/Config.bin"), kConfigPackage);
  EXPECT_EQ(PackageLoader::ResolvePackage("Data\\Config.bin"), kConfigPackage);
}

TEST_F(PackageLoaderTest, AbsentPackageOrEntryIsNoneWithoutALogLine) {
  EXPECT_EQ(PackageLoader::ReadAllBytes("Data/Config.bin"), std::nullopt);
  EXPECT_EQ(PackageLoader::ReadAllText("Data/Config.bin"), std::nullopt);
  EXPECT_EQ(PackageLoader::ReadAllLines("Data/Config.bin"), std::nullopt);
  WriteSet();
  // Same package as Data/Config.bin (first hash digit 8), but no such entry.
  std::string sibling;
  // Tries names until one lands in the same package. A hash has 16 possible first digits, so this
  // takes few rounds.
  for (int i = 0; sibling.empty(); ++i) {
    const std::string candidate = "Missing/" + std::to_string(i);
    if (PackageLoader::ResolvePackage(candidate) == kConfigPackage) sibling = candidate;
  }
  EXPECT_EQ(PackageLoader::ReadAllBytes(sibling), std::nullopt);
  // Absence is an ordinary result, so it must leave the console empty.
  EXPECT_TRUE(Engine::Console::Entries().empty());
}

TEST_F(PackageLoaderTest, VerificationFailsOnEveryAttemptAndCachesNothing) {
  PackageManifest manifest = WriteSet();
  const std::string good = *manifest.PackageHash.Find(kConfigPackage);

  struct Case {
    const char* label;
    bool listed;
    std::string md5;
  };
  // The digest comparison is exact: even the right digest in upper case is refused.
  const Case cases[] = {
      {"different digest", true, std::string(32, '0')},
      {"upper-case digest", true, [&] { std::string s = good; for (char& c : s) c = static_cast<char>(std::toupper(c)); return s; }()},
      {"not listed", false, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Engine::Console::ClearEntries();
    PackageLoader::Reset();
    PackageManifest changed = manifest;
    if (c.listed) {
      changed.PackageHash[kConfigPackage] = c.md5;
    } else {
      changed.PackageHash.Remove(kConfigPackage);
    }
    PackageLoader::SetPackageManifest(changed);
    EXPECT_EQ(PackageLoader::ReadAllBytes("Data/Config.bin"), std::nullopt);
    EXPECT_EQ(PackageLoader::ReadAllBytes("Data/Config.bin"), std::nullopt);
    // Two reads give two lines, so a refusal is neither remembered nor silenced.
    EXPECT_EQ(VerifyFailures(kConfigPackage), 2);
  }

  // No Reset here: the right manifest is enough, because the refused attempts left nothing cached.
  PackageLoader::SetPackageManifest(manifest);
  EXPECT_TRUE(PackageLoader::ReadAllBytes("Data/Config.bin").has_value());
}

TEST_F(PackageLoaderTest, OpenedPackageIsServedFromMemoryUntilReset) {
  const PackageManifest manifest = WriteSet();
  ASSERT_TRUE(PackageLoader::ReadAllBytes("Data/Config.bin"));
  const auto archive = PackageLoader::FindZipFile("8");
  // With the file gone, the next read can succeed only from memory.
  std::filesystem::remove(PackageFile(kConfigPackage));
  EXPECT_TRUE(PackageLoader::ReadAllBytes("Data/Config.bin"));
  EXPECT_EQ(PackageLoader::FindZipFile("8"), archive);

  PackageLoader::Reset();
  EXPECT_EQ(PackageLoader::ReadAllBytes("Data/Config.bin"), std::nullopt);

  // Reopening after Reset verifies again: a tampered file is refused.
  WriteSet();
  auto bytes = ReadFile(PackageFile(kConfigPackage));
  // One flipped bit changes the MD5, so the package is refused before its zip is opened.
  bytes[bytes.size() / 2] ^= 0x40;
  WriteFile(PackageFile(kConfigPackage), bytes);
  PackageLoader::SetPackageManifest(manifest);
  // Reset comes after SetPackageManifest and the check still fails, so Reset drops the opened
  // packages but keeps the manifest.
  PackageLoader::Reset();
  EXPECT_EQ(PackageLoader::ReadAllBytes("Data/Config.bin"), std::nullopt);
  // Only the tampered file counts; the read of the removed file above logged no verification
  // failure.
  EXPECT_EQ(VerifyFailures(kConfigPackage), 1);
}

// Known-good package bytes, damaged; no manifest, so the damage reaches the zip reader.
TEST_F(PackageLoaderTest, DamagedPackagesRaiseClearErrorsAndStayUncached) {
  WriteSet();
  const auto good = ReadFile(PackageFile(kConfigPackage));
  ASSERT_GT(good.size(), 100u);
  // RC4 works byte by byte, so a flipped enciphered byte flips the same plain byte: find
  // where the entry's data starts (after its name in the local header).
  auto plain = good;
  // RC4 is its own inverse, so applying the key stream again deciphers the copy. The key is the
  // package name's hashed path in its split form.
  Crypto::RC4(PackageConfig::HashPath(kConfigPackage, true)).XORKeyStreamInPlace(plain);
  // Cuts "8/" off, since that digit chose the package: 8/5a/988... is stored as 5a/988...
  const std::string entry = PackageConfig::HashPath("Data/Config.bin", true).substr(2);
  // The name also stands in the central directory at the end; searching from the front finds the
  // local header's copy.
  const auto name = std::search(plain.begin(), plain.end(), entry.begin(), entry.end());
  ASSERT_NE(name, plain.end());
  const std::size_t data = static_cast<std::size_t>(name - plain.begin()) + entry.size();
  struct Case {
    const char* label;
    std::function<void(std::vector<std::uint8_t>&)> damage;
    const char* error;
  };
  // Offsets are chosen by zip structure. The end record takes the last 22 bytes when it has no
  // comment, so size - 30 falls in the central directory before it. data - 3 lies in the local
  // name, which then no longer matches the directory's copy, and data + 1 lies in the contents, so
  // the archive opens and only the entry fails.
  const Case cases[] = {
      {"empty file", [](auto& b) { b.clear(); }, "is not a readable zip archive"},
      {"truncated to half", [](auto& b) { b.resize(b.size() / 2); }, "is not a readable zip archive"},
      {"last byte cut", [](auto& b) { b.pop_back(); }, "is not a readable zip archive"},
      {"central directory flipped", [](auto& b) { b[b.size() - 30] ^= 0xFF; }, "is not a readable zip archive"},
      {"entry data flipped", [&](auto& b) { b[data + 1] ^= 0x10; }, "is damaged"},
      {"entry name flipped", [&](auto& b) { b[data - 3] ^= 0x01; }, "is not a readable zip archive"},
      {"not enciphered at all", [](auto& b) { Crypto::RC4(PackageConfig::HashPath(kConfigPackage, true)).XORKeyStreamInPlace(b); }, "is not a readable zip archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    PackageLoader::Reset();
    auto bytes = good;
    c.damage(bytes);
    WriteFile(PackageFile(kConfigPackage), bytes);
    try {
      PackageLoader::ReadAllBytes("Data/Config.bin");
      ADD_FAILURE() << "no error";
    } catch (const PackageError& error) {
      EXPECT_THAT(error.what(), HasSubstr(c.error));
      EXPECT_THAT(error.what(), HasSubstr(kConfigPackage));
    }
    // The good file is read afresh: a failed open left nothing behind.
    WriteFile(PackageFile(kConfigPackage), good);
    // The damaged entry is left out: there the archive itself opened, so it may still be held in
    // memory and the restored file would not be read.
    if (std::string(c.error) != "is damaged") {
      EXPECT_EQ(PackageLoader::ReadAllBytes("Data/Config.bin"), Bytes(std::string("\x01\x02\x00\x03", 4)));
    }
  }
}

TEST_F(PackageLoaderTest, EntryNamesMatchWithoutCaseAndDirectoriesAreNone) {
  // A hand-made package: upper-case hashed entry name, and a directory entry.
  const std::string hashed = PackageConfig::HashPath("Scripts/main.lua", true);
  std::string upper = hashed.substr(2);
  for (char& c : upper) c = static_cast<char>(std::toupper(c));
  const auto text = Bytes("print(1)");
  auto zip = BuildZipArchive({{upper, text}, {"dir/", {}}});
  const std::string package = PackageLoader::ResolvePackage("Scripts/main.lua");
  // Enciphers the package as the loader expects it, with the key made from the package's own name.
  Crypto::RC4(PackageConfig::HashPath(package, true)).XORKeyStreamInPlace(zip);
  // An empty name gives the directory that holds the packages. No PackageWriter ran here, so it
  // has to be created.
  std::filesystem::create_directories(PackageFile(""));
  WriteFile(PackageFile(package), zip);
  EXPECT_EQ(PackageLoader::ReadAllBytes("Scripts/main.lua"), text);
  EXPECT_EQ(PackageLoader::FindZipFile(hashed.substr(0, 1))->Read("dir/"), std::nullopt);
}

TEST_F(PackageLoaderTest, EmptySaltUsesThePathItself) {
  detail::SetHashSalt("");
  // Package "S" holds entry "ripts/main.lua", enciphered under the key "S".
  auto zip = BuildZipArchive({{"ripts/main.lua", Bytes("x")}, {"ripts/", {}}});
  Crypto::RC4(std::string_view("S")).XORKeyStreamInPlace(zip);
  std::filesystem::create_directories(PackageFile(""));
  WriteFile(PackageFile("S"), zip);
  EXPECT_EQ(PackageLoader::ResolvePackage("Scripts/main.lua"), "S");
  EXPECT_EQ(PackageLoader::ReadAllText("Scripts/main.lua"), "x");
  // Resolves to the entry "ripts/" in package "S", which is there but is a directory.
  EXPECT_EQ(PackageLoader::ReadAllBytes("Scripts/"), std::nullopt);
}

TEST_F(PackageLoaderTest, TextAndLines) {
  struct Case {
    const char* label;
    std::string content;
    std::vector<std::string> lines;
  };
  // A terminator ends a line and does not open another, so "a\r\nb\n" gives two lines and "\n"
  // gives one empty line. The UTF-16 contents hold zero bytes and need explicit sizes: a 2-byte
  // mark plus three 2-byte units is 8, plus four is 10.
  const Case cases[] = {
      {"crlf and lf", "a\r\nb\n", {"a", "b"}},
      {"lone cr", "a\rb", {"a", "b"}},
      {"blank line kept", "a\n\nb", {"a", "", "b"}},
      {"empty", "", {}},
      {"only a terminator", "\n", {""}},
      {"utf-8 mark dropped", "\xEF\xBB\xBFx\ny", {"x", "y"}},
      {"utf-16le by its mark", std::string("\xFF\xFEh\0\n\0i\0", 8), {"h", "i"}},
      {"utf-16be by its mark", std::string("\xFE\xFF\0h\0\r\0\n\0i", 10), {"h", "i"}},
  };
  PackageWriter writer;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    writer.Add("Lines/" + std::to_string(i), cases[i].content);
  }
  writer.Add("Text/bom", "\xEF\xBB\xBFok");
  writer.Add("Text/bad", "a\xFF" "b");
  writer.Add("Text/latin1", "caf\xE9");
  writer.Write(directory.Path(), "1", "1", "");
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    SCOPED_TRACE(cases[i].label);
    EXPECT_EQ(PackageLoader::ReadAllLines("Lines/" + std::to_string(i)), cases[i].lines);
  }
  // ReadAllText keeps the mark that ReadAllLines drops.
  EXPECT_EQ(PackageLoader::ReadAllText("Text/bom"), "\xEF\xBB\xBFok");
  // FF cannot occur in UTF-8 and becomes U+FFFD, which is EF BF BD. The literals are split because
  // the "b" would otherwise be read as a hex digit of the escape.
  EXPECT_EQ(PackageLoader::ReadAllText("Text/bad"), "a\xEF\xBF\xBD" "b");
  // Latin-1 maps each byte to the code point of the same value, so E9 becomes U+00E9, written as
  // C3 A9 in UTF-8.
  EXPECT_EQ(PackageLoader::ReadAllText("Text/latin1", TextEncoding::Latin1), "caf\xC3\xA9");
}

}  // namespace
}  // namespace Korvel::Package::testing
