// fingerfire-tools pattern / remove-last-pattern: add a pattern of template copies to a level
// template, and take the last one out again. A pattern is one child object named
// "Pattern N: shape" holding the copies, so it can be removed as a whole.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "app/tools/Commands.h"
#include "app/tools/ToolFiles.h"
#include "engine/assets/AssetStore.h"
#include "tools/PatternGeometry.h"

namespace app::tools {
namespace {

namespace fs = std::filesystem;
using ordered = nlohmann::ordered_json;

constexpr const char* kPatternPrefix = "Pattern ";

bool ParseFloats(const std::string& text, float* out, int count) {
  std::stringstream stream(text);
  std::string part;
  for (int i = 0; i < count; ++i) {
    if (!std::getline(stream, part, ',')) return false;
    char* end = nullptr;
    out[i] = std::strtof(part.c_str(), &end);
    if (end == part.c_str() || *end != '\0' || !std::isfinite(out[i])) return false;
  }
  return !std::getline(stream, part, ',');
}

struct PatternOptions {
  std::string file;
  std::string templatePath;
  std::string shape;
  std::optional<int> count;
  std::optional<float> distance, width, height, radius, arc, startRadius, grow, delta;
  std::optional<int> circles;
  std::optional<std::string> direction, counts, size, at;
  bool constantDistance = false;
};

glm::vec3 Vector(const std::optional<std::string>& text, const char* option, glm::vec3 fallback,
                 std::string& error) {
  if (!text) return fallback;
  glm::vec3 v(0);
  if (!ParseFloats(*text, &v[0], 3))
    error = std::string("--") + option + " takes X,Y,Z, not '" + *text + "'";
  return v;
}

int Pattern(const PatternOptions& o) {
  std::string error;
  const std::string templatePath = engine::AssetStore::NormalizePath(o.templatePath, error);
  if (templatePath.empty()) {
    PrintFault(error);
    return 2;
  }
  const std::string& shape = o.shape;
  const int count = o.count.value_or(5);
  std::vector<glm::vec3> positions;
  if (shape == "line") {
    positions = ::Tools::LinePositions(count, Vector(o.direction, "direction", {0, 0, 1}, error),
                                       o.distance.value_or(10));
  } else if (shape == "square" || shape == "cube") {
    glm::vec3 counts = Vector(o.counts, "counts", {3, 3, 3}, error);
    if (shape == "square" && o.counts) {
      float two[2] = {3, 3};
      if (!ParseFloats(*o.counts, two, 2)) error = "--counts takes A,B for a square";
      counts = {two[0], two[1], 1};
    }
    if (shape == "square") {
      positions = ::Tools::SquarePositions(o.width.value_or(4), o.height.value_or(4),
                                           static_cast<int>(counts.x), static_cast<int>(counts.y));
    } else {
      positions =
          ::Tools::CubePositions(Vector(o.size, "size", {4, 4, 4}, error), glm::ivec3(counts));
    }
  } else if (shape == "circle") {
    positions = ::Tools::CirclePositions(count, o.radius.value_or(3), o.arc.value_or(360));
  } else if (shape == "disc") {
    for (const ::Tools::DiscRing& ring :
         ::Tools::DiscRings(count, o.radius.value_or(3), o.circles.value_or(2))) {
      for (const glm::vec3& p : ::Tools::CirclePositions(ring.count, ring.radius, 360))
        positions.push_back(p);
    }
  } else if (shape == "spiral") {
    positions = ::Tools::SpiralPositions(count, o.startRadius.value_or(1), o.grow.value_or(0.1f),
                                         o.delta.value_or(30), o.constantDistance);
  }
  if (!error.empty()) {
    PrintFault(error);
    return 2;
  }
  if (positions.empty()) {
    PrintFault("the pattern has no positions with these parameters");
    return 2;
  }

  std::string text;
  if (!ReadText(o.file, text)) {
    PrintFault(o.file + ": cannot be read");
    return 1;
  }
  ordered doc = ordered::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || doc.contains("type") || doc.contains("objects")) {
    PrintFault(o.file + ": expected a level template (an object node)");
    return 1;
  }
  ordered& children = doc["children"];
  if (children.is_null()) children = ordered::array();
  if (!children.is_array()) {
    PrintFault(o.file + ": children: expected a list");
    return 1;
  }
  int number = 1;
  for (const ordered& child : children) {
    if (child.is_object() && child.value("name", "").rfind(kPatternPrefix, 0) == 0) ++number;
  }
  const glm::vec3 at = Vector(o.at, "at", {0, 0, 0}, error);
  if (!error.empty()) {
    PrintFault(error);
    return 2;
  }
  ordered pattern = {{"name", kPatternPrefix + std::to_string(number) + ": " + shape},
                     {"position", {at.x, at.y, at.z}},
                     {"children", ordered::array()}};
  for (std::size_t i = 0; i < positions.size(); ++i) {
    pattern["children"].push_back(
        {{"template", templatePath},
         {"name", fs::path(templatePath).stem().string() + " " + std::to_string(i + 1)},
         {"position", {positions[i].x, positions[i].y, positions[i].z}}});
  }
  children.push_back(pattern);
  if (!WriteText(o.file, doc.dump(2) + "\n")) {
    PrintFault(o.file + ": cannot be written");
    return 1;
  }
  std::printf("%s: added %s with %zu copies of %s\n", o.file.c_str(),
              pattern["name"].get<std::string>().c_str(), positions.size(), templatePath.c_str());
  return 0;
}

int RemoveLastPattern(const std::string& file) {
  std::string text;
  if (!ReadText(file, text)) {
    PrintFault(file + ": cannot be read");
    return 1;
  }
  ordered doc = ordered::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("children") ||
      !doc["children"].is_array()) {
    PrintFault(file + ": has no patterns");
    return 1;
  }
  ordered& children = doc["children"];
  for (std::size_t i = children.size(); i-- > 0;) {
    if (children[i].is_object() && children[i].value("name", "").rfind(kPatternPrefix, 0) == 0) {
      const std::string name = children[i]["name"].get<std::string>();
      children.erase(i);
      if (!WriteText(file, doc.dump(2) + "\n")) {
        PrintFault(file + ": cannot be written");
        return 1;
      }
      std::printf("%s: removed %s\n", file.c_str(), name.c_str());
      return 0;
    }
  }
  PrintFault(file + ": has no patterns");
  return 1;
}

}  // namespace

