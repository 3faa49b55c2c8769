// fingerfire-tools: the level designer's command line.
//
//   fingerfire-tools validate FILE...            load each scene, level or template file and print
//                                                every fault with file, object path and field
//   fingerfire-tools pattern FILE --template T --shape SHAPE [parameters]
//                                                add a pattern of template copies to a level file
//   fingerfire-tools remove-last-pattern FILE    take the last added pattern out again
//   fingerfire-tools derive FILE...              fill in what the editor would have derived:
//                                                event types, hollow-box walls, object ids
//
// Edits keep the rest of the file as it was (keys keep their order); a pattern is one child
// object named "Pattern N: shape" holding the copies, so it can be removed as a whole.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameTypes.h"
#include "camera/CameraTypes.h"
#include "core/CoreTypes.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/EngineTypes.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "gameplay/GameplayTypes.h"
#include "tools/LevelFileDeriver.h"
#include "tools/PatternGeometry.h"
#include "tools/ToolTypes.h"
#include "triggers/TriggerTypes.h"
#include "ui/UiTypes.h"

#ifndef FINGERFIRE_CONTENT_DIR
#define FINGERFIRE_CONTENT_DIR "content"
#endif

namespace {

namespace fs = std::filesystem;
using ordered = nlohmann::ordered_json;

constexpr const char* kUsage =
    "Usage:\n"
    "  fingerfire-tools validate [--content DIR] FILE...\n"
    "  fingerfire-tools pattern FILE --template T --shape line|square|circle|disc|spiral|cube\n"
    "      [--count N] [--direction X,Y,Z] [--distance D]        line\n"
    "      [--width W] [--height H] [--counts A,B[,C]]           square (A x B), cube (A x B x C)\n"
    "      [--radius R] [--arc DEGREES]                          circle, disc\n"
    "      [--circles C]                                         disc\n"
    "      [--start-radius R] [--grow G] [--delta D] [--constant-distance 1]   spiral\n"
    "      [--size X,Y,Z]                                        cube\n"
    "      [--at X,Y,Z]                                          where the pattern's parent sits\n"
    "  fingerfire-tools remove-last-pattern FILE\n"
    "  fingerfire-tools derive FILE...\n"
    "      sets what the editor derives on a scene or template: each ActionTrigger record's\n"
    "      eventType (from its eventName), each HollowBox's walls (and the floor and ceiling it\n"
    "      asks for, placed for its sizes), each GUIDGenerator's missing or duplicated _guid;\n"
    "      validate reports the same values as errors\n";

constexpr const char* kPatternPrefix = "Pattern ";

int Fail(const std::string& message) {
  std::fprintf(stderr, "fingerfire-tools: %s\n", message.c_str());
  return 2;
}

bool ReadText(const fs::path& file, std::string& text) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  text = buffer.str();
  return true;
}

bool WriteText(const fs::path& file, const std::string& text) {
  const fs::path temp = file.string() + ".tmp";
  {
    std::ofstream out(temp, std::ios::binary);
    out << text;
    if (!out) return false;
  }
  std::error_code ec;
  fs::rename(temp, file, ec);  // a failed write leaves the old file whole
  return !ec;
}

