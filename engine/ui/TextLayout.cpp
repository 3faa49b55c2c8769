/*
 * Estimates text sizes from glyph and line counts, fits a font size to a box, places a measured
 * text in its box and maps font names to files. FitFontSize depends on MeasureText being linear in
 * the font size, while AlignInBox takes whatever size it is given. The functions keep no state
 * between calls.
 */
#include "engine/ui/TextLayout.h"

#include <algorithm>
#include <string>

#include "engine/core/Log.h"

namespace engine {

glm::vec2 MeasureText(std::string_view plainText, float fontSize) {
  if (plainText.empty()) return {0.0f, 0.0f};
  int lines = 1;
  int glyphs = 0;
  int widest = 0;
  for (const char c : plainText) {
    if (c == '\n') {
      widest = std::max(widest, glyphs);
      glyphs = 0;
      ++lines;
    } else if ((static_cast<unsigned char>(c) & 0xC0) != 0x80) {  // not a continuation byte
      ++glyphs;
    }
  }
  // The last line has no '\n' to count it, so it is compared here. "ab\ncde" at size 10 has 2
  // lines and a widest of 3, which gives 18 by 24.
  widest = std::max(widest, glyphs);
  return {static_cast<float>(widest) * kGlyphAdvance * fontSize,
          static_cast<float>(lines) * kLineHeight * fontSize};
}

float FitFontSize(std::string_view plainText, glm::vec2 box, float minSize, float maxSize) {
  if (minSize > maxSize) std::swap(minSize, maxSize);
  // Sizes scale linearly with the font size, so one measure at size 1 gives the fit.
  const glm::vec2 unit = MeasureText(plainText, 1.0f);
  // An empty text measures 0 both ways, so neither division runs and maxSize stands. "ab\ncde"
  // measures 1.8 by 2.4 at size 1; in a 90 by 48 box the width allows 50 and the height 20, so 20
  // is kept before clamping.
  float fit = maxSize;
  if (unit.x > 0.0f) fit = std::min(fit, box.x / unit.x);
  if (unit.y > 0.0f) fit = std::min(fit, box.y / unit.y);
  return std::clamp(fit, minSize, maxSize);
}

Rect AlignInBox(const Rect& box, glm::vec2 size, TextAlignment alignment) {
  const int index = static_cast<int>(alignment);
  const int column = index % 3;  // left, center, right
  const int row = index / 3;     // upper, middle, lower
  // Negative when the text is larger than the box: a centered text then sticks out equally on both
  // sides, an upper left one to the right and downwards.
  const glm::vec2 room = box.size - size;
  const float x = box.min.x + room.x * 0.5f * static_cast<float>(column);
  // The row is flipped because y grows upwards. LowerCenter is 7, so column 1 and row 2: half the
  // room in x, none in y.
  const float y = box.min.y + room.y * 0.5f * static_cast<float>(2 - row);
  return {{x, y}, size};
}

std::string_view ResolveFontPath(std::string_view name, bool* known) {
  // Files name fonts the way designers know them; every name maps onto the two faces we ship.
  constexpr std::string_view kRegularNames[] = {
      "", "Arial.ttf", "Arial", "DejaVuSans.ttf", "DejaVu Sans", kDefaultFontPath};
  constexpr std::string_view kBoldNames[] = {"DejaVuSans-Bold.ttf", "DejaVu Sans Bold",
                                             "Arial-Bold.ttf", "Arial Bold", kBoldFontPath};
  const auto listed = [name](const auto& names) {
    return std::find(std::begin(names), std::end(names), name) != std::end(names);
  };
  const bool bold = listed(kBoldNames);
  if (known != nullptr) *known = bold || listed(kRegularNames);
  // Both results are constants, so the returned view doesn't depend on the lifetime of `name`.
  return bold ? kBoldFontPath : kDefaultFontPath;
}

void WarnIfUnknownFont(std::string_view name, std::string_view objectName) {
  bool known = true;
  ResolveFontPath(name, &known);
  if (!known) {
    Log::Warning(std::string(objectName) + ": font '" + std::string(name) +
                 "' is not available; using DejaVu Sans");
  }
}

}  // namespace engine
