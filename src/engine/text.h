// Text labels. `TextGraphic` is what both kinds share: the text as set (markup kept), its
// colour, font size and alignment, and the text a reader sees with the markup tags removed.
// `Text` is the plain label and `RichText` the rich-text label; they are separate kinds so
// that code can ask an object for the one or the other. Nothing is drawn. Main thread only.
#pragma once

#include <string>
#include <string_view>

#include "engine/graphic.h"

namespace Engine {

// Where the text sits in its rectangle.
enum class TextAnchor : int {
  UpperLeft = 0, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight,
  LowerLeft, LowerCenter, LowerRight
};

class TextGraphic : public Graphic {
 public:
  const std::string& GetText() const { return text_; }
  // Marks the mesh out of date when the text changes.
  void SetText(std::string text);
  int FontSize() const { return fontSize_; }
  void SetFontSize(int size);
  TextAnchor Alignment() const { return alignment_; }
  void SetAlignment(TextAnchor alignment);
  // Whether markup tags (<b>, <color=red>, <size=20> …) are read as styling.
  bool SupportRichText() const { return richText_; }
  void SetSupportRichText(bool value);

  // The text as a reader sees it: with rich text on, the known markup tags removed.
  std::string ShownText() const;
  // `text` without its known markup tags; unknown or unclosed tags stay as written.
  static std::string StripMarkup(std::string_view text);

 private:
  std::string text_;
  int fontSize_ = 14;
  TextAnchor alignment_ = TextAnchor::UpperLeft;
  bool richText_ = true;
};

class Text : public TextGraphic {
 public:
  // The label shrinks or grows its font to fit its rectangle.
  bool resizeTextForBestFit = false;
};

class RichText : public TextGraphic {};

}  // namespace Engine
