// The locale table: loading through the package reader, the current code, lookups with and
// without a table, placeholders, reloads after a package update, files that fail, and the
// same from Lua.
#include "locale/localization.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "lua/lua_runtime_fixture.h"
#include "package/package_test_support.h"
#include "package/package_writer.h"

namespace Korvel::Locale {
namespace {

using ::testing::ElementsAre;
using ::testing::EndsWith;
using ::testing::HasSubstr;
using Package::PackageLoader;
using Package::PackageWriter;

// Two entries exist for particular checks: "bad" names argument 1, which is missing when a test
// passes a single argument, and "greet" has no French counterpart, so it shows whether a language
// change merges tables or replaces them.
const char* const kEnglish = R"({"title": "Towers", "level": "Level {0}", "greet": "Hello {0}, wave {1}",
                                 "bad": "Level {1}"})";
const char* const kFrench = R"({"title": "Tours", "level": "Niveau {0}"})";

// Localization's table, current code and event are static and shared by all tests, so the fixture
// clears the table before and after each one.
class LocalizationTest : public Package::testing::PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    Localization::Clear();
    // Subscribing after Clear keeps whatever Clear does out of the count.
    subscription = Localization::OnLanguageChanged.Add([this] { ++changes; });
  }
  void TearDown() override {
    // The handler captures this fixture while the event is static and outlives it, so it must come
    // off before the fixture is destroyed.
    Localization::OnLanguageChanged.Remove(subscription);
    Localization::Clear();
    PackageTest::TearDown();
  }
  // Packs the files (logical path -> text) as the package set the reader serves.
  void WritePackages(const std::map<std::string, std::string>& files) {
    PackageWriter writer;
    for (const auto& [path, text] : files) writer.Add(path, text);
    writer.Write(directory.Path(), "1.0.15", "1.0.15", "http://localhost/");
    // A test may write twice, and both sets carry the version 1.0.15. The reset follows the write
    // so that later loads go by the new files.
    PackageLoader::Reset();
  }
  // Keeps the text of error entries only, in console order. Matching the result with ElementsAre
  // therefore also proves that no other error was logged.
  static std::vector<std::string> ErrorLines() {
    std::vector<std::string> lines;
    for (const auto& entry : Engine::Console::Entries()) {
      if (entry.kind == Engine::ConsoleEntryKind::Error) lines.push_back(entry.text);
    }
    return lines;
  }

  int changes = 0;
  Event<>::SubscriptionId subscription = 0;
};

TEST_F(LocalizationTest, NothingIsFoundBeforeATableLoads) {
  EXPECT_FALSE(Localization::Ready());
  EXPECT_EQ(Localization::LocaleCode(), "");
  // A value that is not empty beforehand shows that a failed TryGet empties its output instead of
  // leaving it alone.
  std::string value = "stale";
  EXPECT_FALSE(Localization::TryGet("title", value));
  EXPECT_EQ(value, "");
  EXPECT_EQ(Localization::Get("title"), std::nullopt);
  // Formatting a key that is not there gives the key in brackets and a line, never an error.
  EXPECT_EQ(Localization::Get("DownloadFileFail", "http://x/p", "HTTP 404"), "[DownloadFileFail]");
  // One line in all: the failed TryGet and the plain Get above logged nothing.
  EXPECT_THAT(ErrorLines(), ElementsAre(EndsWith("[Localize] Key=DownloadFileFail not found")));
}

TEST_F(LocalizationTest, SettingTheCodeLoadsItsTableOnceAndAnnouncesIt) {
  WritePackages({{"Locales/en.json", kEnglish}, {"Locales/fr.json", kFrench}});
  Localization::SetLocaleCode("en");
  EXPECT_TRUE(Localization::Ready());
  EXPECT_EQ(Localization::LocaleCode(), "en");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Localization::Get("title"), "Towers");

  Localization::SetLocaleCode("en");  // the current code: no load, no announcement
  EXPECT_EQ(changes, 1);

  Localization::SetLocaleCode("fr");
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(Localization::LocaleCode(), "fr");
  std::string value;
  EXPECT_TRUE(Localization::TryGet("title", value));
  EXPECT_EQ(value, "Tours");
  // The table is replaced as a whole: English keys are gone.
  EXPECT_FALSE(Localization::TryGet("greet", value));
  // The string still held "Tours" from the lookup before, so the miss did empty it.
  EXPECT_EQ(value, "");
  EXPECT_TRUE(ErrorLines().empty());
}

TEST_F(LocalizationTest, PlaceholdersAreFilledFromTheArguments) {
  WritePackages({{"Locales/en.json", kEnglish}});
  ASSERT_TRUE(Localization::LoadLocaleFile("en"));
  EXPECT_EQ(Localization::Get("level", 3), "Level 3");
  EXPECT_EQ(Localization::Get("greet", "Ann", 3), "Hello Ann, wave 3");
  // A vector stands for the whole argument list: "Ann" fills {0} and "7" fills {1}.
  const std::vector<std::string> args = {"Ann", "7"};
  EXPECT_EQ(Localization::Get("greet", args), "Hello Ann, wave 7");
  // A value that names an argument it was not given is an error of the caller's.
  try {
    // The text is "Level {1}" and the single argument 3 is number 0, so {1} has nothing to take.
    // The error names the key, so the faulty entry can be found.
    Localization::Get("bad", 3);
    FAIL() << "expected a LocaleError";
  } catch (const LocaleError& error) {
    EXPECT_THAT(error.what(), HasSubstr("\"bad\""));
  }
  EXPECT_EQ(Localization::Get("missing", 1), "[missing]");
}

