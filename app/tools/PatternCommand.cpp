// fingerfire-tools pattern / remove-last-pattern: add a pattern of template copies to a level
// template, and take the last one out again.
//
// The file is edited as text, so that a designer's layout survives: nlohmann reads the file to
// check what it is, the JsonTextScanner finds where the root's children are written, the new
// pattern's text is spliced in there (or cut out), and nlohmann reads the result back to check
// that it is the old document plus (or minus) exactly that pattern before anything is written.
#include "app/tools/PatternCommand.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "app/GameTypes.h"
#include "app/tools/Commands.h"
#include "app/tools/JsonTextScanner.h"
#include "app/tools/ToolFiles.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace app::tools {

using nlohmann::json;
using ::Tools::Pattern;
using ::Tools::PatternPlane;
namespace fs = std::filesystem;

namespace {

// The one list behind the words --shape accepts, ShapeOf and IsPatternName. A shape left out of it
// could neither be asked for nor be recognised again by remove-last-pattern.
constexpr Pattern kShapes[] = {Pattern::Line, Pattern::Square, Pattern::Circle,
                               Pattern::Disc, Pattern::Spiral, Pattern::Cube};
constexpr const char* kLegacyPrefix = "Pattern ";  // "Pattern 2: circle", as the tool once named

std::string ShapeWord(Pattern shape) {
  std::string word = ::Tools::PatternName(shape);
  // The cast to unsigned char matters because std::tolower is undefined for negative values, which
  // a plain char can hold.
  for (char& c : word)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return word;
}

// AddPattern writes this name and IsPatternName looks for it, so the name is the only mark by
// which a pattern is found again. Changing how it is put together would leave patterns already in
// files unrecognised.
std::string ParentName(Pattern shape) {
  return std::string(::Tools::PatternName(shape)) + ::Tools::kPatternParentSuffix;
}

bool IsPatternName(const std::string& name) {
  for (Pattern shape : kShapes) {
    if (name == ParentName(shape)) return true;
  }
  // "Pattern <number>: <shape>"
  if (name.rfind(kLegacyPrefix, 0) != 0) return false;
  // For "Pattern 2: circle" `at` starts at 8, moves to 9 past the digit, finds ": " there and
  // compares the rest from 11, "circle". At least one digit is needed, but its value is not looked
  // at.
  std::size_t at = std::char_traits<char>::length(kLegacyPrefix);
  const std::size_t digits = at;
  while (at < name.size() && std::isdigit(static_cast<unsigned char>(name[at])))
    ++at;
  if (at == digits || name.compare(at, 2, ": ") != 0) return false;
  for (Pattern shape : kShapes) {
    if (name.substr(at + 2) == ShapeWord(shape)) return true;
  }
  return false;
}

// ---- The pattern as text: one line per copy, nested as the spawner nests the objects.

struct TextLine {
  // Steps below the pattern's own first line, not below the root of the file; Render adds the
  // indent of the place where the pattern goes.
  int depth = 0;
  std::string text;
};

// Lets nlohmann add the quotes and escapes, so a quote or backslash in a name or path cannot break
// the line it is pasted into.
std::string Quoted(const std::string& text) {
  return json(text).dump();
}

std::string Vector(glm::vec3 v) {
  return "[" + ShortNumber(v.x) + ", " + ShortNumber(v.y) + ", " + ShortNumber(v.z) + "]";
}

struct Copy {
  std::string name;  // empty: the copy keeps its template's name, as the spawner's copies do
  glm::vec3 position{0.0f};
};

std::vector<Copy> Flat(const std::vector<glm::vec3>& points, PatternPlane plane) {
  std::vector<Copy> copies;
  for (const glm::vec3& p : points)
    copies.push_back({"", ::Tools::OnPlane(p, plane)});
  return copies;
}

// Grid points come width index outermost, then height, then depth; the name leaves depth out.
std::vector<Copy> Grid(const std::vector<glm::vec3>& points, glm::ivec3 counts,
                       PatternPlane plane) {
  std::vector<Copy> copies;
  // Copies that share one width index. With counts 2, 3, 4 this is 12, so point 17 has i = 17 / 12
  // = 1 and j = (17 / 4) % 3 = 1; the four points along the depth get the same name. Neither
  // height nor depth may be zero here, which holds because AddPattern refuses a product below 1
  // before it calls Layout.
  const std::size_t perWidth = static_cast<std::size_t>(counts.y) * counts.z;
  for (std::size_t n = 0; n < points.size(); ++n) {
    const int i = static_cast<int>(n / perWidth);
    const int j = static_cast<int>((n / counts.z) % counts.y);
    copies.push_back({::Tools::GridPointName(i, j), ::Tools::OnPlane(points[n], plane)});
  }
  return copies;
}

// The copies under the pattern's parent; a disc's come in rings, each under its own parent.
std::vector<std::vector<Copy>> Layout(const PatternRequest& r) {
  // Yields one group for every shape but the disc, which has one per ring. PatternLines takes
  // groups.front() for the others, so the empty result at the end must not reach it: CopyCount
  // gives 0 for a value outside the enum, and AddPattern stops there.
  switch (r.shape) {
    case Pattern::Line:
      // A line, like the cube below, is laid out upright whatever r.plane says; accordingly
      // --plane is refused for these two shapes.
      return {
          Flat(::Tools::LinePositions(r.count, r.direction, r.distance), PatternPlane::Upright)};
    case Pattern::Square:
      return {Grid(::Tools::SquarePositions(r.width, r.height, r.counts.x, r.counts.y),
                   {r.counts.x, r.counts.y, 1}, r.plane)};
    case Pattern::Circle:
      return {Flat(::Tools::CirclePositions(r.count, r.radius, r.arcDegrees), r.plane)};
    case Pattern::Disc: {
      std::vector<std::vector<Copy>> rings;
      for (const ::Tools::DiscRing& ring : ::Tools::DiscRings(r.count, r.radius, r.circles)) {
        rings.push_back(
            Flat(::Tools::CirclePositions(ring.count, ring.radius, r.arcDegrees), r.plane));
      }
      return rings;
    }
    case Pattern::Spiral:
      return {Flat(::Tools::SpiralPositions(r.count, r.startRadius, r.growFactor, r.delta,
                                            r.constantDistance),
                   r.plane)};
    case Pattern::Cube:
      return {Grid(::Tools::CubePositions(r.size, r.counts), r.counts, PatternPlane::Upright)};
  }
  return {};
}

void AddCopyLines(std::vector<TextLine>& lines, int depth, const std::vector<Copy>& copies,
                  const std::string& templatePath) {
  for (std::size_t i = 0; i < copies.size(); ++i) {
    std::string text = "{";
    if (!copies[i].name.empty()) text += "\"name\": " + Quoted(copies[i].name) + ", ";
    text += "\"template\": " + Quoted(templatePath) +
            ", \"position\": " + Vector(copies[i].position) + "}";
    // JSON allows no comma after the last element, so only the copies before it get one. The comma
    // belongs to the line's text, which lets Render join lines without knowing their structure.
    if (i + 1 < copies.size()) text += ",";
    lines.push_back({depth, std::move(text)});
  }
}

// The lines together form one JSON object, without a comma after it. A line of two copies gives
// four lines: the opening with name and position, two copies at depth 1, and the closing "]}". A
// disc adds an opening and a closing line for each ring and moves its copies to depth 2.
std::vector<TextLine> PatternLines(const PatternRequest& r,
                                   const std::vector<std::vector<Copy>>& groups) {
  std::vector<TextLine> lines;
  lines.push_back({0, "{\"name\": " + Quoted(ParentName(r.shape)) +
                          ", \"position\": " + Vector(r.at) + ", \"children\": ["});
  if (r.shape == Pattern::Disc) {
    // Each ring sits where the disc does, so it needs no position of its own.
    for (std::size_t k = 0; k < groups.size(); ++k) {
      lines.push_back(
          {1, "{\"name\": " + Quoted(ParentName(Pattern::Circle)) + ", \"children\": ["});
      AddCopyLines(lines, 2, groups[k], r.templatePath);
      lines.push_back({1, k + 1 < groups.size() ? "]}," : "]}"});
    }
  } else {
    AddCopyLines(lines, 1, groups.front(), r.templatePath);
  }
  lines.push_back({0, "]}"});
  return lines;
}

/// The lines joined; the first goes after an indent the caller has written, the rest are indented
/// by `indent` and `step` per depth.
std::string Render(const std::vector<TextLine>& lines, const std::string& indent,
                   const std::string& step, const std::string& eol) {
  std::string out;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    // With an indent of four spaces and a step of two, a line at depth 2 starts with eight spaces.
    // AddPattern calls this again with empty indents to get the same pattern as plain JSON for its
    // check.
    if (i > 0) {
      out += eol + indent;
      for (int d = 0; d < lines[i].depth; ++d)
        out += step;
    }
    out += lines[i].text;
  }
  return out;
}

