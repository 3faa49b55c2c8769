/*
 * Splits a marked-up text into plain text and coloured runs in one pass from left to right.
 * ParseMarkup looks for the next '<', tries it as an opening or closing colour tag, and otherwise
 * keeps it as text. Open colours sit on a fixed stack whose top tints whatever is appended, and
 * ParseMarkupColor decides whether a tag's value is a colour at all.
 */
#include "engine/ui/TextMarkup.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace engine {
namespace {

struct NamedColor {
  std::string_view name;
  glm::vec4 color;
};

constexpr glm::vec4 Rgb(int r, int g, int b) {
  return {r / 255.0f, g / 255.0f, b / 255.0f, 1.0f};
}

// The common web colour names; "green" is the web's dark green, "lime" the bright one.
constexpr std::array kColorNames = {
    NamedColor{"black", Rgb(0, 0, 0)},        NamedColor{"white", Rgb(255, 255, 255)},
    NamedColor{"red", Rgb(255, 0, 0)},        NamedColor{"orange", Rgb(255, 165, 0)},
    NamedColor{"yellow", Rgb(255, 255, 0)},   NamedColor{"green", Rgb(0, 128, 0)},
    NamedColor{"lime", Rgb(0, 255, 0)},       NamedColor{"blue", Rgb(0, 0, 255)},
    NamedColor{"cyan", Rgb(0, 255, 255)},     NamedColor{"aqua", Rgb(0, 255, 255)},
    NamedColor{"magenta", Rgb(255, 0, 255)},  NamedColor{"purple", Rgb(128, 0, 128)},
    NamedColor{"grey", Rgb(128, 128, 128)},   NamedColor{"gray", Rgb(128, 128, 128)},
    NamedColor{"silver", Rgb(192, 192, 192)}, NamedColor{"brown", Rgb(165, 42, 42)},
    NamedColor{"maroon", Rgb(128, 0, 0)},     NamedColor{"olive", Rgb(128, 128, 0)},
    NamedColor{"navy", Rgb(0, 0, 128)},       NamedColor{"teal", Rgb(0, 128, 128)},
};

// Deeper nesting than this still parses, but the colours beyond it are not remembered: a text
// nested that deep is not something a person wrote, and the parse stays allocation-free.
constexpr int kMaxDepth = 32;

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // tolower is undefined for negative values other than EOF, and bytes above 0x7F may be
    // negative as plain char, hence the casts.
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

std::string_view Unquote(std::string_view value) {
  // The length check keeps a lone quote from matching itself as both ends.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

}  // namespace

bool ParseMarkupColor(std::string_view value, glm::vec4& out) {
  if (!value.empty() && value.front() == '#') {
    const std::string_view hex = value.substr(1);
    if (hex.size() != 6 && hex.size() != 8) return false;
    // Alpha starts at 1, so the six-digit form comes out opaque. "#FF000080" fills all four: 1, 0,
    // 0 and 128/255, about 0.5.
    float channels[4] = {0, 0, 0, 1};
    for (std::size_t i = 0; i < hex.size(); i += 2) {
      const int hi = HexDigit(hex[i]);
      const int lo = HexDigit(hex[i + 1]);
      if (hi < 0 || lo < 0) return false;
      channels[i / 2] = static_cast<float>(hi * 16 + lo) / 255.0f;
    }
    // Written only once every digit has proved valid, so a bad value leaves `out` as it was.
    out = {channels[0], channels[1], channels[2], channels[3]};
    return true;
  }
  for (const NamedColor& named : kColorNames) {
    if (EqualsNoCase(named.name, value)) {
      out = named.color;
      return true;
    }
  }
  return false;
}

void ParseMarkup(std::string_view source, MarkupText& out) {
  out.plain.clear();
  out.runs.clear();
  std::array<glm::vec4, kMaxDepth> stack;
  int depth = 0;

  const auto append = [&](std::string_view text) {
    const bool tinted = depth > 0;
    // Past kMaxDepth the deepest remembered colour is used: at depth 40 the text takes the colour
    // of level 32.
    const glm::vec4 color = tinted ? stack[std::min(depth, kMaxDepth) - 1] : glm::vec4(1.0f);
    // A new run starts only when the tint changes, so neighbouring pieces of the same colour share
    // one run. Untinted runs are equal whatever their colour field holds.
    if (out.runs.empty() || out.runs.back().tinted != tinted ||
        (tinted && out.runs.back().color != color)) {
      // Begins at the current end of the plain text with length 0; the length is added below,
      // after the append. This keeps the runs gapless.
      out.runs.push_back({out.plain.size(), 0, tinted, color});
    }
    out.plain.append(text);
    out.runs.back().length += text.size();
  };

  std::size_t i = 0;
  while (i < source.size()) {
    const std::size_t open = source.find('<', i);
    if (open == std::string_view::npos) {
      append(source.substr(i));
      break;
    }
    if (open > i) append(source.substr(i, open - i));
    i = open;
    const std::size_t close = source.find('>', open + 1);
    if (close != std::string_view::npos) {
      const std::string_view tag = source.substr(open + 1, close - open - 1);
      constexpr std::string_view kOpen = "color=";
      glm::vec4 color;
      // The strict size test leaves "<color=>" as text, since it has no value.
      if (tag.size() > kOpen.size() && EqualsNoCase(tag.substr(0, kOpen.size()), kOpen) &&
          ParseMarkupColor(Unquote(tag.substr(kOpen.size())), color)) {
        // Depth is counted even when the colour isn't stored, so that each </color> still closes
        // its own tag.
        if (depth < kMaxDepth) stack[depth] = color;
        ++depth;
        i = close + 1;
        continue;
      }
      if (depth > 0 && EqualsNoCase(tag, "/color")) {
        --depth;
        i = close + 1;
        continue;
      }
    }
    // Not a tag we know: the '<' is text, and what follows it is read again as text.
    append("<");
    // Moves on by one character, not to the '>', because a real tag may start in between. In "a <b
    // <color=red>c" the first '<' pairs with the only '>' and fails, yet the colour tag is found
    // on the next round.
    ++i;
  }
}

}  // namespace engine
