// Frame services beside the object model: the seeded random generator, saved preferences and
// the device id.
#include <gmock/gmock.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include "engine/platform.h"
#include "engine/preferences.h"
#include "engine/random.h"
#include "engine_fixture.h"
#include "test_content_root.h"

namespace Engine::Testing {
namespace {

// Checks that random sequences repeat from a seed, that preferences survive a save and reload,
// including damaged files and failing writes, and that a device keeps its id. These services are
// reached through static calls, so their state outlives a single test: the random tests seed
// first, and the preferences fixture points the platform at a scratch folder and then reloads.
// Preferences change in memory until Save or the runtime's Quit writes them, and Reload replaces
// memory with what the file holds.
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
  // The state is taken before drawing, so restoring it rewinds the generator and the same four
  // numbers come again.
  const auto saved = Random::GetState();
  const auto ahead = Draws(4);
  Random::SetState(saved);
  EXPECT_EQ(Draws(4), ahead);
}

TEST(RandomTest, IntegerRangesExcludeTheTopFloatRangesIncludeBothEnds) {
  Random::InitState(1);
  std::set<int> seen;
  // The fixed seed makes the 1000 draws repeatable, and they are plenty to meet each of the three
  // values; a 3 in the set would mean the top is included.
  for (int i = 0; i < 1000; ++i) seen.insert(Random::Range(0, 3));
  EXPECT_EQ(seen, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(Random::Range(5, 5), 5) << "an empty range gives its minimum";
  // A range whose top lies below its bottom also gives the first argument.
  EXPECT_EQ(Random::Range(5, 2), 5);
  for (int i = 0; i < 1000; ++i) {
    // Float arguments pick the overload that may return either end, hence the checks with >= and
    // <=.
    const float value = Random::Range(-1.0f, 1.0f);
    ASSERT_GE(value, -1.0f);
    ASSERT_LE(value, 1.0f);
  }
  EXPECT_EQ(Random::Range(2.5f, 2.5f), 2.5f);
}

class PreferencesTest : public ::testing::Test {
 protected:
  PreferencesTest() {
    // The directory has to be set before the reload, or the values would be read from the previous
    // folder.
    Platform::SetDataDirectory(folder_.root());
    Preferences::Reload();
  }
  // This body runs before folder_ is destroyed, so the reload still finds the folder. It drops
  // unsaved changes, which would otherwise stay in memory after the test.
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

  // The deletion is only in memory; the file still holds Level = 12, which the reload brings back.
  Preferences::DeleteKey("Level");
  EXPECT_FALSE(Preferences::HasKey("Level"));
  Preferences::Reload();
  EXPECT_TRUE(Preferences::HasKey("Level")) << "unsaved changes are dropped by a reload";
}

TEST_F(PreferencesTest, TheRuntimeSavesChangesWhenItQuits) {
  {
    Runtime runtime;
    Preferences::SetInt("Runs", 3);
    // There is no call to Save here, so the value can reach the file only through Quit.
    runtime.Quit();
  }
  Preferences::Reload();
  EXPECT_EQ(Preferences::GetInt("Runs"), 3);
}

TEST_F(PreferencesTest, ADamagedFileIsReportedAndReadAsEmpty) {
  // The temporary stream closes at the end of the statement, so the text is in the file before
  // Reload opens it.
  std::ofstream(Preferences::FilePath()) << "{ not json";
  Console::ClearEntries();
  Preferences::Reload();
  EXPECT_EQ(Preferences::GetInt("Level", 5), 5);
  EXPECT_FALSE(Console::Entries().empty());
}

// Reads the whole file unchanged, without newline translation; a file that can't be opened gives
// an empty string.
std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Keeps only entries of kind Error, in console order, so warnings and plain messages don't affect
// the checks.
std::vector<std::string> ConsoleErrors() {
  std::vector<std::string> errors;
  for (const auto& entry : Console::Entries()) {
    if (entry.kind == ConsoleEntryKind::Error) errors.push_back(entry.text);
  }
  return errors;
}

// A disk that is full: the temporary file the save writes through is a link to /dev/full,
// which takes the open but refuses every byte with ENOSPC.
TEST_F(PreferencesTest, ASaveOnAFullDiskFailsAndKeepsTheSavedFile) {
  Preferences::SetString("LocaleCode", "fr");
  // Makes the good file that the failed save must leave alone; the later comparisons mean nothing
  // without it, so the test stops here on failure.
  ASSERT_TRUE(Preferences::Save());
  const std::string saved = ReadBytes(Preferences::FilePath());
  auto temporary = Preferences::FilePath();
  // Appends to the file name itself, where /= would add a path component.
  temporary += ".tmp";
  std::filesystem::create_symlink("/dev/full", temporary);

  Console::ClearEntries();
  Preferences::SetString("LocaleCode", "de");
  EXPECT_FALSE(Preferences::Save());
  EXPECT_TRUE(Preferences::Dirty()) << "the change is still unsaved";
  EXPECT_THAT(ConsoleErrors(), ::testing::ElementsAre(::testing::AllOf(
                                   ::testing::HasSubstr("preferences could not be saved"),
                                   ::testing::HasSubstr("No space left on device"))));
  // symlink_status doesn't follow links, so this would notice the link to /dev/full having been
  // moved over the saved file.
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(Preferences::FilePath())));
  EXPECT_EQ(ReadBytes(Preferences::FilePath()), saved);
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(temporary)))
      << "the temporary is cleaned up";

  {
    // The failed save removed the link, so it is made again. "de" is still unsaved, which gives
    // Quit something to write.
    std::filesystem::create_symlink("/dev/full", temporary);
    Runtime runtime;
    Console::ClearEntries();
    runtime.Quit();
    EXPECT_EQ(ConsoleErrors().size(), 1u) << "the save when the runtime quits reports it too";
  }
  Preferences::Reload();
  EXPECT_EQ(Preferences::GetString("LocaleCode"), "fr") << "the next run starts from the last good save";

  // The reload dropped the unsaved "de", so it is set again.
  Preferences::SetString("LocaleCode", "de");
  EXPECT_TRUE(Preferences::Save()) << "room on the disk again";
  Preferences::Reload();
  EXPECT_EQ(Preferences::GetString("LocaleCode"), "de");
}

