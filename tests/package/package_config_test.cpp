/*
 * Pins down how PackageConfig turns a path into its hashed name, and which settings the build
 * supplies. The name depends on a salt that SetHashSalt replaces for code that runs later, so the
 * expected hashes hold only under the salt in force.
 */
#include "package/package_config.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>

#include "package_test_support.h"

namespace Korvel::Package::testing {
namespace {

class PackageConfigTest : public PackageTest {};

TEST_F(PackageConfigTest, HashPathIsTheSaltedSha1InBothForms) {
  EXPECT_EQ(PackageConfig::HashPath("Data/Config.bin", false),
            "85a988b0434ebceca8f618861b471c05e516d59b");
  EXPECT_EQ(PackageConfig::HashPath("Data/Config.bin", true),
            "8/5a/988b0434ebceca8f618861b471c05e516d59b");
  // Separators are made alike before hashing, so either spelling finds the same file.
  EXPECT_EQ(PackageConfig::HashPath("Data\\Config.bin", true),
            PackageConfig::HashPath("Data/Config.bin", true));
  for (const char* path : {"0", "Scripts/main.lua", "Locales/zh-Hans.json", ""}) {
    std::string plain = PackageConfig::HashPath(path, false);
    ASSERT_EQ(plain.size(), 40u);
    // The later position goes first, so the second insert does not move it: 85a988... becomes
    // 85a/988..., then 8/5a/988...
    plain.insert(3, 1, '/');
    plain.insert(1, 1, '/');
    EXPECT_EQ(PackageConfig::HashPath(path, true), plain) << path;
  }
}

TEST_F(PackageConfigTest, EmptySaltLeavesThePathAsItIs) {
  detail::SetHashSalt("");
  EXPECT_EQ(PackageConfig::HashPath("Data\\Config.bin", true), "Data\\Config.bin");
  EXPECT_EQ(PackageConfig::HashPath("Data/Config.bin", false), "Data/Config.bin");
}

TEST_F(PackageConfigTest, BuildSettings) {
  const std::string& salt = detail::BuildHashSalt();
  EXPECT_EQ(salt.size(), 20u);
  // The lambda takes unsigned char because isalnum is undefined for negative values.
  EXPECT_TRUE(std::all_of(salt.begin(), salt.end(), [](unsigned char c) { return std::isalnum(c); }))
      << salt;
  PackageConfig::ApplyBuildVersion();
  EXPECT_EQ(PackageConfig::AppVersion, "1.0.15");
  EXPECT_TRUE(PackageConfig::UpdateUrl.ends_with("/1.0.15")) << PackageConfig::UpdateUrl;
  EXPECT_FALSE(PackageConfig::ApiUrl.ends_with("/"));
  EXPECT_EQ(PackageConfig::SearchPathList, (std::vector<std::string>{"Scripts", "Scripts/Shared"}));
}

}  // namespace
}  // namespace Korvel::Package::testing
