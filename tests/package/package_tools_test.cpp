// `korvel pack` and `korvel cat` end to end: the binary packs a folder, and reads it back.
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <zip.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "package/hash.h"
#include "package/package_manifest.h"
#include "package_test_support.h"
#include "support/korvel_tool.h"

namespace Korvel::Package::testing {
namespace {

using ::testing::HasSubstr;
using Korvel::Testing::ToolRun;

// The file of libzip.so.4 that the loader opens.
std::filesystem::path LibzipFile() {
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&zip_libzip_version), &info) == 0 || !info.dli_fname) {
    return {};
  }
  return std::filesystem::canonical(info.dli_fname);
}

class PackageToolsTest : public ::testing::Test {
 protected:
  ToolRun Korvel(const std::string& arguments) {
    return ::Korvel::Testing::RunKorvel(arguments, directory.Path());
  }
  void Put(const std::string& path, const std::string& content) {
    const auto file = directory.Path() / "src" / path;
    std::filesystem::create_directories(file.parent_path());
    WriteFile(file, Bytes(content));
  }

  TemporaryDirectory directory;
  static constexpr const char* kPack =
      "pack src out --salt Abcdefghij0123456789 --app-version 1.0.15 --version 1.0.16 "
      "--update-url http://localhost/1.0.15";
  static constexpr const char* kCat =
      "cat --root out/Packages --salt Abcdefghij0123456789 --manifest out/Packages.manifest ";
};

TEST_F(PackageToolsTest, PackThenCatGivesBackEveryFile) {
  const std::vector<std::pair<std::string, std::string>> files = {
      {"Data/Config.bin", std::string("\x00\xFF\x10 binary", 10)},
      {"Scripts/Shared/util.lua", "return {}\n"},
      {"Locales/en.json", std::string(20000, 'x')},
      {"Empty.txt", ""}};
  for (const auto& [path, content] : files) Put(path, content);

  const ToolRun pack = Korvel(kPack);
  ASSERT_EQ(pack.exitCode, 0) << pack.err;
  EXPECT_THAT(pack.err, HasSubstr("packed 4 files into"));
  const auto manifest = PackageManifest::Load(directory.Path() / "out/Packages.manifest");
  EXPECT_EQ(manifest.Version, "1.0.16");
  EXPECT_EQ(manifest.UpdateUrl, "http://localhost/1.0.15");
  for (const auto& [name, md5] : manifest.PackageHash) {
    EXPECT_THAT(pack.err, HasSubstr(name));
    EXPECT_EQ(Hash::FileMD5((directory.Path() / "out/Packages" / name).string()), md5);
  }
  for (const auto& [path, content] : files) {
    const ToolRun cat = Korvel(kCat + path);
    EXPECT_EQ(cat.exitCode, 0) << path << ": " << cat.err;
    EXPECT_EQ(cat.out, content) << path;
  }

  // The same input gives the same bytes.
  const auto first = ReadFile(directory.Path() / "out/Packages.manifest");
  std::filesystem::remove_all(directory.Path() / "out");
  ASSERT_EQ(Korvel(kPack).exitCode, 0);
  EXPECT_EQ(ReadFile(directory.Path() / "out/Packages.manifest"), first);
}

// A link to a file inside the source folder is packed as a file; a link that leads out of
// it would pack a file that is no part of the content, and stops the pack.
TEST_F(PackageToolsTest, PackFollowsLinksOnlyWithinTheSourceFolder) {
  namespace fs = std::filesystem;
  Put("Scripts/main.lua", "print(1)");
  fs::create_symlink("main.lua", directory.Path() / "src/Scripts/alias.lua");
  ASSERT_EQ(Korvel(kPack).exitCode, 0);
  EXPECT_EQ(Korvel(std::string(kCat) + "Scripts/alias.lua").out, "print(1)");

  fs::remove_all(directory.Path() / "out");
  WriteFile(directory.Path() / "secret.txt", Bytes("not content"));
  fs::create_symlink("../../secret.txt", directory.Path() / "src/Scripts/secret.txt");
  const ToolRun outside = Korvel(kPack);
  EXPECT_EQ(outside.exitCode, 1);
  EXPECT_THAT(outside.err, HasSubstr("korvel pack: " + (directory.Path() / "src/Scripts/secret.txt").string() +
                                     " links to " + (directory.Path() / "secret.txt").string() +
                                     ", outside the source folder"));
  EXPECT_FALSE(fs::exists(directory.Path() / "out/Packages.manifest"));
  fs::remove(directory.Path() / "src/Scripts/secret.txt");

  // Linked folders are not walked into (a link may lead anywhere, or in a circle).
  fs::create_directory_symlink(directory.Path(), directory.Path() / "src/Around");
  const ToolRun folder = Korvel(kPack);
  EXPECT_EQ(folder.exitCode, 0) << folder.err;
  EXPECT_THAT(folder.err, HasSubstr("warning: not following the linked folder " +
                                    (directory.Path() / "src/Around").string()));
  EXPECT_THAT(folder.err, HasSubstr("packed 2 files"));
}

