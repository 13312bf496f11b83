#include "lua/modules/word_filter.h"

#include <random>

#include "lua/modules/module_fixture.h"

namespace Korvel::Testing {
namespace {

TEST(WordFilterTest, FindsLeftmostLongestAcrossOverlappingWords) {
  WordFilter filter;
  for (const char* word : {"he", "she", "his", "hers", "abcde", "bc"}) filter.Add(word);
  struct Case {
    const char* text;
    std::size_t begin, end;
  };
  const Case cases[] = {
      {"ushers", 1, 4},   // she beats he (later start) and hers (later start)
      {"xhersx", 1, 5},   // hers, the longest starting at 1
      {"zabcdez", 1, 6},  // bc ends first but abcde starts first
      {"abcdx", 1, 3},    // abcde never completes: bc
  };
  for (const Case& c : cases) {
    auto match = filter.FindFirst(c.text);
    ASSERT_TRUE(match) << c.text;
    EXPECT_EQ(match->begin, c.begin) << c.text;
    EXPECT_EQ(match->end, c.end) << c.text;
  }
  EXPECT_FALSE(filter.FindFirst("nothing to see"));
  EXPECT_FALSE(WordFilter().Test("anything"));
}

TEST(WordFilterTest, FailureLinksFindWordsInsideFailedLongerOnes) {
  // Classic automaton traps: the scan must fall back along suffixes without rescanning.
  WordFilter filter;
  for (const char* word : {"aab", "ab", "bab", "aaaaaa"}) filter.Add(word);
  EXPECT_EQ(filter.Mask("aaaab", "#"), "aa###");
  EXPECT_EQ(filter.Mask("aaaaaab", "#"), "#######");
  EXPECT_EQ(filter.Mask("babab", "#"), "#####");
  EXPECT_EQ(filter.Mask("xaxbx", "#"), "xaxbx");
}

// The automaton against a brute-force search over every position, on random words and texts
// over a small alphabet (so that words overlap and share prefixes and suffixes often).
TEST(WordFilterTest, AgreesWithBruteForceOnRandomInput) {
  std::mt19937 random(20261222);
  const std::string alphabet = "abAB";
  auto make = [&](std::size_t maxLength) {
    std::string s(1 + random() % maxLength, 'a');
    for (char& c : s) c = alphabet[random() % alphabet.size()];
    return s;
  };
  const auto lower = [](std::string s) {
    for (char& c : s) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    return s;
  };
  for (int round = 0; round < 300; ++round) {
    WordFilter filter;
    std::vector<std::string> words;
    for (int i = 0, n = 1 + random() % 6; i < n; ++i) {
      words.push_back(lower(make(5)));
      filter.Add(words.back());
    }
    const std::string text = make(30);
    const std::string folded = lower(text);
    std::vector<bool> covered(text.size() + 1, false);  // covered[i]: byte i is in a match
    std::optional<WordFilter::Match> first;
    for (std::size_t begin = 0; begin < text.size(); ++begin) {
      for (const std::string& word : words) {
        if (folded.compare(begin, word.size(), word) != 0) continue;
        for (std::size_t i = begin; i < begin + word.size(); ++i) covered[i] = true;
        if (!first || begin < first->begin || (begin == first->begin && begin + word.size() > first->end)) {
          first = WordFilter::Match{begin, begin + word.size()};
        }
      }
    }
    std::string masked = text;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (covered[i]) masked[i] = '#';
    }
    SCOPED_TRACE("text " + text);
    EXPECT_EQ(filter.Mask(text, "#"), masked);
    EXPECT_EQ(filter.Test(text), first.has_value());
    const auto found = filter.FindFirst(text);
    ASSERT_EQ(found.has_value(), first.has_value());
    if (found) {
      EXPECT_EQ(found->begin, first->begin);
      EXPECT_EQ(found->end, first->end);
    }
  }
}

using WfModuleTest = LuaModulesTest;

TEST_F(WfModuleTest, LoadTestFindAndMaskThroughLua) {
  EXPECT_EQ(Run(R"lua(
    local wf = require "korvel.wf.c"
    local filter = wf.new { "bad", "Worse", "\u{574f}\u{86cb}" }
    eq(#filter, 3, "count")
    eq(filter:load("evil\r\nbad\n\nugly\n"), 2, "new words from lines")
    eq(filter:count(), 5, "count after load")
    eq(filter:test("a BAD day"), true, "ASCII case folded")
    eq(filter:test("a good day"), false, "clean")
    local first, last, word = filter:find("so wORSE and bad")
    eq(first, 4, "first"); eq(last, 8, "last"); eq(word, "wORSE", "matched text as written")
    eq(filter:find("clean"), nil, "no match")
    -- Masking replaces each UTF-8 character of a match, keeping the rest byte for byte.
    local masked, ranges = filter:mask("\u{4f60}\u{662f}\u{574f}\u{86cb}, Bad!")
    eq(masked, "\u{4f60}\u{662f}**, ***!", "masked")
    eq(ranges, 2, "ranges")
    eq(filter:mask("badbad ugly", "\u{2605}"), "\u{2605}\u{2605}\u{2605}\u{2605}\u{2605}\u{2605} \u{2605}\u{2605}\u{2605}\u{2605}", "touching matches, multibyte replacement")
    eq(filter:mask(""), "", "empty text")
    filter:clear()
    eq(filter:test("bad"), false, "cleared")
    -- Bad arguments are Lua errors with the culprit named.
    local ok, message = pcall(wf.new, { "fine", 42 })
    eq(ok, false); assert(message:find("word 2 is not a string"), message)
    ok, message = pcall(filter.test, filter)
    eq(ok, false); assert(message:find("bad argument #2"), message)
    ok, message = pcall(filter.test, {}, "x")
    eq(ok, false); assert(message:find("korvel.wf.filter expected"), message)
    eq(getmetatable(filter), "word filter", "metatable hidden")
  )lua"),
            "");
}

TEST_F(WfModuleTest, MalformedUtf8IsMaskedByteByByte) {
  EXPECT_EQ(Run(R"lua(
    local filter = require("korvel.wf.c").new { "x\xff" }
    eq(filter:mask("ax\xffb"), "a**b", "stray byte is one character")
  )lua"),
            "");
}

}  // namespace
}  // namespace Korvel::Testing