// ---- The file's own way of writing.

std::string LineEnding(const std::string& text) {
  // One CRLF anywhere makes the inserted lines end in CRLF; a text without any gets plain line
  // feeds.
  return text.find("\r\n") != std::string::npos ? "\r\n" : "\n";
}

/// One level of indentation as the file writes it: its shallowest indent, else two spaces.
std::string IndentStep(const std::string& text) {
  // Indents of 4, 8 and 4 spaces give a step of four. Lines with nothing but spaces are ignored,
  // since stray blanks there say nothing about the layout, and of two equally short indents the
  // first is kept, which decides between tabs and spaces.
  std::string step;
  std::size_t lineStart = 0;
  while (lineStart < text.size()) {
    std::size_t end = lineStart;
    while (end < text.size() && (text[end] == ' ' || text[end] == '\t'))
      ++end;
    const bool blank = end >= text.size() || text[end] == '\n' || text[end] == '\r';
    if (!blank && end > lineStart && (step.empty() || end - lineStart < step.size()))
      step = text.substr(lineStart, end - lineStart);
    const std::size_t next = text.find('\n', lineStart);
    if (next == std::string::npos) break;
    lineStart = next + 1;
  }
  return step.empty() ? "  " : step;
}

// When the key is written more than once, `twice` is set and the last one is returned. The caller
// has to refuse that case: the parsed document holds a single value for the key, so a place in the
// text would no longer surely match it.
std::optional<JsonMember> OnlyMember(const std::vector<JsonMember>& members, const std::string& key,
                                     bool& twice) {
  std::optional<JsonMember> found;
  twice = false;
  for (const JsonMember& m : members) {
    if (m.key != key) continue;
    twice = found.has_value();
    found = m;
  }
  return found;
}

