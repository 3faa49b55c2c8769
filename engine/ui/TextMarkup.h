#pragma once
// Colour markup in UI texts: "<color=red>3</color> left", "<color=#FF000080>…</color>".
//
// A text is parsed once when it is set into its plain text (tags removed) and coloured runs
// that cover the plain text end to end. Rules, chosen to never lose a character of the text:
//   - tag names and colour names are case-insensitive; the value may be quoted ("red", 'red');
//   - colours: the names of kColorNames and #RRGGBB or #RRGGBBAA;
//   - tags nest: </color> returns to the colour outside it;
//   - an unclosed <color=…> colours the rest of the text;
//   - anything else between < and > (other tags, bad colours, a </color> with nothing open) is
//     kept as text, angle brackets included.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

namespace engine {

struct TextRun {
  /// Byte range in the plain text.
  std::size_t begin = 0;
  std::size_t length = 0;
  /// False: the run takes the text component's own colour.
  bool tinted = false;
  glm::vec4 color{1.0f};

  /// The colour to draw the run with on a component coloured `base`: the tag's red, green and
  /// blue, its alpha times the base alpha (so fading a text fades its coloured runs too).
  glm::vec4 Resolve(const glm::vec4& base) const {
    return tinted ? glm::vec4(color.r, color.g, color.b, color.a * base.a) : base;
  }
  bool operator==(const TextRun&) const = default;
};

/// The parsed form of a text. Reused across sets: parsing into it allocates only when a text
/// outgrows what it held before.
struct MarkupText {
  std::string plain;
  std::vector<TextRun> runs;
};

/// Parses `source` into `out` (see the rules at the top of this file).
void ParseMarkup(std::string_view source, MarkupText& out);

/// A colour name or "#RRGGBB" / "#RRGGBBAA"; false (and `out` untouched) when it is neither.
bool ParseMarkupColor(std::string_view value, glm::vec4& out);

/// A text as set by code or a file, with its parsed form kept beside it.
class TextContent {
 public:
  const std::string& source() const { return _source; }
  const std::string& plain() const { return _parsed.plain; }
  const std::vector<TextRun>& runs() const { return _parsed.runs; }
  void Set(std::string_view source) {
    _source.assign(source);
    ParseMarkup(_source, _parsed);
  }

 private:
  std::string _source;
  MarkupText _parsed;
};

}  // namespace engine