void AddPatternCommands(CLI::App& app, int& status) {
  auto o = std::make_shared<PatternOptions>();
  CLI::App* pattern = app.add_subcommand(
      "pattern", "Add a pattern of copies of a template to a level template file");
  pattern->add_option("file", o->file, "The level template to change")->required();
  pattern->add_option("--template", o->templatePath, "The template to copy (a content path)")
      ->required();
  pattern->add_option("--shape", o->shape, "The pattern's shape")
      ->required()
      ->check(CLI::IsMember({"line", "square", "circle", "disc", "spiral", "cube"}));
  pattern->add_option("--count", o->count, "Copies (line, circle, spiral; a disc's outer ring)")
      ->check(CLI::Range(1, 100000));
  pattern->add_option("--direction", o->direction, "X,Y,Z: a line's direction");
  pattern->add_option("--distance", o->distance, "A line's length");
  pattern->add_option("--width", o->width, "A square's width");
  pattern->add_option("--height", o->height, "A square's height");
  pattern->add_option("--counts", o->counts, "A,B (square) or A,B,C (cube): copies per side");
  pattern->add_option("--radius", o->radius, "A circle's or disc's radius");
  pattern->add_option("--arc", o->arc, "A circle's or disc's arc in degrees");
  pattern->add_option("--circles", o->circles, "A disc's rings")->check(CLI::Range(1, 1000));
  pattern->add_option("--start-radius", o->startRadius, "A spiral's first radius");
  pattern->add_option("--grow", o->grow, "A spiral's radius growth per copy");
  pattern->add_option("--delta", o->delta, "A spiral's angle step in radians");
  pattern->add_flag("--constant-distance", o->constantDistance,
                    "A spiral's copies at a constant distance (delta) from each other");
  pattern->add_option("--size", o->size, "X,Y,Z: a cube's size");
  pattern->add_option("--at", o->at, "X,Y,Z: where the pattern's parent sits");
  pattern->callback([o, &status] { status = Pattern(*o); });

  auto file = std::make_shared<std::string>();
  CLI::App* remove = app.add_subcommand(
      "remove-last-pattern", "Take the last pattern added to a level template out again");
  remove->add_option("file", *file, "The level template to change")->required();
  remove->callback([file, &status] { status = RemoveLastPattern(*file); });
}

}  // namespace app::tools