// Does all the editing: equal offsets insert, an empty `with` cuts. The offsets must come from
// this same text, with begin not after end.
std::string Splice(const std::string& text, std::size_t begin, std::size_t end,
                   const std::string& with) {
  return text.substr(0, begin) + with + text.substr(end);
}

/// Refuses `edited` unless the game can read it and it holds exactly `expected`.
bool CheckResult(const std::string& file, const std::string& edited, const json& expected,
                 PatternEdit& edit) {
  // On failure only edit.error is set and edit.text stays empty; callers test the error before
  // they write anything.
  json result;
  std::string error;
  if (!engine::AssetStore::ParseJson(edited, file, result, error)) {
    edit.error = error + "; the file is left as it was";
    return false;
  }
  // Compares parsed values, so indentation and line endings do not count, but a lost, changed or
  // additional value anywhere in the file does.
  if (result != expected) {
    edit.error = file + ": the edit did not come out as planned; the file is left as it was";
    return false;
  }
  edit.text = edited;
  return true;
}

// The document and the places in its text, side by side. The spans are offsets into the text that
// was read and mean nothing once it has been edited. `children` is empty when the root has no such
// member.
struct ReadFile {
  json doc;
  std::optional<JsonSpan> root;
  std::vector<JsonMember> members;
  std::optional<JsonMember> children;
};

bool ReadLevelTemplate(const std::string& file, const std::string& text, ReadFile& read,
                       std::string& error) {
  if (!engine::AssetStore::ParseJson(text, file, read.doc, error)) return false;
  // A root with "type" is a data asset and one with "objects" is a scene; neither keeps its
  // content in a root "children" list, so adding one there would be wrong.
  if (!read.doc.is_object() || read.doc.contains("type") || read.doc.contains("objects")) {
    error = file +
            ": not a level template (an object with children); a level data asset names its "
            "template in levelTemplate";
    return false;
  }
  if (read.doc.contains("children") && !read.doc["children"].is_array()) {
    error = file + ": children: expected a list";
    return false;
  }
  // Parsing comes first because the scanner counts on valid JSON. The scanner may go when this
  // function ends, as the members hold their own keys and plain offsets.
  const JsonTextScanner scanner(text);
  read.root = scanner.Root();
  const auto members = read.root ? scanner.Members(*read.root) : std::nullopt;
  if (!members) {
    error = file + ": its text could not be followed; the file is left as it was";
    return false;
  }
  read.members = *members;
  bool twice = false;
  read.children = OnlyMember(read.members, "children", twice);
  if (twice) {
    error = file + ": children: written twice";
    return false;
  }
  return true;
}

}  // namespace

std::string ShortNumber(float value) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.4f", static_cast<double>(value));
  std::string text = buffer;
  // Infinity and NaN print without a point and are passed through as they are; AddPattern refuses
  // such positions before they get here.
  if (text.find('.') != std::string::npos) {
    while (text.back() == '0')
      text.pop_back();
    if (text.back() == '.') text.pop_back();
  }
  return text == "-0" ? "0" : text;
}

PatternRequest SpawnerDefaults(Pattern shape) {
  // A component outside any world: only its fields' initial values are read.
  const ::Tools::ObjectSpawnerEditorTool tool;
  PatternRequest r;
  r.shape = shape;
  r.at = tool.patternCenter;
  r.direction = tool.lineDirection;
  r.distance = tool.lineDistance;
  r.width = tool.widthSquare;
  r.height = tool.heightSquare;
  r.circles = tool.numberOfCircles;
  r.startRadius = tool.startRadius;
  r.growFactor = tool.growFactor;
  r.delta = tool.delta;
  r.constantDistance = tool.constantDistanceBetweenNodes;
  r.size = {tool.widthCube, tool.heightCube, tool.depthCube};
  r.counts = {tool.numberOfWidthBallCube, tool.numberOfHeightBallCube, tool.numberOfDepthBallCube};
  r.radius = tool.radiusCircle;
  r.arcDegrees = tool.arcAngleCircle;
  // The values set above suit the cube and the circle; the cases put in what another shape names
  // differently, such as the disc's own radius and arc. A square and a cube leave r.count alone,
  // since their copies come from r.counts.
  switch (shape) {
    case Pattern::Line:
      r.count = tool.numberOfBallsLine;
      break;
    case Pattern::Square:
      r.counts = {tool.numberOfWidthBallSquare, tool.numberOfHeightBallSquare, 1};
      break;
    case Pattern::Circle:
      r.count = tool.numberOfBallsCircle;
      break;
    case Pattern::Disc:
      r.count = tool.numberOfBallsOfOuterCircle;
      r.radius = tool.radiusDisc;
      r.arcDegrees = tool.arcAngleDisc;
      break;
    case Pattern::Spiral:
      r.count = tool.numberOfBallsSpiral;
      break;
    case Pattern::Cube:
      break;
  }
  return r;
}

