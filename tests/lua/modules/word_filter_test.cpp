#include "lua/modules/word_filter.h"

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
