// Frame services beside the object model: the seeded random generator, saved preferences and
// the device id.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "engine/platform.h"
#include "engine/preferences.h"
#include "engine/random.h"
#include "engine_fixture.h"
#include "test_content_root.h"

namespace Engine::Testing {
namespace {

std::vector<std::uint32_t> Draws(int count) {
  std::vector<std::uint32_t> draws;
  for (int i = 0; i < count; ++i) draws.push_back(Random::NextUInt());
  return draws;
}

TEST(RandomTest, ASeedGivesTheSameSequenceAndStateCanBeRestored) {
  Random::InitState(42);
  const auto first = Draws(8);
  Random::InitState(42);
  EXPECT_EQ(Draws(8), first);
  Random::InitState(43);
  EXPECT_NE(Draws(8), first);

  Random::InitState(7);
  const auto saved = Random::GetState();
  const auto ahead = Draws(4);
  Random::SetState(saved);
  EXPECT_EQ(Draws(4), ahead);
}

TEST(RandomTest, IntegerRangesExcludeTheTopFloatRangesIncludeBothEnds) {
  Random::InitState(1);
  std::set<int> seen;
  for (int i = 0; i < 1000; ++i) seen.insert(Random::Range(0, 3));
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(Random::Range(5, 5), 5) << "an empty range gives its minimum";
  EXPECT_EQ(Random::Range(5, 2), 5);
  for (int i = 0; i < 1000; ++i) {
    const float value = Random::Range(-1.0f, 1.0f);
    ASSERT_GE(value, -1.0f);
    ASSERT_LE(value, 1.0f);
  }
  EXPECT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
}

class PreferencesTest : public ::testing::Test {
 protected:
  PreferencesTest() {
    Platform::SetDataDirectory(folder_.root());
    Preferences::Reload();
  }
  ~PreferencesTest() override { Preferences::Reload(); }
  TestContentRoot folder_;
};

TEST_F(PreferencesTest, SavedValuesAreReadBackWithTheirTypes) {
  Preferences::SetString("LocaleCode", "fr");
  Preferences::SetInt("Level", 12);
  Preferences::SetFloat("Volume", 0.25f);
  EXPECT_TRUE(Preferences::Dirty());
  Preferences::Save();
  EXPECT_FALSE(Preferences::Dirty());
  EXPECT_TRUE(std::filesystem::exists(Preferences::FilePath()));

  Preferences::Reload();
  EXPECT_EQ(Preferences::GetString("LocaleCode"), "fr");
  EXPECT_EQ(Preferences::GetInt("Level"), 12);
  EXPECT_FLOAT_EQ(Preferences::GetFloat("Volume"), 0.25f);
  EXPECT_EQ(Preferences::GetInt("LocaleCode", -1), -1) << "another type gives the default";
  EXPECT_EQ(Preferences::GetString("Missing", "none"), "none");

  Preferences::DeleteKey("Level");
  EXPECT_FALSE(Preferences::HasKey("Level"));
  Preferences::Reload();
  EXPECT_TRUE(Preferences::HasKey("Level")) << "unsaved changes are dropped by a reload";
}

TEST_F(PreferencesTest, TheRuntimeSavesChangesWhenItQuits) {
  {
    Runtime runtime;
    Preferences::SetInt("Runs", 3);
    runtime.Quit();
  }
  Preferences::Reload();
  EXPECT_EQ(Preferences::GetInt("Runs"), 3);
}

TEST_F(PreferencesTest, ADamagedFileIsReportedAndReadAsEmpty) {
  std::ofstream(Preferences::FilePath()) << "{ not json";
  Console::ClearEntries();
  Preferences::Reload();
  EXPECT_EQ(Preferences::GetInt("Level", 5), 5);
  EXPECT_FALSE(Console::Entries().empty());
}

// The device id lives in the data directory, like the preferences.
using DeviceIdTest = PreferencesTest;

TEST_F(DeviceIdTest, IsMadeOnceAndReadBackFromTheDataDirectory) {
  const std::string id = Platform::DeviceId();
  EXPECT_THAT(id, ::testing::MatchesRegex("[0-9a-f]{32}"));
  EXPECT_EQ(Platform::DeviceId(), id);
  Platform::SetDataDirectory(folder_.root());  // forgets the id in memory
  EXPECT_EQ(Platform::DeviceId(), id) << "a later run of the same device reads the same id";

  TestContentRoot otherDevice;
  Platform::SetDataDirectory(otherDevice.root());
  EXPECT_NE(Platform::DeviceId(), id);
  Platform::SetDataDirectory(folder_.root());
}

}  // namespace
}  // namespace Engine::Testing