// Multiplies in 64 bits because the product is formed before any limit is applied: three sides of
// 5000 make 125,000,000,000, far beyond an int.
std::int64_t CopyCount(const PatternRequest& r) {
  switch (r.shape) {
    case Pattern::Line:
    case Pattern::Circle:
    case Pattern::Spiral:
      return r.count;
    case Pattern::Square:
      return std::int64_t{r.counts.x} * r.counts.y;
    case Pattern::Cube:
      return std::int64_t{r.counts.x} * r.counts.y * r.counts.z;
    case Pattern::Disc: {
      // Answers before DiscRings is asked for such a long list of rings.
      if (r.circles > kMaxPatternCopies) return kMaxPatternCopies + 1;  // every ring holds one
      std::int64_t total = 0;
      for (const ::Tools::DiscRing& ring : ::Tools::DiscRings(r.count, r.radius, r.circles))
        total += ring.count;
      return total;
    }
  }
  return 0;
}

PatternEdit AddPattern(const std::string& file, const std::string& text,
                       const PatternRequest& request) {
  PatternEdit edit;
  const std::int64_t copies = CopyCount(request);
  // The limit is checked before Layout, so an oversized request never allocates its points.
  if (::Tools::PatternName(request.shape) == nullptr || copies < 1 || copies > kMaxPatternCopies) {
    edit.error = "the pattern would make " + std::to_string(copies) + " copies; 1 to " +
                 std::to_string(kMaxPatternCopies) + " are allowed";
    return edit;
  }
  const std::vector<std::vector<Copy>> groups = Layout(request);
  for (const auto& group : groups) {
    for (const Copy& c : group) {
      // JSON has no way to write infinity or NaN, and finite sizes can still overflow a float once
      // they are multiplied or added up.
      if (!std::isfinite(c.position.x) || !std::isfinite(c.position.y) ||
          !std::isfinite(c.position.z)) {
        edit.error = "the pattern's positions are not finite numbers with these sizes";
        return edit;
      }
    }
  }
  ReadFile read;
  if (!ReadLevelTemplate(file, text, read, edit.error)) return edit;

  const JsonTextScanner scanner(text);
  const std::vector<TextLine> lines = PatternLines(request, groups);
  const std::string eol = LineEnding(text);
  const std::string step = IndentStep(text);
  std::string edited;
  if (read.children) {
    const JsonSpan list = read.children->value;
    const std::string keyIndent(scanner.LineIndent(read.children->keySpan.begin));
    const auto elements = scanner.Elements(list);
    if (!elements) {
      edit.error = file + ": its children could not be followed; the file is left as it was";
      return edit;
    }
    if (!elements->empty()) {
      const JsonSpan first = elements->front();
      // Follows the first child's indent when it has a line of its own. In `"children": [{...}]`
      // it has none, and its line's indent would be that of the key, so the pattern goes one step
      // deeper than the key instead.
      const std::string indent = scanner.StartsLine(first.begin)
                                     ? std::string(scanner.LineIndent(first.begin))
                                     : keyIndent + step;
      // Inserts right behind the last child, so whatever followed it, such as the line break and
      // the closing bracket, now follows the pattern unchanged.
      edited = Splice(text, elements->back().end, elements->back().end,
                      "," + eol + indent + Render(lines, indent, step, eol));
    } else {
      const std::string indent = keyIndent + step;
      // Replaces everything between the brackets of an empty list, so whitespace left in there
      // does not end up around the pattern.
      edited = Splice(text, list.begin + 1, list.end - 1,
                      eol + indent + Render(lines, indent, step, eol) + eol + keyIndent);
    }
  } else {
    // No children yet: a new last member of the root holds the pattern.
    const std::string rootIndent(scanner.LineIndent(read.root->begin));
    const bool hasMembers = !read.members.empty();
    // The new member lines up with the last one if that starts its own line. For a root written as
    // `{"name": "A"}` it does not, so with the fallback step the member gets two spaces and the
    // pattern inside it four.
    const std::string memberIndent =
        hasMembers && scanner.StartsLine(read.members.back().keySpan.begin)
            ? std::string(scanner.LineIndent(read.members.back().keySpan.begin))
            : rootIndent + step;
    const std::string indent = memberIndent + step;
    const std::string member = "\"children\": [" + eol + indent + Render(lines, indent, step, eol) +
                               eol + memberIndent + "]";
    if (hasMembers) {
      // The comma goes directly behind the last value; the root's closing brace keeps the
      // whitespace it had before it.
      const std::size_t end = read.members.back().value.end;
      edited = Splice(text, end, end, "," + eol + memberIndent + member);
    } else {
      edited = Splice(text, read.root->begin + 1, read.root->end - 1,
                      eol + memberIndent + member + eol + rootIndent);
    }
  }

  json expected = read.doc;
  if (!expected.contains("children")) expected["children"] = json::array();
  // The expected pattern is parsed from the very lines that were spliced in, so positions rounded
  // to four decimals compare equal. Building it from the float positions would make the check fail
  // on the rounding.
  expected["children"].push_back(json::parse(Render(lines, "", "", "\n")));
  if (!CheckResult(file, edited, expected, edit)) return edit;
  edit.patternName = ParentName(request.shape);
  edit.copies = copies;
  return edit;
}

