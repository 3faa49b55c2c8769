/*
 * Finds where JSON values begin and end as offsets into the text, without building a document.
 * Root gives the outermost span, and Members or Elements split a span one level down, so a caller
 * descends only where it needs to. Both step through ValueAt, which skips space and lets ValueEnd
 * find the end. Malformed structure gives nullopt, which differs from the empty list of an empty
 * container; numbers and words are delimited but not checked.
 */
#include "app/tools/JsonTextScanner.h"

#include <algorithm>

#include <nlohmann/json.hpp>

namespace app::tools {
namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// Where a number, true, false or null stops.
bool EndsScalar(char c) {
  return IsSpace(c) || c == ',' || c == ':' || c == ']' || c == '}' || c == '[' || c == '{' ||
         c == '"';
}

}  // namespace

// Offsets still count from the start of the text, a byte order mark included. What follows the
// root value is not looked at.
std::optional<JsonSpan> JsonTextScanner::Root() const {
  const std::size_t start =
      _text.substr(0, kByteOrderMark.size()) == kByteOrderMark ? kByteOrderMark.size() : 0;
  return ValueAt(start);
}

std::optional<JsonSpan> JsonTextScanner::ValueAt(std::size_t from) const {
  const std::size_t begin = SkipSpace(from);
  const std::optional<std::size_t> end = ValueEnd(begin);
  if (!end) return std::nullopt;
  // The span leaves out the space before the value: in ": 12," a search from 1 gives {2, 4}.
  return JsonSpan{begin, *end};
}

std::optional<std::vector<JsonMember>> JsonTextScanner::Members(JsonSpan object) const {
  if (object.end - object.begin < 2 || _text[object.begin] != '{') return std::nullopt;
  std::vector<JsonMember> members;
  std::size_t at = SkipSpace(object.begin + 1);
  if (at == object.end - 1) return members;  // {}
  while (true) {
    const std::optional<std::size_t> keyEnd = StringEnd(at);
    if (!keyEnd) return std::nullopt;
    JsonMember member;
    member.keySpan = {at, *keyEnd};
    // The key as written may hold escapes: let the parser read it.
    const auto key = nlohmann::json::parse(_text.substr(at, *keyEnd - at), nullptr, false);
    if (!key.is_string()) return std::nullopt;
    // Members are kept as written, so a duplicate key appears twice, in file order.
    member.key = key.get<std::string>();
    at = SkipSpace(*keyEnd);
    if (at >= object.end || _text[at] != ':') return std::nullopt;
    const std::optional<JsonSpan> value = ValueAt(at + 1);
    // ValueAt scans the whole text, not just this object, so a value may run past the span's end.
    if (!value || value->end > object.end) return std::nullopt;
    member.value = *value;
    members.push_back(std::move(member));
    at = SkipSpace(value->end);
    if (at >= object.end) return std::nullopt;
    if (_text[at] == '}') return at == object.end - 1 ? std::optional(members) : std::nullopt;
    if (_text[at] != ',') return std::nullopt;
    // A trailing comma is refused on the next round, where StringEnd finds '}' instead of a quote.
    at = SkipSpace(at + 1);
  }
}

std::optional<std::vector<JsonSpan>> JsonTextScanner::Elements(JsonSpan array) const {
  if (array.end - array.begin < 2 || _text[array.begin] != '[') return std::nullopt;
  std::vector<JsonSpan> elements;
  std::size_t at = SkipSpace(array.begin + 1);
  if (at == array.end - 1) return elements;  // []
  while (true) {
    const std::optional<JsonSpan> value = ValueAt(at);
    if (!value || value->end > array.end) return std::nullopt;
    elements.push_back(*value);
    at = SkipSpace(value->end);
    if (at >= array.end) return std::nullopt;
    if (_text[at] == ']') return at == array.end - 1 ? std::optional(elements) : std::nullopt;
    if (_text[at] != ',') return std::nullopt;
    // ValueAt skips the space itself, and it refuses the ']' after a trailing comma.
    at = at + 1;
  }
}

// Gives the blanks that open the line holding `at`, wherever in that line it lies; an offset past
// the text counts as its end.
std::string_view JsonTextScanner::LineIndent(std::size_t at) const {
  std::size_t start = std::min(at, _text.size());
  while (start > 0 && _text[start - 1] != '\n')
    --start;
  std::size_t end = start;
  while (end < _text.size() && (_text[end] == ' ' || _text[end] == '\t'))
    ++end;
  return _text.substr(start, end - start);
}

bool JsonTextScanner::StartsLine(std::size_t at) const {
  // Tests before decrementing, so the unsigned index stops at 0 without wrapping; the first
  // character read is the one before `at`.
  for (std::size_t i = at; i-- > 0;) {
    if (_text[i] == '\n') return true;
    if (_text[i] != ' ' && _text[i] != '\t') return false;
  }
  return true;
}

std::size_t JsonTextScanner::SkipSpace(std::size_t at) const {
  while (at < _text.size() && IsSpace(_text[at]))
    ++at;
  return at;
}

// Returns the offset just past the closing quote. In "a\"b" the backslash at 2 skips the quote at
// 3, the one at 5 closes, and the result is 6.
std::optional<std::size_t> JsonTextScanner::StringEnd(std::size_t at) const {
  if (at >= _text.size() || _text[at] != '"') return std::nullopt;
  for (std::size_t i = at + 1; i < _text.size(); ++i) {
    if (_text[i] == '\\') {
      ++i;  // whatever follows the backslash belongs to the escape
    } else if (_text[i] == '"') {
      return i + 1;
    }
  }
  return std::nullopt;
}

std::optional<std::size_t> JsonTextScanner::ValueEnd(std::size_t at) const {
  if (at >= _text.size()) return std::nullopt;
  const char first = _text[at];
  if (first == '"') return StringEnd(at);
  if (first == '{' || first == '[') {
    // Track the closers we owe, so that "[}" is refused rather than miscounted.
    std::string open(1, first == '{' ? '}' : ']');
    for (std::size_t i = at + 1; i < _text.size(); ++i) {
      const char c = _text[i];
      if (c == '"') {
        const std::optional<std::size_t> end = StringEnd(i);
        if (!end) return std::nullopt;
        // Brackets inside a string must not count; the loop's own increment then moves on to the
        // character after the closing quote.
        i = *end - 1;
      } else if (c == '{' || c == '[') {
        open.push_back(c == '{' ? '}' : ']');
      } else if (c == '}' || c == ']') {
        // `open` is never empty here, because the function returns as soon as the last closer is
        // popped.
        if (c != open.back()) return std::nullopt;
        open.pop_back();
        if (open.empty()) return i + 1;
      }
    }
    return std::nullopt;
  }
  // A value is missing here, as in {"a":,}; without this test the loop below would return an empty
  // span as if it were one.
  if (first == '}' || first == ']' || first == ',' || first == ':') return std::nullopt;
  std::size_t end = at;
  while (end < _text.size() && !EndsScalar(_text[end]))
    ++end;
  return end;
}

}  // namespace app::tools
