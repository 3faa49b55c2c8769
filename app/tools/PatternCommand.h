#pragma once
// The edits behind `fingerfire-tools pattern` and `remove-last-pattern`, on a level template's
// text. A pattern goes in as the root's last child, laid out and named as the in-game spawner
// (ObjectSpawnerEditorTool) lays out and names it; removing it cuts out exactly its text. Every
// other byte of the file stays as it was written.
#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "tools/ObjectSpawnerEditorTool.h"
#include "tools/PatternGeometry.h"

namespace app::tools {

/// The most copies one pattern may make: more would not fit a level file the game reads.
inline constexpr std::int64_t kMaxPatternCopies = 10000;

/// One pattern to lay out; SpawnerDefaults fills it with the spawner's field defaults.
struct PatternRequest {
  ::Tools::Pattern shape = ::Tools::Pattern::Line;
  std::string templatePath;  // a content path, as each copy names it
  glm::vec3 at{0.0f};        // the parent's position in the level
  ::Tools::PatternPlane plane = ::Tools::PatternPlane::Upright;  // flat shapes only
  int count = 0;  // line, circle and spiral copies; a disc's outer ring
  glm::vec3 direction{0.0f};
  float distance = 0.0f;
  float width = 0.0f;  // square
  float height = 0.0f;
  glm::ivec3 counts{0};  // copies per side: a square's x and y, a cube's three
  float radius = 0.0f;   // circle and disc
  float arcDegrees = 0.0f;
  int circles = 0;  // a disc's rings
  float startRadius = 0.0f;
  float growFactor = 0.0f;
  float delta = 0.0f;  // radians per copy, or the chord with constantDistance
  bool constantDistance = false;
  glm::vec3 size{0.0f};  // cube
};

/// A request for `shape` with the values of a fresh ObjectSpawnerEditorTool's fields, `count`
/// taken from the field of that shape; read from the component, so the two cannot drift apart.
PatternRequest SpawnerDefaults(::Tools::Pattern shape);

/// How many copies `request` makes.
std::int64_t CopyCount(const PatternRequest& request);

struct PatternEdit {
  std::string text;         // the whole new file; empty when refused
  std::string error;        // why it was refused, naming the file
  std::string patternName;  // the pattern parent added or removed
  std::int64_t copies = 0;  // copies added
};

/// `text` (the level template `file`) with the pattern appended to the root's children.
PatternEdit AddPattern(const std::string& file, const std::string& text,
                       const PatternRequest& request);
/// `text` without the root's last pattern child: named as the spawner names a pattern parent
/// ("Circle Pattern"), or as the tool once did ("Pattern 2: circle").
PatternEdit RemoveLastPattern(const std::string& file, const std::string& text);

/// `value` with at most four decimals and no trailing zeros; never "-0".
std::string ShortNumber(float value);

}  // namespace app::tools