/// Loads one file as the game would; the faults reach stderr through the log.
bool ValidateFile(const fs::path& content, const std::string& file) {
  std::string text;
  if (!ReadText(file, text)) {
    engine::Log::Error(file + ": cannot be read");
    return false;
  }
  nlohmann::json doc;
  std::string error;
  if (!engine::AssetStore::ParseJson(text, file, doc, error)) {
    engine::Log::Error(error);
    return false;
  }
  engine::World world;
  world.CreateScene("Validate", -1);
  auto& assets = world.Service<engine::AssetStore>();
  assets.SetRoot(content);
  engine::ObjectBuilder builder(world, assets);
  if (doc.is_object() && doc.contains("objects")) return builder.LoadScene(doc, file) != nullptr;
  if (doc.is_object() && doc.contains("type")) {
    // A data asset: load it through the store, which loads what it names (a level's template).
    std::string relative = fs::relative(fs::absolute(file), fs::absolute(content)).generic_string();
    const auto* type =
        engine::Registry::Get().Find(doc["type"].is_string() ? doc["type"].get<std::string>() : "");
    if (type == nullptr || type->kind != engine::TypeKind::Asset) {
      engine::Log::Error(file + ": type: not an asset type");
      return false;
    }
    if (assets.Load(relative, type->cppType, error) == nullptr) {
      engine::Log::Error(error);
      return false;
    }
    if (doc.contains("levelTemplate") && doc["levelTemplate"].is_string()) {
      const nlohmann::json* node = assets.ReadJson(doc["levelTemplate"].get<std::string>(), error);
      return node != nullptr &&
             builder.Build(*node, doc["levelTemplate"].get<std::string>(), nullptr) != nullptr;
    }
    return true;
  }
  return builder.Build(doc, file, nullptr) != nullptr;
}

std::function<std::uint32_t()> RandomWords() {
  auto engine = std::make_shared<std::mt19937>(std::random_device{}());
  return [engine] { return static_cast<std::uint32_t>((*engine)()); };
}

/// Reports, as errors, what `derive` would set in `file` (run on a copy); false when anything.
bool CheckDerived(Tools::LevelFileDeriver& deriver, const std::string& file, const ordered& doc) {
  ordered copy = doc;
  const std::vector<Tools::FileFinding> findings = deriver.Derive(copy, file);
  for (const Tools::FileFinding& f : findings) {
    engine::Log::Error(f.where + ": " + f.problem +
                       (f.fix.empty() ? "" : " (fingerfire-tools derive sets it)"));
  }
  return findings.empty();
}

/// The derived values of `file` (named `shown` in error lines) and, for a level data asset, of
/// its level template.
bool CheckFile(Tools::LevelFileDeriver& deriver, std::set<fs::path>& checked,
               const fs::path& content, const fs::path& file, const std::string& shown) {
  std::error_code ec;
  const fs::path canonical = fs::weakly_canonical(file, ec);
  if (!checked.insert(ec ? file : canonical).second) return true;  // each file's ids count once
  std::string text;
  if (!ReadText(file, text)) return false;
  const ordered doc = ordered::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object()) return false;  // the load has named it
  if (!doc.contains("type")) return CheckDerived(deriver, shown, doc);
  const auto level = doc.find("levelTemplate");
  if (level == doc.end() || !level->is_string()) return true;
  const std::string path = level->get<std::string>();
  return CheckFile(deriver, checked, content, content / path, path);
}

int Validate(const std::vector<std::string>& args) {
  fs::path content = std::getenv("FINGERFIRE_CONTENT") != nullptr
                         ? std::getenv("FINGERFIRE_CONTENT")
                         : FINGERFIRE_CONTENT_DIR;
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--content" && i + 1 < args.size()) {
      content = args[++i];
    } else {
      files.push_back(args[i]);
    }
  }
  if (files.empty()) return Fail("validate needs at least one file\n" + std::string(kUsage));
  app::RegisterGameTypes();
  Tools::LevelFileDeriver deriver(RandomWords());
  std::set<fs::path> checked;
  int bad = 0;
  for (const std::string& file : files) {
    const bool loads = ValidateFile(content, file);
    const bool ok = CheckFile(deriver, checked, content, file, file) && loads;
    std::printf("%s: %s\n", file.c_str(), ok ? "ok" : "FAILED");
    bad += ok ? 0 : 1;
  }
  return bad == 0 ? 0 : 1;
}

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
  std::map<std::string, std::string> values;
  float Number(const std::string& key, float fallback, std::string& error) const {
    const auto it = values.find(key);
    if (it == values.end()) return fallback;
    float v = 0;
    if (!ParseFloats(it->second, &v, 1))
      error = "--" + key + " takes a number, not '" + it->second + "'";
    return v;
  }
  glm::vec3 Vector(const std::string& key, glm::vec3 fallback, std::string& error) const {
    const auto it = values.find(key);
    if (it == values.end()) return fallback;
    glm::vec3 v(0);
    if (!ParseFloats(it->second, &v[0], 3))
      error = "--" + key + " takes X,Y,Z, not '" + it->second + "'";
    return v;
  }
};

