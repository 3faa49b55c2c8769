#pragma once
// Text sizes, placement and fonts shared by the screen texts and the world labels.
//
// Measuring is approximate until the renderer brings real glyph metrics: every glyph (UTF-8 code
// point) advances kGlyphAdvance × font size and every line takes kLineHeight × font size. Only
// MeasureText knows this; auto-sizing and placement go through it, so swapping in real metrics
// is a change to one function.
#include <string_view>

#include <glm/glm.hpp>

#include "engine/ui/Rect.h"

namespace engine {

/// Where a text sits in its box. "Upper" is the top edge (the larger y on screen).
enum class TextAlignment {
  UpperLeft,
  UpperCenter,
  UpperRight,
  MiddleLeft,
  MiddleCenter,
  MiddleRight,
  LowerLeft,
  LowerCenter,
  LowerRight
};

/// Close to the average advance and line spacing of DejaVu Sans, in ems.
inline constexpr float kGlyphAdvance = 0.6f;
inline constexpr float kLineHeight = 1.2f;

/// Width and height of `plainText` (no markup) at `fontSize`, in the units of the font size.
/// Lines break at '\n'; an empty text measures (0, 0).
glm::vec2 MeasureText(std::string_view plainText, float fontSize);

/// The largest font size in [minSize, maxSize] at which `plainText` fits `box` (same units).
/// An empty text gets maxSize; a text that fits nowhere gets minSize.
float FitFontSize(std::string_view plainText, glm::vec2 box, float minSize, float maxSize);

/// A rect of `size` placed in `box` as `alignment` says.
Rect AlignInBox(const Rect& box, glm::vec2 size, TextAlignment alignment);

/// The font every text uses unless it names another (fonts-dejavu-core).
inline constexpr std::string_view kDefaultFontPath =
    "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";

/// Its bold face, for labels that name it.
inline constexpr std::string_view kBoldFontPath =
    "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";

/// The file of the font named `name`: "" and the regular names ("Arial.ttf", "Arial",
/// "DejaVuSans.ttf", "DejaVu Sans") give kDefaultFontPath; the bold names ("DejaVuSans-Bold.ttf",
/// "DejaVu Sans Bold", "Arial-Bold.ttf", "Arial Bold") give kBoldFontPath. An unknown name gives
/// kDefaultFontPath with `known` set to false.
std::string_view ResolveFontPath(std::string_view name, bool* known = nullptr);

/// Writes the warning line for a component whose font is unknown (components check at Awake).
void WarnIfUnknownFont(std::string_view name, std::string_view objectName);

}  // namespace engine
