// The depth-limited JSON reading that every reader of outside JSON goes through.
#include "engine/json_reader.h"

#include <gmock/gmock.h>

#include <string>

namespace Engine::Testing {
namespace {

std::string Nested(std::size_t depth, const std::string& inner = "") {
  std::string text;
  for (std::size_t i = 0; i < depth; ++i) text += i % 2 ? "{\"k\": " : "[";
  text += inner.empty() ? "1" : inner;
  for (std::size_t i = depth; i-- > 0;) text += i % 2 ? "}" : "]";
  return text;
}

TEST(JsonReaderTest, ReadsUpToTheLimitAndRefusesOneLevelMore) {
  EXPECT_TRUE(ParseJson(Nested(kJsonDepthLimit)).is_array());
  EXPECT_THROW(ParseJson(Nested(kJsonDepthLimit + 1)), JsonDepthError);
  // 100,000 levels: nothing recursive ever sees it.
  try {
    ParseJson<nlohmann::json>(std::string(100000, '[') + std::string(100000, ']'));
    ADD_FAILURE() << "parsed";
  } catch (const JsonDepthError& error) {
    EXPECT_STREQ(error.what(), "JSON nests arrays and objects deeper than 256 levels");
  }
  // Depth counts nesting, not the number of arrays and objects side by side.
  std::string wide = "[";
  for (int i = 0; i < 1000; ++i) wide += (i ? "," : "") + Nested(200);
  EXPECT_EQ(ParseJson(wide + "]").size(), 1000u);
}

TEST(JsonReaderTest, TextThatIsNotJsonRaisesTheLibrarysParseError) {
  EXPECT_THROW(ParseJson("{\"a\": "), nlohmann::ordered_json::parse_error);
  EXPECT_THROW(ParseJson(Nested(10, "x")), nlohmann::ordered_json::parse_error);
  EXPECT_EQ(ParseJson("{\"b\": 1, \"a\": 2}").begin().key(), "b") << "ordered documents keep member order";
}

}  // namespace
}  // namespace Engine::Testing