TEST_F(PackageToolsTest, PackNeverPacksItsOwnOutput) {
  namespace fs = std::filesystem;
  Put("Scripts/main.lua", "print(1)");
  const std::string tail = " --salt Abcdefghij0123456789 --app-version 1 --version 1 --update-url u";

  // An output folder inside the source folder is skipped once it exists.
  for (int run = 0; run < 2; ++run) {
    const ToolRun inside = Korvel("pack src src/build" + tail);
    ASSERT_EQ(inside.exitCode, 0) << inside.err;
    if (run > 0) {
      EXPECT_THAT(inside.err, HasSubstr("warning: skipping the output folder " +
                                        (directory.Path() / "src/build").string()));
    }
    EXPECT_THAT(inside.err, HasSubstr("packed 1 files into 1 packages"));
  }

  // Output written straight into the source folder would be read back as content.
  for (const char* arguments : {"pack src src", "pack src/ ./src", "pack src/Packages src"}) {
    fs::create_directories(directory.Path() / "src/Packages");
    const ToolRun same = Korvel(arguments + tail);
    EXPECT_EQ(same.exitCode, 1) << arguments;
    EXPECT_THAT(same.err, HasSubstr("would write its packages into the source folder")) << arguments;
    EXPECT_FALSE(fs::exists(directory.Path() / "src/Packages.manifest")) << arguments;
  }
}

// The game reads no entry beyond 2^31 - 1 bytes; the pack refuses such a file before reading
// it. A sparse file has the size without taking the disk space.
TEST_F(PackageToolsTest, PackRefusesFilesTheGameCannotRead) {
  Put("Scripts/main.lua", "print(1)");
  const auto big = directory.Path() / "src/Data/big.bin";
  std::filesystem::create_directories(big.parent_path());
  { std::ofstream create(big); }
  std::filesystem::resize_file(big, std::uint64_t{1} << 31);
  const ToolRun pack = Korvel(kPack);
  EXPECT_EQ(pack.exitCode, 1);
  EXPECT_THAT(pack.err, HasSubstr(big.string() + " is too large to pack: 2147483648 bytes, at most 2147483647"));
  EXPECT_FALSE(std::filesystem::exists(directory.Path() / "out/Packages.manifest"));
}

TEST_F(PackageToolsTest, CatFailures) {
  Put("Scripts/main.lua", "print(1)");
  ASSERT_EQ(Korvel(kPack).exitCode, 0);

  ToolRun missing = Korvel(std::string(kCat) + "Scripts/absent.lua");
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_THAT(missing.err, HasSubstr("no such file in the packages: Scripts/absent.lua"));

  ToolRun wrongSalt = Korvel("cat --root out/Packages --salt another-salt-0123456 Scripts/main.lua");
  EXPECT_EQ(wrongSalt.exitCode, 1);

  const auto manifest = PackageManifest::Load(directory.Path() / "out/Packages.manifest");
  const std::string package = manifest.PackageHash.begin()->first;
  auto bytes = ReadFile(directory.Path() / "out/Packages" / package);
  bytes.push_back(0);
  WriteFile(directory.Path() / "out/Packages" / package, bytes);
  ToolRun tampered = Korvel(std::string(kCat) + "Scripts/main.lua");
  EXPECT_EQ(tampered.exitCode, 1);
  EXPECT_THAT(tampered.err, HasSubstr("package verify failed: " + package));
  EXPECT_TRUE(tampered.out.empty());

  EXPECT_EQ(Korvel("cat --root out/Packages --manifest nowhere.manifest Scripts/main.lua").exitCode, 1);
  EXPECT_EQ(Korvel("cat").exitCode, 2);
  EXPECT_EQ(Korvel("pack missing-folder out --app-version 1 --version 1 --update-url u").exitCode, 1);
}

// libzip is opened when a command first reads or writes a package, not at start-up: with its
// file hidden (an empty file bound over it in a mount namespace of the run's own), korvel
// still starts, and the commands that need libzip fail saying so.
TEST_F(PackageToolsTest, WithoutLibzipOnlyPackageCommandsFailAndSayWhy) {
  Put("Scripts/main.lua", "print(1)");
  ASSERT_EQ(Korvel(kPack).exitCode, 0);
  const std::filesystem::path libzip = LibzipFile();
  ASSERT_FALSE(libzip.empty());
  if (std::system("unshare -rm true >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "this machine makes no mount namespaces";
  }
  const std::string hidden =
      "unshare -rm sh -c 'mount --bind /dev/null " + libzip.string() + " && exec \"$0\" \"$@\"'";
  auto run = [&](const std::string& arguments) {
    return ::Korvel::Testing::RunKorvel(arguments, directory.Path(), hidden);
  };

  const ToolRun version = run("--version");
  EXPECT_EQ(version.exitCode, 0) << version.err;
  EXPECT_THAT(version.out, HasSubstr("korvel "));
  struct Case {
    std::string arguments;
    const char* command;
  };
  const Case cases[] = {{std::string(kCat) + "Scripts/main.lua", "korvel cat"},
                        {std::string(kPack), "korvel pack"}};
  for (const auto& c : cases) {
    const ToolRun failed = run(c.arguments);
    EXPECT_EQ(failed.exitCode, 1) << c.command;
    EXPECT_THAT(failed.err, HasSubstr(std::string(c.command) +
                                      ": content packages need libzip: libzip.so.4 could not be "
                                      "loaded: "));
    EXPECT_TRUE(failed.out.empty()) << c.command;
  }
}

}  // namespace
}  // namespace Korvel::Package::testing