int Pattern(const std::vector<std::string>& args) {
  if (args.empty()) return Fail("pattern needs a file\n" + std::string(kUsage));
  const std::string file = args[0];
  PatternOptions options;
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (args[i].rfind("--", 0) != 0 || i + 1 >= args.size())
      return Fail("unexpected '" + args[i] + "'\n" + kUsage);
    options.values[args[i].substr(2)] = args[i + 1];
    ++i;
  }
  const auto templateIt = options.values.find("template");
  const auto shapeIt = options.values.find("shape");
  if (templateIt == options.values.end() || shapeIt == options.values.end()) {
    return Fail("pattern needs --template and --shape\n" + std::string(kUsage));
  }
  std::string error;
  const std::string templatePath = engine::AssetStore::NormalizePath(templateIt->second, error);
  if (templatePath.empty()) return Fail(error);
  const std::string& shape = shapeIt->second;
  const int count = static_cast<int>(options.Number("count", 5, error));
  std::vector<glm::vec3> positions;
  if (shape == "line") {
    positions = Tools::LinePositions(count, options.Vector("direction", {0, 0, 1}, error),
                                     options.Number("distance", 10, error));
  } else if (shape == "square" || shape == "cube") {
    glm::vec3 counts = options.Vector("counts", {3, 3, 3}, error);
    if (shape == "square" && options.values.count("counts") != 0) {
      float two[2] = {3, 3};
      if (!ParseFloats(options.values["counts"], two, 2)) error = "--counts takes A,B for a square";
      counts = {two[0], two[1], 1};
    }
    if (shape == "square") {
      positions = Tools::SquarePositions(options.Number("width", 4, error),
                                         options.Number("height", 4, error),
                                         static_cast<int>(counts.x), static_cast<int>(counts.y));
    } else {
      positions =
          Tools::CubePositions(options.Vector("size", {4, 4, 4}, error), glm::ivec3(counts));
    }
  } else if (shape == "circle") {
    positions = Tools::CirclePositions(count, options.Number("radius", 3, error),
                                       options.Number("arc", 360, error));
  } else if (shape == "disc") {
    for (const Tools::DiscRing& ring :
         Tools::DiscRings(count, options.Number("radius", 3, error),
                          static_cast<int>(options.Number("circles", 2, error)))) {
      for (const glm::vec3& p : Tools::CirclePositions(ring.count, ring.radius, 360))
        positions.push_back(p);
    }
  } else if (shape == "spiral") {
    positions = Tools::SpiralPositions(
        count, options.Number("start-radius", 1, error), options.Number("grow", 0.1f, error),
        options.Number("delta", 30, error), options.values.count("constant-distance") != 0);
  } else {
    return Fail("unknown --shape '" + shape + "' (line, square, circle, disc, spiral, cube)");
  }
  if (!error.empty()) return Fail(error);
  if (positions.empty()) return Fail("the pattern has no positions with these parameters");

  std::string text;
  if (!ReadText(file, text)) return Fail(file + ": cannot be read");
  ordered doc = ordered::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || doc.contains("type") || doc.contains("objects")) {
    return Fail(file + ": expected a level template (an object node)");
  }
  ordered& children = doc["children"];
  if (children.is_null()) children = ordered::array();
  if (!children.is_array()) return Fail(file + ": children: expected a list");
  int number = 1;
  for (const ordered& child : children) {
    if (child.is_object() && child.value("name", "").rfind(kPatternPrefix, 0) == 0) ++number;
  }
  const glm::vec3 at = options.Vector("at", {0, 0, 0}, error);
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
  if (!WriteText(file, doc.dump(2) + "\n")) return Fail(file + ": cannot be written");
  std::printf("%s: added %s with %zu copies of %s\n", file.c_str(),
              pattern["name"].get<std::string>().c_str(), positions.size(), templatePath.c_str());
  return 0;
}

