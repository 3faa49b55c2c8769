#pragma once
// JsonTextScanner: where the values of a JSON text lie, byte for byte, so that a tool can splice
// an edit into a designer's file and leave every other byte as it was written.
//
// It follows strings (with their escapes) and nesting, and nothing more: parse the text with
// nlohmann first to know it is valid JSON; the scanner answers nullopt on anything it cannot
// follow rather than guess.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app::tools {

/// The bytes [begin, end) of one value (or key) in the text.
struct JsonSpan {
  std::size_t begin = 0;
  std::size_t end = 0;
};

struct JsonMember {
  std::string key;  // unescaped
  JsonSpan keySpan;
  JsonSpan value;
};

class JsonTextScanner {
 public:
  /// `text` must outlive the scanner.
  explicit JsonTextScanner(std::string_view text) : _text(text) {}

  /// The document's top value (after a byte-order mark and whitespace).
  std::optional<JsonSpan> Root() const;
  /// The value that starts at `from` or after the whitespace there.
  std::optional<JsonSpan> ValueAt(std::size_t from) const;
  /// The members of the object in `object`, in the order written.
  std::optional<std::vector<JsonMember>> Members(JsonSpan object) const;
  /// The elements of the array in `array`, in order.
  std::optional<std::vector<JsonSpan>> Elements(JsonSpan array) const;

  /// The spaces and tabs that open the line holding `at`.
  std::string_view LineIndent(std::size_t at) const;
  /// True when only spaces and tabs stand between the start of its line and `at`.
  bool StartsLine(std::size_t at) const;

 private:
  std::size_t SkipSpace(std::size_t at) const;
  std::optional<std::size_t> StringEnd(std::size_t at) const;
  std::optional<std::size_t> ValueEnd(std::size_t at) const;

  std::string_view _text;
};

}  // namespace app::tools
