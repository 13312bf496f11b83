/*
 * Checks the text helpers and the insertion-ordered map against exact expected results. The larger
 * tests walk a local array of cases and print the input on a mismatch, so one failure names its
 * case and the remaining cases still run. The lenient and the strict formatter share several
 * inputs, which shows where they agree and where one keeps text that the other refuses.
 */
#include "base/text.h"

#include <gtest/gtest.h>

#include "base/ordered_map.h"

namespace Korvel {
namespace {

TEST(Text, FormatFillsNumberedPlaceholders) {
  struct Case {
    std::string format;
    std::string expected;
  };
  const Case cases[] = {
      {"{0} {1}", "a 1"},
      {"{1}-{0}-{1}", "1-a-1"},
      {"{2}", "{2}"},             // no such argument: kept
      {"{x} {", "{x} {"},         // not a placeholder: kept
      {"{{0}} }}", "{0} }"},      // doubled braces stand for one
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(Format(c.format, "a", 1), c.expected) << c.format;
}

TEST(Text, TryFormatRefusesWhatFormatKeeps) {
  // The strict formatter takes arguments that are already text, so the number 1 of the test above
  // becomes "1" here.
  const std::string args[] = {"a", "1"};
  struct Case {
    std::string format;
    std::optional<std::string> expected;
  };
  // An empty format succeeds with an empty string, which is a different result from nullopt.
  const Case cases[] = {
      {"{0} {1}", "a 1"},
      {"{{0}} }}", "{0} }"},
      {"plain", "plain"},
      {"", ""},
      {"{2}", std::nullopt},       // no such argument
      {"{x}", std::nullopt},       // not a placeholder
      {"{0", std::nullopt},        // unclosed
      {"a {", std::nullopt},       // lone opening brace at the end
      {"a } b", std::nullopt},     // lone closing brace
      {"{}", std::nullopt},
      {"{0:N0}", std::nullopt},    // no format specifiers
  };
  for (const auto& c : cases) EXPECT_EQ(TryFormatList(c.format, args), c.expected) << c.format;
}

TEST(Text, GroupedNumbers) {
  struct Case {
    std::int64_t value;
    const char* text;
  };
  // Groups of three are counted from the right and the sign is no digit, so -999 stays whole.
  // INT64_MIN has no positive counterpart in 64 bits, so negating it first would overflow.
  const Case cases[] = {
      {0, "0"},           {999, "999"},         {1000, "1 000"},
      {1234567, "1 234 567"}, {-1500, "-1 500"}, {-999, "-999"},
      {1000000, "1 000 000"}, {INT64_MIN, "-9 223 372 036 854 775 808"},
  };
  for (const auto& c : cases) EXPECT_EQ(GroupedNumberText(c.value), c.text) << c.value;
}

TEST(Text, TextFormsOfValues) {
  EXPECT_EQ(ToText(0.033f), "0.033");
  EXPECT_EQ(ToText(2.0f), "2");
  EXPECT_EQ(ToText(-1.5), "-1.5");
  EXPECT_EQ(ToText(1e20f), "1E+20");
  EXPECT_EQ(ToText(true), "True");
  EXPECT_EQ(ToText(-42), "-42");
  EXPECT_EQ(ToText(std::optional<int>()), "");
  EXPECT_EQ(Join(" ", "a", 1, 2.5f), "a 1 2.5");
  EXPECT_EQ(Join(" "), "");
}

TEST(Text, GeneralTextKeepsSevenSignificantDigits) {
  struct Case {
    float value;
    const char* expected;
  };
  // 1234567 fits seven digits, while 12345678 has eight and is rounded into exponent form.
  // 1.0000001 rounds to 1 and loses its trailing zeros.
  const Case cases[] = {
      {123.5f, "123.5"},       {1.0f / 3.0f, "0.3333333"}, {1.0000001f, "1"},
      {1234567.0f, "1234567"}, {12345678.0f, "1.234568E+07"}, {0.00001f, "1E-05"},
      {0.0f, "0"},             {-2.5f, "-2.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(ToGeneralText(c.value, 7), c.expected) << c.value;
}

TEST(Text, SplitKeepsEmptyParts) {
  EXPECT_EQ(Split("a,,b", ','), (std::vector<std::string>{"a", "", "b"}));
  EXPECT_EQ(Split("", ','), (std::vector<std::string>{""}));
}

TEST(OrderedMap, WalksInInsertionOrderAcrossRemovals) {
  OrderedMap<std::pair<int, int>, std::string> map;
  map.Insert({2, 0}, "a");
  map.Insert({0, 1}, "b");
  map.Insert({1, 1}, "c");
  EXPECT_FALSE(map.Insert({2, 0}, "again"));
  EXPECT_TRUE(map.Remove({0, 1}));
  map[{0, 1}] = "d";  // re-added: goes to the end
  map[{2, 0}] = "e";  // existing: keeps its place
  // The removal leaves a, c; re-adding gives a, c, d; overwriting the first value gives e, c, d.
  std::string order;
  for (const auto& [key, value] : map) order += value;
  EXPECT_EQ(order, "ecd");
  EXPECT_EQ(*map.Find({1, 1}), "c");
  EXPECT_EQ(map.Find({5, 5}), nullptr);
  OrderedMap<std::pair<int, int>, std::string> copy = map;
  map.Clear();
  EXPECT_EQ(copy.Count(), 3u);
  EXPECT_EQ(copy.begin()->second, "e");
}

}  // namespace
}  // namespace Korvel