PatternEdit RemoveLastPattern(const std::string& file, const std::string& text) {
  PatternEdit edit;
  ReadFile read;
  if (!ReadLevelTemplate(file, text, read, edit.error)) return edit;
  // Gives the reference below an empty list to bind to when the root has no children; being
  // static, it outlives the reference.
  static const json kNone = json::array();
  const json& children = read.children ? read.doc.at("children") : kNone;
  std::optional<std::size_t> last;
  // Counts down with an unsigned index: a size of 3 visits 2, 1, 0, and an empty list never enters
  // the loop. Only the root's direct children are looked at, so a disc goes as a whole and never
  // ring by ring.
  for (std::size_t i = children.size(); i-- > 0;) {
    const json& child = children[i];
    if (child.is_object() && child.contains("name") && child["name"].is_string() &&
        IsPatternName(child["name"].get<std::string>())) {
      last = i;
      break;
    }
  }
  if (!last) {
    edit.error = file + ": has no pattern to remove (a child of the root named as the spawner " +
                 "names them, such as \"Circle Pattern\")";
    return edit;
  }
  const JsonTextScanner scanner(text);
  // read.children is certain to be set here, because `last` can only come from a list that is not
  // empty.
  const auto elements = scanner.Elements(read.children->value);
  // The index was found in the parsed list and is used on the spans, so both lists must have the
  // same length for it to mean the same child.
  if (!elements || elements->size() != children.size()) {
    edit.error = file + ": its children could not be followed; the file is left as it was";
    return edit;
  }
  // Take the separator with it: the one before, or for a first child the one after.
  const std::vector<JsonSpan>& e = *elements;
  const std::size_t k = *last;
  std::string edited;
  // From A, B, C, removing B cuts from the end of A to the end of B, and the comma after B then
  // separates A and C. Removing A cuts up to the start of B, which takes over A's place and
  // indent.
  if (k > 0) {
    edited = Splice(text, e[k - 1].end, e[k].end, "");
  } else if (e.size() > 1) {
    edited = Splice(text, e[0].begin, e[1].begin, "");
  } else {
    // The only child leaves an empty `[]`. The member itself stays, even if AddPattern once
    // created it, and the expected document keeps its empty list too.
    edited = Splice(text, read.children->value.begin + 1, read.children->value.end - 1, "");
  }
  json expected = read.doc;
  expected["children"].erase(k);
  if (!CheckResult(file, edited, expected, edit)) return edit;
  // `children` still refers to read.doc, while the erase above worked on a copy, so the removed
  // entry can be read here.
  edit.patternName = children[k]["name"].get<std::string>();
  return edit;
}

// ---- The command line.