TEST_F(LocalizationTest, AFileThatFailsLeavesTheTableAsItWas) {
  // Each bad file fails differently: a document that is an array, a value that is not a string,
  // and text that does not parse. number.json also has a valid "title", so a partly applied load
  // would show up as "ok" below.
  WritePackages({{"Locales/en.json", kEnglish},
                 {"Locales/list.json", "[1, 2]"},
                 {"Locales/number.json", R"({"title": "ok", "count": 3})"},
                 {"Locales/text.json", "not json"},
                 {"Locales/bom.json", "\xEF\xBB\xBF{\"title\": \"with a mark\"}"}});
  Localization::SetLocaleCode("en");
  ASSERT_EQ(changes, 1);

  Localization::SetLocaleCode("de");  // no such file
  // A missing file is logged and does not throw, unlike the files below, which are found but have
  // the wrong content.
  EXPECT_THAT(ErrorLines(), ElementsAre(EndsWith("Load localize file Locales/de.json failed")));

  for (const char* code : {"list", "number", "text"}) {
    EXPECT_THROW(Localization::LoadLocaleFile(code), LocaleError) << code;
  }
  // The code is still "en" although SetLocaleCode was given "de": a failed load changes neither
  // the code nor the table, and announces nothing.
  EXPECT_EQ(Localization::LocaleCode(), "en");
  EXPECT_EQ(Localization::Get("title"), "Towers");
  EXPECT_EQ(changes, 1);

  // A UTF-8 byte-order mark in front of the document is not part of it.
  EXPECT_TRUE(Localization::LoadLocaleFile("bom"));
  EXPECT_EQ(Localization::Get("title"), "with a mark");
}

TEST_F(LocalizationTest, AnUnreadablePackageIsAFailedLoad) {
  WritePackages({{"Locales/en.json", kEnglish}});
  // The package is resolved while it is still intact, then its file is overwritten. The load then
  // ends like that of a missing file, with false and an error line, not with a LocaleError.
  const auto package = PackageFile(PackageLoader::ResolvePackage("Locales/en.json"));
  Package::testing::WriteFile(package, Package::testing::Bytes("not a package at all"));
  EXPECT_FALSE(Localization::LoadLocaleFile("en"));
  EXPECT_FALSE(Localization::Ready());
  EXPECT_THAT(ErrorLines(), ElementsAre(EndsWith("Load localize file Locales/en.json failed")));
}

TEST_F(LocalizationTest, ReloadReadsTheCurrentCodeAgain) {
  WritePackages({{"Locales/en.json", kEnglish}});
  Localization::SetLocaleCode("en");
  WritePackages({{"Locales/en.json", R"({"title": "Towers 2"})"}});
  // Setting "en" again would do nothing, as it is the current code; Reload is the way to read the
  // same file anew.
  EXPECT_TRUE(Localization::Reload());
  EXPECT_EQ(Localization::Get("title"), "Towers 2");
  // One announcement from SetLocaleCode and one from Reload.
  EXPECT_EQ(changes, 2);
}

using LocalizationLuaTest = Testing::LuaRuntimeTest;

// This runs on the Lua fixture, so the packages, the package root and the cleared table are set up
// and undone by hand here.
TEST_F(LocalizationLuaTest, ScriptsLoadLookUpAndHearLanguageChanges) {
  Testing::ScratchDirectory directory{"korvel-locale"};
  PackageWriter writer;
  writer.Add("Locales/en.json", kEnglish);
  writer.Add("Locales/zh-CN.json", R"({"title": "塔"})");
  writer.Write(directory.Path(), "1.0.15", "1.0.15", "http://localhost/");
  // The root is static state of the loader, so it is kept here and put back at the end for the
  // tests that follow.
  const auto oldRoot = PackageLoader::PackageRoot();
  PackageLoader::SetPackageRoot(directory.Path() / "Packages");
  Localization::Clear();

  // In Lua, TryGet returns the flag and the value as two results, and a missing key gives nil.
  // `failed` holds pcall's success flag, so `not failed` means that the call raised an error.
  Run(R"(
    local L = Korvel.Locale.Localization
    assert(not L.Ready)
    local ok, value = L.TryGet('title')
    assert(ok == false and value == '', tostring(value))
    heard = 0
    L.OnLanguageChanged:Add(function() heard = heard + 1 end)
    L.LocaleCode = Korvel.Locale.LocaleCode.GetCode(10)
    assert(L.Ready and L.LocaleCode == 'en' and heard == 1)
    assert(L.Get('title') == 'Towers' and L.Get('nothing') == nil)
    assert(L.Get('greet', 'Ann', 3) == 'Hello Ann, wave 3')
    assert(L.LocaleFile('fr') == 'Locales/fr.json')
    ok, value = L.TryGet('level')
    assert(ok and value == 'Level {0}')
    local failed, message = pcall(L.Get, 'bad', 3)
    assert(not failed and message:find('"bad"'), message)
    L.LocaleCode = Korvel.Locale.LocaleCode.GetCode(6)
    assert(L.Get('title') == '塔' and heard == 2)
    assert(L.LoadLocaleFile('de') == false and L.LocaleCode == 'zh-CN')
  )");
  EXPECT_THAT(ConsoleErrors(), HasSubstr("Load localize file Locales/de.json failed"));
  // The script never removes its handler, so the event is cleared here to keep a Lua function from
  // staying in a static event after its runtime is gone.
  Localization::OnLanguageChanged.Clear();
  Localization::Clear();
  PackageLoader::SetPackageRoot(oldRoot);
}

}  // namespace
}  // namespace Korvel::Locale
