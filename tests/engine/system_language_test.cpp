// The platform's settings for headless runs: the system language from a setting, the
// environment or the locale, and the screen's size and density.
#include <gmock/gmock.h>

#include <cstdlib>
#include <map>
#include <optional>
#include <stdexcept>

#include "engine/platform.h"
#include "engine/screen.h"
#include "engine/system_language.h"
#include "engine_fixture.h"

namespace Engine::Testing {
namespace {

using ::testing::ElementsAre;

// Sets environment variables for one test and puts back what was there.
class Environment {
 public:
  // Runs even when a failed assertion leaves the test early. A saved nullopt means the variable
  // did not exist, so it is removed again instead of being set to an empty string.
  ~Environment() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        ::setenv(name.c_str(), value->c_str(), 1);
      } else {
        ::unsetenv(name.c_str());
      }
    }
  }
  // A null value removes the variable for the test.
  void Set(const std::string& name, const char* value) {
    // Only the first call for a name records the old value; a later one would record the test's
    // own setting, and the destructor would then restore that.
    if (!saved_.count(name)) {
      const char* old = std::getenv(name.c_str());
      // Copied into a string because the pointer from getenv may no longer be valid once setenv
      // changes the variable.
      saved_[name] = old ? std::optional<std::string>(old) : std::nullopt;
    }
    if (value) {
      ::setenv(name.c_str(), value, 1);
    } else {
      ::unsetenv(name.c_str());
    }
  }

 private:
  std::map<std::string, std::optional<std::string>> saved_;
};

TEST(SystemLanguageTest, LocaleNamesGiveTheirLanguage) {
  struct Case {
    const char* locale;
    SystemLanguage language;
  };
  // The encoding after the dot doesn't decide the language. For Chinese the region or script does:
  // CN, SG and Hans give Simplified, TW and HK Traditional, and a bare "zh" stays plain Chinese.
  // "iw" is the former code for Hebrew.
  const Case cases[] = {
      {"fr_FR.UTF-8", SystemLanguage::French},      {"de", SystemLanguage::German},
      {"pt_BR", SystemLanguage::Portuguese},         {"nb_NO.UTF-8", SystemLanguage::Norwegian},
      {"sr_RS@latin", SystemLanguage::SerboCroatian}, {"iw_IL", SystemLanguage::Hebrew},
      {"zh", SystemLanguage::Chinese},               {"zh_CN.GB2312", SystemLanguage::ChineseSimplified},
      {"zh_SG", SystemLanguage::ChineseSimplified},  {"zh-Hans", SystemLanguage::ChineseSimplified},
      {"zh_TW.UTF-8", SystemLanguage::ChineseTraditional}, {"zh_HK", SystemLanguage::ChineseTraditional},
      {"C", SystemLanguage::English},                {"C.UTF-8", SystemLanguage::English},
      {"POSIX", SystemLanguage::English},            {"xx_YY", SystemLanguage::Unknown},
      {"", SystemLanguage::Unknown},
  };
  for (const auto& c : cases) EXPECT_EQ(LanguageFromLocale(c.locale), c.language) << c.locale;
  // The numbers matter because a setting may give a language by its number; reordering the
  // enumeration would change what such settings mean.
  EXPECT_EQ(static_cast<int>(SystemLanguage::ChineseSimplified), 40);
  EXPECT_EQ(static_cast<int>(SystemLanguage::Unknown), 42);
  EXPECT_STREQ(ToString(SystemLanguage::SerboCroatian), "SerboCroatian");
}

TEST(SystemLanguageTest, ALanguageIsWrittenAsItsNameItsNumberOrALocale) {
  EXPECT_EQ(ParseSystemLanguage("french"), SystemLanguage::French);
  EXPECT_EQ(ParseSystemLanguage("ChineseTraditional"), SystemLanguage::ChineseTraditional);
  EXPECT_EQ(ParseSystemLanguage("22"), SystemLanguage::Japanese);
  EXPECT_EQ(ParseSystemLanguage("ko_KR"), SystemLanguage::Korean);
  // 42 is Unknown, so 43 lies just past the end of the range, as -1 lies before its start. Text
  // that can't be read gives nullopt and not Unknown, which lets a caller tell it apart and try
  // another source.
  EXPECT_EQ(ParseSystemLanguage("43"), std::nullopt);
  EXPECT_EQ(ParseSystemLanguage("-1"), std::nullopt);
  EXPECT_EQ(ParseSystemLanguage("Klingon"), std::nullopt);
  EXPECT_EQ(ParseSystemLanguage(""), std::nullopt);
}