TEST_F(PreferencesTest, AStringThatIsNotUtf8IsSavedWithReplacementsAndLaterSavesWork) {
  // The bytes FF and FE never occur in UTF-8. Each becomes one U+FFFD, written EF BF BD, so two
  // bad bytes are read back as two replacements.
  Preferences::SetString("Name", "ok\xff\xfe");
  EXPECT_TRUE(Preferences::Save());
  Preferences::SetInt("Level", 4);
  EXPECT_TRUE(Preferences::Save());
  Preferences::Reload();
  EXPECT_EQ(Preferences::GetString("Name"), "ok\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(Preferences::GetInt("Level"), 4);
}

TEST_F(PreferencesTest, AFileNestedTooDeepIsReadAsEmpty) {
  // The brackets balance, so depth alone is the reason to refuse the file: 100000 levels against a
  // limit of 256.
  std::ofstream(Preferences::FilePath()) << "{\"a\": " << std::string(100000, '[')
                                         << std::string(100000, ']') << "}";
  Console::ClearEntries();
  Preferences::Reload();
  EXPECT_FALSE(Preferences::HasKey("a"));
  // Stops the test if nothing was reported, since back() on an empty list is undefined.
  ASSERT_FALSE(Console::Entries().empty());
  EXPECT_THAT(Console::Entries().back().text, ::testing::HasSubstr("deeper than 256 levels"));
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
  // otherDevice removes its folder at the end of this scope, while the fixture's destructor still
  // reloads preferences; the directory must point to folder_ again by then.
  Platform::SetDataDirectory(folder_.root());
}

}  // namespace
}  // namespace Engine::Testing