namespace {

constexpr int kMaxRings = 1000;
constexpr float kMaxLength = 100000.0f;  // world units: far beyond any track

/// A float option's check: a finite number from `low` to `high`, named as such in the help.
CLI::Validator Between(float low, float high) {
  const std::string range = ShortNumber(low) + " to " + ShortNumber(high);
  return CLI::Validator(
      [low, high, range](std::string& input) -> std::string {
        char* end = nullptr;
        const float value = std::strtof(input.c_str(), &end);
        // strtof stops at the first character it cannot use, so "12m" leaves `end` on the m and is
        // refused, as is text with no number at all. Values too large come back as infinity and
        // fail the finite test. An empty result tells CLI11 that the input is accepted.
        if (end == input.c_str() || *end != '\0' || !std::isfinite(value) || value < low ||
            value > high) {
          return "'" + input + "' is not a number from " + range;
        }
        return {};
      },
      range);
}

std::string Joined(glm::vec3 v) {
  return ShortNumber(v.x) + "," + ShortNumber(v.y) + "," + ShortNumber(v.z);
}

// What the options write into while parsing. The zeros are not defaults: Request reads a shape
// option's field only if that option was given, so a typed 0 differs from nothing typed. The
// option pointers belong to the CLI::App, which must still exist when Request runs.
struct PatternCommandLine {
  std::string file;
  std::string templatePath;
  std::string shape;
  std::string plane = "upright";
  std::string content = DefaultContentFolder().string();
  int count = 0;
  std::vector<float> direction, size, at;
  std::vector<int> counts;
  float distance = 0, width = 0, height = 0, radius = 0, arc = 0;
  float startRadius = 0, grow = 0, delta = 0;
  int circles = 0;
  bool constantDistance = false;
  // The shapes each shape option belongs to: any other shape refuses it.
  std::vector<std::pair<CLI::Option*, std::vector<Pattern>>> shapeOptions;
};

Pattern ShapeOf(const std::string& word) {
  for (Pattern shape : kShapes) {
    if (ShapeWord(shape) == word) return shape;
  }
  return Pattern::Line;  // the option's own check admits only the words above
}

std::string Article(Pattern shape) {
  return "a " + ShapeWord(shape);
}

bool Given(const CLI::Option* option) {
  return option->count() > 0;
}

// Knows only options registered through shapeOptions and answers null for others, which Given
// would dereference. A name that Request asks for must therefore be registered there; --at is not,
// and is tested by its empty vector instead.
const CLI::Option* Find(const PatternCommandLine& cl, const std::string& name) {
  for (const auto& [option, shapes] : cl.shapeOptions) {
    if (option->get_name() == name) return option;
  }
  return nullptr;
}

/// Refuses `--template` unless it names a template in the content folder other than `file`.
void CheckTemplate(const fs::path& content, const std::string& path, const std::string& file) {
  const fs::path where = content / path;
  std::error_code ec;
  if (!fs::is_regular_file(where, ec)) {
    throw CLI::ValidationError("--template",
                               path + ": no such file in the content folder " + content.string());
  }
  // Compares the files themselves, so a different spelling of the same path is caught too. A
  // template that copies itself would be a cycle.
  if (fs::equivalent(where, file, ec)) {
    throw CLI::ValidationError("--template", path + ": is the file being changed");
  }
  // A static initialiser runs once per process, so the types are registered a single time however
  // often this is called.
  static const bool registered = (RegisterGameTypes(), true);
  (void)registered;
  engine::LogCapture log;
  engine::World world;
  world.CreateScene("Pattern", -1);
  auto& assets = world.Service<engine::AssetStore>();
  assets.SetRoot(content);
  std::string error;
  const json* node = assets.ReadJson(path, error);
  if (node != nullptr && node->is_object() && (node->contains("type") || node->contains("objects")))
    error =
        path + ": is a " + (node->contains("type") ? "data asset" : "scene") + ", not a template";
  if (node != nullptr && error.empty()) {
    // Builds the template once on trial in a throwaway world, so one that parses but cannot be
    // built is refused before the level file is read.
    engine::ObjectBuilder builder(world, assets);
    if (builder.Build(*node, path, nullptr) == nullptr) error = builder.error();
  }
  if (!error.empty()) throw CLI::ValidationError("--template", "not a template: " + error);
}

/// The request the command line asks for: the spawner's defaults, then what was given.
PatternRequest Request(const PatternCommandLine& cl) {
  const Pattern shape = ShapeOf(cl.shape);
  // An option of another shape is an error, not silently ignored. `--shape circle --width 3` stops
  // at --width and lists what a circle does take: --count, --radius, --arc, --plane.
  for (const auto& [option, shapes] : cl.shapeOptions) {
    if (!Given(option) || std::find(shapes.begin(), shapes.end(), shape) != shapes.end()) continue;
    std::string takes;
    for (const auto& [other, otherShapes] : cl.shapeOptions) {
      if (std::find(otherShapes.begin(), otherShapes.end(), shape) != otherShapes.end())
        takes += (takes.empty() ? "" : ", ") + other->get_name();
    }
    throw CLI::ValidationError(option->get_name(),
                               "does not apply to " + Article(shape) + " (it takes " + takes + ")");
  }
  PatternRequest r = SpawnerDefaults(shape);
  const auto given = [&](const char* name) { return Given(Find(cl, name)); };
  if (given("--count")) r.count = cl.count;
  // Indexing is fine without a size check, because the option demands exactly three numbers; the
  // same goes for --size and --at.
  if (given("--direction")) r.direction = {cl.direction[0], cl.direction[1], cl.direction[2]};
  if (given("--distance")) r.distance = cl.distance;
  if (given("--width")) r.width = cl.width;
  if (given("--height")) r.height = cl.height;
  if (given("--radius")) r.radius = cl.radius;
  if (given("--arc")) r.arcDegrees = cl.arc;
  if (given("--circles")) r.circles = cl.circles;
  if (given("--start-radius")) r.startRadius = cl.startRadius;
  if (given("--grow")) r.growFactor = cl.grow;
  if (given("--delta")) r.delta = cl.delta;
  if (given("--constant-distance")) r.constantDistance = cl.constantDistance;
  if (given("--size")) r.size = {cl.size[0], cl.size[1], cl.size[2]};
  if (given("--plane"))
    r.plane = cl.plane == "ground" ? PatternPlane::Ground : PatternPlane::Upright;
  if (!cl.at.empty()) r.at = {cl.at[0], cl.at[1], cl.at[2]};
  if (given("--counts")) {
    // While parsing, --counts takes two or three numbers since the shape may not be known yet; the
    // exact number is settled here.
    const std::size_t sides = shape == Pattern::Square ? 2 : 3;
    if (cl.counts.size() != sides) {
      throw CLI::ValidationError(
          "--counts",
          Article(shape) + " takes " + (sides == 2 ? "A,B" : "A,B,C") + ", copies per side");
    }
    r.counts = {cl.counts[0], cl.counts[1], sides == 3 ? cl.counts[2] : 1};
  }

  // The limits the spawner's editor puts on its fields.
  const int maxCopies = static_cast<int>(kMaxPatternCopies);
  // Tested on the finished request, so the limits hold for the spawner's defaults as well as for
  // typed values.
  if ((shape == Pattern::Circle || shape == Pattern::Disc || shape == Pattern::Spiral) &&
      r.count < 2) {
    throw CLI::ValidationError("--count", Article(shape) + " takes 2 to " +
                                              std::to_string(maxCopies) + " copies, not " +
                                              std::to_string(r.count));
  }
  // The option itself lets 0 through, so it is refused here, and the message says when the number
  // was the default and not typed.
  if (shape == Pattern::Disc && r.circles < 1) {
    throw CLI::ValidationError("--circles", "a disc takes 1 to " + std::to_string(kMaxRings) +
                                                " rings, not " + std::to_string(r.circles) +
                                                (given("--circles") ? "" : " (the default)"));
  }
  // The small threshold treats a nearly zero vector as zero: 0.000001,0,0 is refused too.
  if (shape == Pattern::Line && glm::length(r.direction) <= 1e-5f) {
    throw CLI::ValidationError("--direction", "a line needs a direction that is not zero");
  }
  // For products and rings the options can each be in range while the total is not. --count alone
  // cannot exceed the limit, as its own range ends there.
  if (CopyCount(r) > kMaxPatternCopies) {
    throw CLI::ValidationError(shape == Pattern::Disc ? "--count, --circles" : "--counts",
                               "makes " + std::to_string(CopyCount(r)) + " copies; at most " +
                                   std::to_string(maxCopies) + " are allowed");
  }
  return r;
}

// Wrong usage is thrown as a CLI::ValidationError before the level file is read; faults with the
// file itself are printed and give status 1. The file is written last, once AddPattern has checked
// the whole result in memory.
int RunPattern(const PatternCommandLine& cl) {
  PatternRequest request = Request(cl);
  std::string error;
  // The normalised path serves both the template check and the text written into the level, so
  // what was checked is what the file names.
  request.templatePath = engine::AssetStore::NormalizePath(cl.templatePath, error);
  if (request.templatePath.empty()) throw CLI::ValidationError("--template", error);
  CheckTemplate(cl.content, request.templatePath, cl.file);

  std::string text;
  std::string readError;
  if (!ReadText(cl.file, text, &readError)) {
    PrintFault(readError);
    return 1;
  }
  const PatternEdit edit = AddPattern(cl.file, text, request);
  if (!edit.error.empty()) {
    PrintFault(edit.error);
    return 1;
  }
  if (!WriteText(cl.file, edit.text)) {
    PrintFault(cl.file + ": cannot be written");
    return 1;
  }
  // The cast fits %lld, since std::int64_t is plain long on some platforms.
  std::printf("%s: added %s with %lld copies of %s\n", cl.file.c_str(), edit.patternName.c_str(),
              static_cast<long long>(edit.copies), request.templatePath.c_str());
  return 0;
}

// Same order as RunPattern, but it looks only at names in the file: no template is opened and no
// world built, so a pattern can be removed even if its template is gone.
int RunRemoveLastPattern(const std::string& file) {
  std::string text;
  std::string readError;
  if (!ReadText(file, text, &readError)) {
    PrintFault(readError);
    return 1;
  }
  const PatternEdit edit = RemoveLastPattern(file, text);
  if (!edit.error.empty()) {
    PrintFault(edit.error);
    return 1;
  }
  if (!WriteText(file, edit.text)) {
    PrintFault(file + ": cannot be written");
    return 1;
  }
  std::printf("%s: removed %s\n", file.c_str(), edit.patternName.c_str());
  return 0;
}

}  // namespace