TEST(PlatformLanguageTest, ASettingComesFirstThenKorvelLanguageThenTheLocale) {
  Environment environment;
  Console::ClearEntries();
  struct Case {
    const char* korvelLanguage;
    const char* lcAll;
    const char* lang;
    SystemLanguage language;
    bool warns;
  };
  // The rows remove one source after another. "Elvish" can't be read, so it costs one warning and
  // the search goes on to LANG; with nothing set the result is English.
  const Case cases[] = {
      {"Japanese", "fr_FR", nullptr, SystemLanguage::Japanese, false},
      {nullptr, "fr_FR", "de_DE", SystemLanguage::French, false},
      {nullptr, nullptr, "de_DE", SystemLanguage::German, false},
      {"Elvish", nullptr, "de_DE", SystemLanguage::German, true},
      {nullptr, nullptr, nullptr, SystemLanguage::English, false},
  };
  for (const auto& c : cases) {
    environment.Set("KORVEL_LANGUAGE", c.korvelLanguage);
    environment.Set("LC_ALL", c.lcAll);
    // Cleared so that a value from the machine running the tests can't come between LC_ALL and
    // LANG.
    environment.Set("LC_MESSAGES", nullptr);
    environment.Set("LANG", c.lang);
    Console::ClearEntries();
    // Forgets the language found for the previous row, so the next query looks at the variables
    // just set.
    Platform::ResetSystemLanguage();
    EXPECT_EQ(Platform::GetSystemLanguage(), c.language);
    EXPECT_EQ(Console::Entries().size(), c.warns ? 1u : 0u);
  }
  Platform::SetSystemLanguage(SystemLanguage::Thai);
  EXPECT_EQ(Platform::GetSystemLanguage(), SystemLanguage::Thai);
  // Thai is held in static state and would otherwise reach later tests.
  Platform::ResetSystemLanguage();
}

TEST(ScreenTest, TheSizeComesFromKorvelScreenOrTheDefault) {
  Environment environment;
  struct Case {
    const char* setting;
    int width;
    int height;
    float dpi;
  };
  // A malformed setting is refused as a whole: "800x600junk" and "800x600@" give the default 1920
  // × 1080 at 96, not the 800 × 600 they begin with, and a zero width is refused too.
  const Case cases[] = {
      {nullptr, 1920, 1080, 96},   {"1280x720", 1280, 720, 96}, {"800x600@160", 800, 600, 160},
      {"800x600junk", 1920, 1080, 96}, {"0x600", 1920, 1080, 96}, {"800x600@", 1920, 1080, 96},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting ? c.setting : "(unset)");
    environment.Set("KORVEL_SCREEN", c.setting);
    Screen::Reset();
    EXPECT_EQ(Screen::Width(), c.width);
    EXPECT_EQ(Screen::Height(), c.height);
    EXPECT_EQ(Screen::Dpi(), c.dpi);
  }
  environment.Set("KORVEL_SCREEN", nullptr);
  Screen::Reset();
  int changes = 0;
  const auto id = Screen::SizeChanged.Add([&] { ++changes; });
  // This is the size already in force after the reset, so it raises nothing; only the change to
  // 640 × 480 counts.
  Screen::SetResolution(1920, 1080);
  Screen::SetResolution(640, 480);
  EXPECT_EQ(changes, 1);
  EXPECT_THROW(Screen::SetResolution(0, 480), std::invalid_argument);
  EXPECT_THROW(Screen::SetDpi(0), std::invalid_argument);
  // The handler refers to the local changes, while SizeChanged outlives the test, so it is removed
  // before the reset can raise it and before the counter goes out of scope.
  Screen::SizeChanged.Remove(id);
  Screen::Reset();
}

}  // namespace
}  // namespace Engine::Testing
