// Font: a font as UI text uses it — its name, its character table and the size of the texture
// its glyphs are drawn into. Nothing draws glyphs headless; whatever does (a renderer, a test)
// announces each rebuild of a font's glyph texture through `textureRebuilt`, which is the
// notification game code listens to. Main thread only.
#pragma once

#include <cstddef>
#include <string>

#include "base/event.h"

namespace Engine {

class Font {
 public:
  std::string name;
  // Entries in the font's character table.
  std::size_t characterCount = 0;
  int textureWidth = 0;
  int textureHeight = 0;

  // Raised after a font's glyph texture was rebuilt, with that font.
  static inline Korvel::Event<const Font&> textureRebuilt;
  // Raises textureRebuilt for `font`.
  static void NotifyTextureRebuilt(const Font& font) { textureRebuilt.Invoke(font); }
};

}  // namespace Engine
