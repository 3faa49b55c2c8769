/*
 * Breaks text at newlines and handles each line alone, first to size a block and then to emit its
 * glyphs. A caller measures first, then hands the measured width back as the block width that
 * lines are aligned in. Both steps take widths from the font at the face's size, so alignment
 * agrees with what is drawn. Lines and colour runs meet as byte offsets into the same plain text.
 */
#include "engine/render/ui/MarkupTextDraw.h"

#include <algorithm>
#include <cfloat>
#include <vector>

#include "engine/ui/TextLayout.h"

namespace engine::render {
namespace {

float WidthOf(const TextFace& face, const char* begin, const char* end) {
  return face.font->CalcTextSizeA(face.size, FLT_MAX, 0.0f, begin, end).x;
}

// Calls visit(begin, end) for each line of `text`, '\n' excluded.
template <class Visit>
void ForEachLine(std::string_view text, Visit&& visit) {
  std::size_t start = 0;
  // The last line is visited even when empty: "a\n" gives (0, 1) and (2, 2), two lines.
  while (true) {
    const std::size_t stop = text.find('\n', start);
    const std::size_t end = stop == std::string_view::npos ? text.size() : stop;
    visit(start, end);
    if (stop == std::string_view::npos) return;
    start = stop + 1;
  }
}

}  // namespace

ImU32 PackColor(const glm::vec4& color) {
  // The added half makes the casts round to nearest: 0.5 gives 128, while 1.0 gives 255.5 and
  // still ends at 255.
  const glm::vec4 c = glm::clamp(color, 0.0f, 1.0f) * 255.0f + 0.5f;
  return IM_COL32(static_cast<int>(c.r), static_cast<int>(c.g), static_cast<int>(c.b),
                  static_cast<int>(c.a));
}

glm::vec2 MeasureLines(const TextFace& face, std::string_view plainText) {
  // Without this, empty text would count as one line and get a height.
  if (plainText.empty() || face.font == nullptr) return {0.0f, 0.0f};
  float widest = 0.0f;
  int lines = 0;
  ForEachLine(plainText, [&](std::size_t begin, std::size_t end) {
    widest = std::max(widest, WidthOf(face, plainText.data() + begin, plainText.data() + end));
    ++lines;
  });
  return {widest, static_cast<float>(lines) * kLineHeight * face.em};
}

void AddMarkupText(ImDrawList& list, const TextFace& face, const TextContent& text,
                   const glm::vec4& base, ImVec2 topLeft, float blockWidth, int column,
                   const ImU32* solid) {
  if (face.font == nullptr) return;
  const std::string_view plain = text.plain();
  const std::vector<TextRun>& runs = text.runs();
  const float lineAdvance = kLineHeight * face.em;
  // Glyphs sit in the middle of their line's spacing.
  const float glyphTop = (lineAdvance - face.size) * 0.5f;
  const ImU32 baseColor = solid != nullptr ? *solid : PackColor(base);
  float lineTop = topLeft.y;
  ForEachLine(plain, [&](std::size_t begin, std::size_t end) {
    const char* data = plain.data();
    const float width = WidthOf(face, data + begin, data + end);
    // Each column step moves the line by half its slack: a 60 wide line in a 100 wide block starts
    // at 0, 20 or 40.
    ImVec2 pen(topLeft.x + (blockWidth - width) * 0.5f * static_cast<float>(column),
               lineTop + glyphTop);
    const auto draw = [&](std::size_t from, std::size_t to, ImU32 color) {
      list.AddText(face.font, face.size, pen, color, data + from, data + to);
      pen.x += WidthOf(face, data + from, data + to);
    };
    if (runs.empty()) {
      draw(begin, end, baseColor);
    } else {
      for (const TextRun& run : runs) {
        const std::size_t from = std::max(begin, run.begin);
        const std::size_t to = std::min(end, run.begin + run.length);
        if (from >= to) continue;
        draw(from, to, solid != nullptr ? *solid : PackColor(run.Resolve(base)));
      }
    }
    lineTop += lineAdvance;
  });
}

}  // namespace engine::render