void AddPatternCommands(CLI::App& app, int& status) {
  // The options bind to this object's fields and the callback runs after this function has
  // returned, so the callback's copy of the pointer keeps it alive. `status` is held by reference
  // and must outlive the parse.
  auto cl = std::make_shared<PatternCommandLine>();
  // These requests only feed the help texts; Request fetches the defaults again for the shape that
  // was chosen.
  const PatternRequest line = SpawnerDefaults(Pattern::Line);
  const PatternRequest square = SpawnerDefaults(Pattern::Square);
  const PatternRequest circle = SpawnerDefaults(Pattern::Circle);
  const PatternRequest disc = SpawnerDefaults(Pattern::Disc);
  const PatternRequest spiral = SpawnerDefaults(Pattern::Spiral);
  const PatternRequest cube = SpawnerDefaults(Pattern::Cube);
  // One --count serves four of the spawner's fields; say so should their defaults ever differ.
  std::string countDefault = std::to_string(line.count);
  if (circle.count != line.count || disc.count != line.count || spiral.count != line.count) {
    countDefault = "line " + std::to_string(line.count) + ", circle " +
                   std::to_string(circle.count) + ", disc " + std::to_string(disc.count) +
                   ", spiral " + std::to_string(spiral.count);
  }
  const auto number = [](float v) { return ShortNumber(v); };
  // One option serves two shapes: equal defaults show as a single number, different ones as, for
  // example, "circle 5, disc 8".
  const auto pair = [](const std::string& a, const std::string& b) {
    return a == b ? a : "circle " + a + ", disc " + b;
  };

  CLI::App* pattern = app.add_subcommand(
      "pattern",
      "Add a pattern of copies of a template to a level template file, as the last child of its "
      "root: a parent named as the in-game spawner names it (\"Circle Pattern\"), laid out as the "
      "spawner lays it out, with the spawner's defaults. The rest of the file is left as written");
  pattern->add_option("file", cl->file, "The level template to change")->required();
  pattern->add_option("--template", cl->templatePath, "The template to copy (a content path)")
      ->required();
  std::vector<std::string> words;
  for (Pattern shape : kShapes)
    words.push_back(ShapeWord(shape));
  pattern->add_option("--shape", cl->shape, "The pattern's shape")
      ->required()
      ->check(CLI::IsMember(words));
  pattern->add_option("--content", cl->content, "The content folder the template is found in")
      ->check(CLI::ExistingDirectory)
      ->capture_default_str();
  // default_str only changes what the help shows; the vector stays empty unless --at is given, and
  // Request relies on that.
  pattern->add_option("--at", cl->at, "X,Y,Z: where the pattern's parent sits in the level")
      ->delimiter(',')
      ->expected(3)
      ->check(Between(-kMaxLength, kMaxLength))
      ->default_str(Joined(line.at));

  const int maxCopies = static_cast<int>(kMaxPatternCopies);
  // Registers an option with the shapes that accept it. Request takes both its refusals and the
  // list in its message from here, so a shape option added without this call would be accepted for
  // every shape.
  const auto shapes = [&](CLI::Option* option, std::vector<Pattern> kinds) {
    cl->shapeOptions.emplace_back(option, std::move(kinds));
  };
  shapes(pattern
             ->add_option("--count", cl->count,
                          "Copies of a line, circle or spiral; a disc's outer ring (circle, disc "
                          "and spiral: 2 or more)")
             ->check(CLI::Range(1, maxCopies))
             ->default_str(countDefault),
         {Pattern::Line, Pattern::Circle, Pattern::Disc, Pattern::Spiral});
  shapes(pattern->add_option("--direction", cl->direction, "X,Y,Z: a line's direction")
             ->delimiter(',')
             ->expected(3)
             ->check(Between(-kMaxLength, kMaxLength))
             ->default_str(Joined(line.direction)),
         {Pattern::Line});
  shapes(pattern->add_option("--distance", cl->distance, "A line's length")
             ->check(Between(0, kMaxLength))
             ->default_str(number(line.distance)),
         {Pattern::Line});
  shapes(pattern->add_option("--width", cl->width, "A square's width")
             ->check(Between(0, kMaxLength))
             ->default_str(number(square.width)),
         {Pattern::Square});
  shapes(pattern->add_option("--height", cl->height, "A square's height")
             ->check(Between(0, kMaxLength))
             ->default_str(number(square.height)),
         {Pattern::Square});
  shapes(pattern
             ->add_option("--counts", cl->counts,
                          "Copies per side: A,B for a square, A,B,C for a cube")
             ->delimiter(',')
             ->expected(2, 3)
             ->check(CLI::Range(1, maxCopies))
             ->default_str(std::to_string(square.counts.x) + "," + std::to_string(square.counts.y) +
                           " or " + std::to_string(cube.counts.x) + "," +
                           std::to_string(cube.counts.y) + "," + std::to_string(cube.counts.z)),
         {Pattern::Square, Pattern::Cube});
  shapes(pattern->add_option("--radius", cl->radius, "A circle's or disc's radius")
             ->check(Between(0, kMaxLength))
             ->default_str(pair(number(circle.radius), number(disc.radius))),
         {Pattern::Circle, Pattern::Disc});
  shapes(pattern
             ->add_option("--arc", cl->arc,
                          "A circle's or disc's arc in degrees; a whole turn (360) spaces the "
                          "copies 360/count apart")
             ->check(Between(-360, 360))
             ->default_str(pair(number(circle.arcDegrees), number(disc.arcDegrees))),
         {Pattern::Circle, Pattern::Disc});
  shapes(pattern->add_option("--circles", cl->circles, "A disc's rings (1 or more for a disc)")
             ->check(CLI::Range(0, kMaxRings))
             ->default_str(std::to_string(disc.circles)),
         {Pattern::Disc});
  shapes(pattern->add_option("--start-radius", cl->startRadius, "A spiral's first radius")
             ->check(Between(0, kMaxLength))
             ->default_str(number(spiral.startRadius)),
         {Pattern::Spiral});
  shapes(pattern->add_option("--grow", cl->grow, "A spiral's radius growth per copy")
             ->check(Between(-kMaxLength, kMaxLength))
             ->default_str(number(spiral.growFactor)),
         {Pattern::Spiral});
  shapes(pattern
             ->add_option("--delta", cl->delta,
                          "A spiral's angle step in radians, or with --constant-distance true "
                          "the distance between neighbours")
             ->check(Between(-kMaxLength, kMaxLength))
             ->default_str(number(spiral.delta)),
         {Pattern::Spiral});
  // Takes a value instead of being a bare flag, so the spawner's default can be switched off as
  // well as on.
  shapes(pattern
             ->add_option("--constant-distance", cl->constantDistance,
                          "true or false (1 or 0): a spiral's copies at --delta from each other")
             ->check(CLI::IsMember({"true", "false", "1", "0"}))
             ->default_str(spiral.constantDistance ? "true" : "false"),
         {Pattern::Spiral});
  shapes(pattern->add_option("--size", cl->size, "X,Y,Z: a cube's width, height and depth")
             ->delimiter(',')
             ->expected(3)
             ->check(Between(0, kMaxLength))
             ->default_str(Joined(cube.size)),
         {Pattern::Cube});
  shapes(pattern
             ->add_option("--plane", cl->plane,
                          "upright (the x-y plane, facing the track) or ground (the x-z plane, "
                          "its up axis turned forward): where a square, circle, disc or spiral "
                          "lies")
             ->check(CLI::IsMember({"upright", "ground"}))
             ->capture_default_str(),
         {Pattern::Square, Pattern::Circle, Pattern::Disc, Pattern::Spiral});
  pattern->callback([cl, &status] { status = RunPattern(*cl); });

  auto file = std::make_shared<std::string>();
  CLI::App* remove = app.add_subcommand(
      "remove-last-pattern",
      "Take the last pattern out of a level template file again: the root's last child named as "
      "the spawner names a pattern's parent (\"Circle Pattern\"), or as older versions of this "
      "tool did (\"Pattern 2: circle\"); the rest of the file is left as written");
  remove->add_option("file", *file, "The level template to change")->required();
  remove->callback([file, &status] { status = RunRemoveLastPattern(*file); });
}

}  // namespace app::tools