int RemoveLastPattern(const std::vector<std::string>& args) {
  if (args.size() != 1)
    return Fail("remove-last-pattern needs exactly one file\n" + std::string(kUsage));
  std::string text;
  if (!ReadText(args[0], text)) return Fail(args[0] + ": cannot be read");
  ordered doc = ordered::parse(text, nullptr, false);
  if (doc.is_discarded() || !doc.is_object() || !doc.contains("children") ||
      !doc["children"].is_array()) {
    return Fail(args[0] + ": has no patterns");
  }
  ordered& children = doc["children"];
  for (std::size_t i = children.size(); i-- > 0;) {
    if (children[i].is_object() && children[i].value("name", "").rfind(kPatternPrefix, 0) == 0) {
      const std::string name = children[i]["name"].get<std::string>();
      children.erase(i);
      if (!WriteText(args[0], doc.dump(2) + "\n")) return Fail(args[0] + ": cannot be written");
      std::printf("%s: removed %s\n", args[0].c_str(), name.c_str());
      return 0;
    }
  }
  return Fail(args[0] + ": has no patterns");
}

int Derive(const std::vector<std::string>& files) {
  if (files.empty()) return Fail("derive needs at least one file\n" + std::string(kUsage));
  app::RegisterGameTypes();
  Tools::LevelFileDeriver deriver(RandomWords());  // one deriver: ids stay unique across files
  int bad = 0;
  for (const std::string& file : files) {
    std::string text;
    if (!ReadText(file, text)) {
      std::fprintf(stderr, "fingerfire-tools: %s: cannot be read\n", file.c_str());
      ++bad;
      continue;
    }
    ordered doc = ordered::parse(text, nullptr, false);
    if (doc.is_discarded()) {
      std::fprintf(stderr, "fingerfire-tools: %s: not JSON (validate names the fault)\n",
                   file.c_str());
      ++bad;
      continue;
    }
    if (doc.is_object() && doc.contains("type") && doc.contains("levelTemplate") &&
        doc["levelTemplate"].is_string()) {
      std::fprintf(stderr,
                   "fingerfire-tools: %s: a level data asset; derive its level template, %s\n",
                   file.c_str(), doc["levelTemplate"].get<std::string>().c_str());
      ++bad;
      continue;
    }
    const std::vector<Tools::FileFinding> findings = deriver.Derive(doc, file);
    bool underivable = false;
    for (const Tools::FileFinding& f : findings) {
      if (f.fix.empty()) {
        std::fprintf(stderr, "fingerfire-tools: %s: %s\n", f.where.c_str(), f.problem.c_str());
        underivable = true;
      }
    }
    // All or nothing: a file with a fault derive cannot mend keeps every value it had.
    if (underivable) {
      std::fprintf(stderr, "fingerfire-tools: %s: not changed\n", file.c_str());
      ++bad;
      continue;
    }
    if (!findings.empty() && !WriteText(file, doc.dump(2) + "\n")) {
      std::fprintf(stderr, "fingerfire-tools: %s: cannot be written\n", file.c_str());
      ++bad;
      continue;
    }
    for (const Tools::FileFinding& f : findings)
      std::printf("%s: %s; %s\n", f.where.c_str(), f.problem.c_str(), f.fix.c_str());
    std::printf("%s: %zu value%s derived\n", file.c_str(), findings.size(),
                findings.size() == 1 ? "" : "s");
  }
  return bad == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.empty() || args[0] == "--help" || args[0] == "-h") {
    std::fputs(kUsage, args.empty() ? stderr : stdout);
    return args.empty() ? 2 : 0;
  }
  const std::vector<std::string> rest(args.begin() + 1, args.end());
  if (args[0] == "validate") return Validate(rest);
  if (args[0] == "pattern") return Pattern(rest);
  if (args[0] == "remove-last-pattern") return RemoveLastPattern(rest);
  if (args[0] == "derive") return Derive(rest);
  return Fail("unknown command '" + args[0] + "'\n" + kUsage);
}
