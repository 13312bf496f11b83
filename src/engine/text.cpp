/*
 * Stores the label's text and style, marks the graphic dirty when one of them changes, and works
 * out the text without markup. The stored text keeps its tags; ShownText builds a stripped copy on
 * each call, in one pass from left to right, and IsKnownTag decides which bracketed pieces
 * disappear.
 */
#include "engine/text.h"

#include <algorithm>
#include <array>
#include <cctype>

namespace Engine {
namespace {

constexpr std::array<std::string_view, 34> kTags = {
    "align", "alpha", "b", "br", "color", "cspace", "font", "gradient", "i", "indent",
    "line-height", "link", "lowercase", "margin", "mark", "material", "nobr", "noparse", "pos",
    "quad", "rotate", "s", "size", "smallcaps", "space", "sprite", "style", "sub", "sup", "u",
    "uppercase", "voffset", "width", "#"};

// The tag's name: what follows '<' or "</" up to '=', a blank or the end. "#ff0000" is the
// colour shorthand.
bool IsKnownTag(std::string_view inside) {
  // Opening and closing tags share one test: "/color" and "color=red" both come down to "color".
  if (!inside.empty() && inside.front() == '/') inside.remove_prefix(1);
  if (!inside.empty() && inside.front() == '#') return true;
  const std::size_t end = inside.find_first_of("= ");
  std::string name(inside.substr(0, end));
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return std::find(kTags.begin(), kTags.end(), name) != kTags.end();
}

}  // namespace

void TextGraphic::SetText(std::string text) {
  if (Change(text_, std::move(text))) SetVerticesDirty();
}

void TextGraphic::SetFontSize(int size) {
  if (Change(fontSize_, size)) SetAllDirty();
}

void TextGraphic::SetAlignment(TextAnchor alignment) {
  if (Change(alignment_, alignment)) SetVerticesDirty();
}

void TextGraphic::SetSupportRichText(bool value) {
  if (Change(richText_, value)) SetVerticesDirty();
}

std::string TextGraphic::ShownText() const { return richText_ ? StripMarkup(text_) : text_; }

std::string TextGraphic::StripMarkup(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  std::size_t at = 0;
  // `at` is the first character not yet handled, and each pass moves it forward. An unclosed '<'
  // ends the loop, and the append after it keeps the tail as written.
  while (at < text.size()) {
    const std::size_t open = text.find('<', at);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find('>', open + 1);
    if (close == std::string_view::npos) break;
    const std::string_view inside = text.substr(open + 1, close - open - 1);
    // A '<' inside means the first one was plain text.
    const std::size_t nested = inside.rfind('<');
    if (nested != std::string_view::npos) {
      // Copies up to the last inner '<' and starts again there: "a<b<i>" emits "a<b", then reads
      // "<i>" as a tag.
      shown.append(text.substr(at, open + 1 + nested - at));
      at = open + 1 + nested;
      continue;
    }
    shown.append(text.substr(at, open - at));
    if (!IsKnownTag(inside)) shown.append(text.substr(open, close - open + 1));
    at = close + 1;
  }
  shown.append(text.substr(at));
  return shown;
}

}  // namespace Engine
