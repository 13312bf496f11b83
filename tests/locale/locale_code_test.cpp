/*
 * Checks the mapping from a numeric system language to a locale code against a table of pairs,
 * including 42, 43 and -1, which give the empty string, not an error.
 */
#include "locale/locale_code.h"

#include <gtest/gtest.h>

namespace Korvel::Locale {
namespace {

TEST(LocaleCodeTest, CodesOfTheSystemLanguages) {
  struct Case {
    std::int32_t language;
    const char* code;
  };
  const Case cases[] = {
      {0, "af"},  {1, "ar"},       {6, "zh-CN"},    {9, "nl"},  {10, "en"}, {14, "fr"},
      {15, "de"}, {26, "no"},      {31, "hr"},      {34, "es"}, {39, "vi"}, {40, "zh-hans"},
      {41, "zh-hant"}, {42, ""},   {43, ""},        {-1, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LocaleCode::GetCode(c.language), c.code) << c.language;
}

}  // namespace
}  // namespace Korvel::Locale
