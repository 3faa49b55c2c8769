/*
 * Walks a JSON document once and corrects derived values in place, adding a finding for each
 * correction or obstacle. Derive decides whether the document is a scene or a single object, and
 * DeriveNode then goes down the tree, handling events and ids first, hollow boxes next and
 * children last. Walk carries the state of one document, including how reference paths are
 * resolved, while _guids lives as long as the deriver and makes ids unique across documents.
 * Adding keys or children can move JSON values in memory, so the code holds indices and paths
 * across such steps instead of pointers.
 */
#include "tools/LevelFileDeriver.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>
#include <optional>
#include <set>

#include <glm/gtc/quaternion.hpp>

#include "engine/assets/FieldCodec.h"
#include "engine/core/Portability.h"
#include "tools/GUIDGenerator.h"
#include "tools/HollowBox.h"
#include "triggers/EventCatalog.h"

namespace Tools {
namespace {

using ordered = nlohmann::ordered_json;
using Core::Enums::EventTypes;

// Differences below this are rounding in the file, not a stale placement.
constexpr double kPlacementTolerance = 1e-4;

// Looking up a key on a value that is not an object yields end(), so malformed nodes also get the
// fallback name. Path matching and messages both use this function, which lets an unnamed node be
// reached as "Object".
std::string NodeName(const ordered& node) {
  const auto it = node.find("name");
  return it != node.end() && it->is_string() ? it->get<std::string>() : "Object";
}

std::string Join(const std::string& path, const std::string& name) {
  return path.empty() ? name : path + "/" + name;
}

// Whole numbers are written without a fraction, so new values read like hand-written ones.
ordered Number(double v) {
  // Minus zero compares equal to zero and is caught here; it arises, for example, from -t / 2 when
  // wallDepth is 0.
  if (v == 0) return 0;  // no "-0"
  // The size limit is tested first so that the cast cannot overflow 64 bits. 3.0 becomes 3, while
  // 0.5, huge values and NaN stay floating-point.
  if (std::abs(v) < 1e9 && v == std::round(v)) return static_cast<std::int64_t>(v);
  return v;
}

ordered Vector(const glm::dvec3& v) {
  return ordered::array({Number(v.x), Number(v.y), Number(v.z)});
}

// A float default as the decimal a designer would have typed (0.2, not 0.2000000029...).
double Decimal(float v) {
  char text[32];
  const auto result = engine::ToChars(text, text + sizeof text, v);
  return std::strtod(std::string(text, result.ptr).c_str(), nullptr);
}

// The codec takes plain json, so the value is copied into that type first. Callers must use `out`
// only when this returns true.
template <class T>
bool ReadAs(const ordered& value, T& out) {
  engine::ReadContext ctx;
  return engine::FieldCodec<T>::Read(nlohmann::json(value), out, ctx);
}

// The child of `parent` at `path` ("A/B"); children are matched by name, the first one wins, as
// references are resolved when the file is loaded.
ordered* Descend(ordered* parent, const std::string& path) {
  // For "A/B" the first round takes "A" and moves start to 2; the second finds no slash, takes the
  // rest and ends the loop. An empty path returns `parent` itself, and a part without a match
  // returns null. There is no backtracking: if the first "A" lacks a "B", a second "A" is not
  // tried.
  std::size_t start = 0;
  while (parent != nullptr && start < path.size()) {
    const std::size_t slash = path.find('/', start);
    const std::string part = path.substr(start, slash - start);
    ordered* next = nullptr;
    const auto children = parent->find("children");
    if (children != parent->end() && children->is_array()) {
      for (ordered& child : *children) {
        if (child.is_object() && NodeName(child) == part) {
          next = &child;
          break;
        }
      }
    }
    parent = next;
    start = slash == std::string::npos ? path.size() : slash + 1;
  }
  return parent;
}

const char* Article(const std::string& word) {
  // An empty word is treated as 'x' to avoid reading its first character, and so gets "a". Only
  // capital vowels give "an".
  return std::string("AEIOU").find(word.empty() ? 'x' : word[0]) != std::string::npos ? "an" : "a";
}

}  // namespace

// State for one document. At most one of root and scene is set, and both point into the caller's
// document, so the array of scene roots must not grow or shrink during the walk.
struct LevelFileDeriver::Walk {
  std::string file;
  ordered* root = nullptr;   // an object file: paths start below it
  ordered* scene = nullptr;  // a scene file: paths start at one of its roots
  std::vector<FileFinding> findings;

  ordered* Resolve(const std::string& path) {
    if (root != nullptr) return path.empty() || path == "." ? root : Descend(root, path);
    if (scene == nullptr || path.empty()) return nullptr;
    const std::size_t slash = path.find('/');
    const std::string first = path.substr(0, slash);
    for (ordered& node : *scene) {
      if (!node.is_object() || NodeName(node) != first) continue;
      if (slash == std::string::npos) return &node;
      // Scene roots may share a name. One that lacks the rest of the path is passed over and the
      // next is tried, whereas a path of a single name takes the first match.
      if (ordered* found = Descend(&node, path.substr(slash + 1))) return found;
    }
    return nullptr;
  }
  // A reference written in the file: a path that names an object, or nothing.
  ordered* Referenced(const ordered& value) {
    return value.is_string() && !value.get<std::string>().empty()
               ? Resolve(value.get<std::string>())
               : nullptr;
  }
};

std::vector<FileFinding> LevelFileDeriver::Derive(ordered& doc, const std::string& file) {
  Walk walk;
  walk.file = file;
  if (doc.is_object() && doc.contains("objects") && doc["objects"].is_array()) {
    walk.scene = &doc["objects"];
    for (ordered& node : doc["objects"]) {
      const std::string name = NodeName(node);
      // In a scene the root's name is part of every reference, so both paths start with it.
      DeriveNode(walk, node, name, name);
    }
  } else if (doc.is_object() && !doc.contains("type") && !doc.contains("objects")) {
    walk.root = &doc;
    // In an object file references start below the root, hence the empty path, while messages
    // still show the root's name.
    DeriveNode(walk, doc, "", NodeName(doc));
  } else {
    walk.findings.push_back({file, "not a scene or an object template", ""});
  }
  // A member of a local is not moved implicitly on return; without the move the findings would be
  // copied.
  return std::move(walk.findings);
}

void LevelFileDeriver::DeriveNode(Walk& walk, ordered& node, const std::string& refPath,
                                  const std::string& objectPath) {
  if (!node.is_object()) return;  // the loader names malformed nodes
  const std::string where = walk.file + ": " + objectPath;
  // Boxes are only noted here and derived after the loop. Deriving one may add a "children" key to
  // this node, which can move its "components" list and invalidate `list`.
  std::vector<std::size_t> boxes;
  if (const auto list = node.find("components"); list != node.end() && list->is_array()) {
    for (std::size_t i = 0; i < list->size(); ++i) {
      ordered& entry = (*list)[i];
      if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string()) continue;
      const std::string type = entry["type"].get<std::string>();
      if (type == "ActionTrigger" && entry.contains("Events")) {
        DeriveEvents(walk, entry["Events"], where + ": ActionTrigger.Events");
      } else if (type == "GUIDGenerator") {
        // Runs even when the entry has no _guid, since a component written here needs an id of its
        // own; the override branch below requires the key.
        DeriveGuid(walk, entry, where + ": GUIDGenerator._guid");
      } else if (type == "HollowBox") {
        boxes.push_back(i);
      }
    }
  }
  if (const auto overrides = node.find("override");
      overrides != node.end() && overrides->is_object()) {
    for (auto& [key, fields] : overrides->items()) {
      if (!fields.is_object()) continue;
      // The type is whatever follows the last slash: "Door/ActionTrigger" gives "ActionTrigger",
      // and a key without a slash is used whole.
      const std::string type =
          key.substr(key.rfind('/') == std::string::npos ? 0 : key.rfind('/') + 1);
      // An override without an id keeps the template's: only ids written here are derived.
      if (type == "ActionTrigger" && fields.contains("Events")) {
        DeriveEvents(walk, fields["Events"], where + ": override " + key + ".Events");
      } else if (type == "GUIDGenerator" && fields.contains("_guid")) {
        DeriveGuid(walk, fields, where + ": override " + key + "._guid");
      }
    }
  }
  for (std::size_t index : boxes)
    DeriveHollowBox(walk, node, index, refPath, objectPath);
  if (const auto children = node.find("children"); children != node.end() && children->is_array()) {
    // Children are visited after the boxes, so parts just created are walked too and the list no
    // longer changes at this level.
    for (ordered& child : *children) {
      const std::string name = NodeName(child);
      DeriveNode(walk, child, Join(refPath, name), objectPath + "/" + name);
    }
  }
}

void LevelFileDeriver::DeriveEvents(Walk& walk, ordered& events, const std::string& where) {
  if (!events.is_array()) return;
  for (std::size_t i = 0; i < events.size(); ++i) {
    ordered& record = events[i];
    if (!record.is_object()) continue;
    const std::string at = where + "[" + std::to_string(i) + "]";
    const auto nameIt = record.find("eventName");
    const std::string name =
        nameIt != record.end() && nameIt->is_string() ? nameIt->get<std::string>() : "";
    const std::optional<EventTypes> type = Core::ActionTriggers::KnownEventType(name);
    if (!type) {
      // Without a known event there is nothing to derive from, so the stored eventType stays as it
      // is and the finding has an empty fix.
      walk.findings.push_back({at + ".eventName",
                               name.empty() ? "names no event" : "no event is named '" + name + "'",
                               ""});
      continue;
    }
    const std::string wanted = engine::FieldCodec<EventTypes>::Write(*type).get<std::string>();
    const std::string kind = name + " is " + Article(wanted) + " " + wanted + " event";
    std::string problem;
    if (!record.contains("eventType")) {
      problem = "missing (" + kind + ")";
    } else {
      EventTypes stored = EventTypes::Void;
      // The stored value is compared after decoding, not as text, so any form the codec reads as
      // the right type is left alone.
      if (!ReadAs(record["eventType"], stored) || stored != *type)
        problem = "is " + record["eventType"].dump() + ", but " + kind;
    }
    if (problem.empty()) continue;
    record["eventType"] = wanted;
    walk.findings.push_back({at + ".eventType", problem, "set to " + wanted});
  }
}

void LevelFileDeriver::DeriveGuid(Walk& walk, ordered& fields, const std::string& where) {
  std::string problem;
  const auto it = fields.find("_guid");
  if (it == fields.end() || !it->is_string() || it->get<std::string>().empty()) {
    problem = "missing";
  } else {
    std::string id = it->get<std::string>();
    if (!GUIDGenerator::IsWellFormed(id)) {
      problem = it->dump() + " is not an id";
    } else {
      // Ids are compared in lower case, the form MakeGuid writes, so two that differ only in case
      // count as duplicates. The file keeps its own spelling.
      std::transform(id.begin(), id.end(), id.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      // emplace does not replace an existing entry, so `taken` still names the first owner and the
      // later one gets a new id. Passing the same document twice to one deriver would therefore
      // replace its ids.
      const auto [taken, fresh] = _guids.emplace(id, where);
      if (fresh) return;  // a valid id seen for the first time is kept
      problem = "duplicates the id of " + taken->second;
    }
  }
  std::string id;
  // Repeats until the id is unused, which relies on _nextWord not returning the same words
  // forever.
  do {
    id = GUIDGenerator::MakeGuid(_nextWord);
  } while (_guids.count(id) != 0);
  _guids.emplace(id, where);
  fields["_guid"] = id;
  walk.findings.push_back({where, problem, "set to " + id});
}

void LevelFileDeriver::DeriveHollowBox(Walk& walk, ordered& node, std::size_t index,
                                       const std::string& refPath, const std::string& objectPath) {
  // Adding the node's first child may copy its keys elsewhere: reach the box afresh each time.
  auto box = [&]() -> ordered& { return node["components"][index]; };
  const std::string where = walk.file + ": " + objectPath + ": HollowBox";
  const HollowBox defaults;
  double w = Decimal(defaults.width);
  double d = Decimal(defaults.depth);
  double h = Decimal(defaults.height);
  double t = Decimal(defaults.wallDepth);
  bool createGround = defaults.createGround;
  bool createCeil = defaults.createCeil;
  const std::pair<const char*, double*> sizes[] = {
      {"width", &w}, {"depth", &d}, {"height", &h}, {"wallDepth", &t}};
  // Sizes and flags are all read before anything is written, so a bad value leaves the node
  // untouched. The contains test matters because indexing a missing key would add it to the file;
  // a missing key keeps the component's default.
  for (auto [key, value] : sizes) {
    if (!box().contains(key)) continue;
    if (!box()[key].is_number()) {
      walk.findings.push_back({where + "." + key, "not a number: the parts are not derived", ""});
      return;
    }
    *value = box()[key].get<double>();
  }
  const std::pair<const char*, bool*> wishes[] = {{"createGround", &createGround},
                                                  {"createCeil", &createCeil}};
  for (auto [key, value] : wishes) {
    if (!box().contains(key)) continue;
    if (!box()[key].is_boolean()) {
      walk.findings.push_back(
          {where + "." + key, "not true or false: the parts are not derived", ""});
      return;
    }
    *value = box()[key].get<bool>();
  }
  // Paths lead to the first object of a given name. For the second of two siblings called "Room"
  // the lookup returns the first, and parts linked by path would end up on the wrong object.
  if (walk.Resolve(refPath) != &node) {
    walk.findings.push_back(
        {where, "another object has the same path, so its parts cannot be referred to", ""});
    return;
  }

  // Each part is referred to by path: one that names no object is made again (or an unreferred
  // child of the same name is taken back), so the file always ends with parts that load.
  std::set<std::string> created;  // placed without a finding of their own
  auto ensurePart = [&](const std::string& name) {
    const std::string path = Join(refPath, name);
    // An existing child of that name is reused, which keeps a second run from adding duplicates.
    // It is not put in `created`, so corrections to its placement are reported.
    if (Descend(&node, name) != nullptr) return std::make_pair(path, std::string("linked "));
    created.insert(path);
    ordered& children = node["children"];
    // A "children" value of another kind, including the null that indexing a missing key creates,
    // is replaced by an empty list before the push.
    if (!children.is_array()) children = ordered::array();
    children.push_back({{"name", name},
                        {"components", ordered::array({{{"type", "MeshRenderer"}, {"mesh", "cube"}},
                                                       {{"type", "BoxCollider"}}})}});
    return std::make_pair(path, std::string("created "));
  };

  // Taken as a copy because ensurePart may move the node's keys while the loop below still reads
  // the old list.
  const ordered walls = box().contains("walls") ? box()["walls"] : ordered();
  std::array<std::string, 4> wallPaths;
  // Like the editor: a list that is not four walls, or whose first wall is gone, is made anew.
  const bool keepList =
      walls.is_array() && walls.size() == 4 && walk.Referenced(walls[0]) != nullptr;
  std::string madeWalls;
  for (std::size_t i = 0; i < 4; ++i) {
    if (keepList && walk.Referenced(walls[i]) != nullptr) {
      wallPaths[i] = walls[i].get<std::string>();
      continue;
    }
    // For an object file whose list holds only "Wall 1" and "Wall 2", both present as children,
    // the loop links those two and creates walls 3 and 4. The problem then reads "holds 2 walls,
    // not 4".
    const auto [path, verb] = ensurePart("Wall " + std::to_string(i + 1));
    wallPaths[i] = path;
    madeWalls += (madeWalls.empty() ? "" : ", ") + verb + path;
  }
  if (!madeWalls.empty()) {
    std::string problem = "missing";
    if (walls.is_array() && !walls.empty()) {
      problem = walls.size() == 4 ? "names objects that are gone"
                                  : "holds " + std::to_string(walls.size()) + " walls, not 4";
    }
    ordered list = ordered::array();
    for (const std::string& path : wallPaths)
      list.push_back(path);
    // The whole list is written back, kept references included, so its order stays the order of
    // the placements below.
    box()["walls"] = list;
    walk.findings.push_back({where + ".walls", problem, madeWalls});
  }

  std::string floorPath;
  std::string ceilPath;
  struct Lid {
    const char* key;
    bool wanted;
    const char* name;
    std::string* path;
  };
  const Lid lids[] = {{"ground", createGround, "Ground", &floorPath},
                      {"ceil", createCeil, "Ceil", &ceilPath}};
  for (const auto& [key, wanted, name, out] : lids) {
    // Null and an empty string both count as no reference, so an unwanted part in that state
    // produces no finding.
    const bool present = box().contains(key) && !box()[key].is_null() &&
                         !(box()[key].is_string() && box()[key].get<std::string>().empty());
    // A part that still exists is kept and placed even when its flag is false, as the flags only
    // decide about creation.
    if (present && walk.Referenced(box()[key]) != nullptr) {
      *out = box()[key].get<std::string>();
      continue;
    }
    if (wanted) {
      const auto [path, verb] = ensurePart(name);
      box()[key] = path;
      *out = path;
      walk.findings.push_back(
          {where + "." + key, present ? "names an object that is gone" : "missing", verb + path});
    } else if (present) {
      // Not wanted and gone: clearing it is all the editor would have left.
      walk.findings.push_back({where + "." + key, "names an object that is gone", "cleared"});
      box()[key] = nullptr;
    }
  }

  // Placement in the box's own space (walls 1 and 2 turned a quarter about the vertical).
  struct Placement {
    std::string path;
    glm::dvec3 position;
    std::optional<glm::dvec3> rotation;  // Euler degrees; none: the rotation is the designer's
    glm::dvec3 scale;
  };
  // With width 4, depth 6, height 3 and wallDepth 0.2, wall 1 goes to (2.1, 1.5, 0) with scale
  // (6.4, 3, 0.2), and a ceiling to y = 3.1. These formulas must stay equal to those in
  // HollowBox::UpdateWalls, or files and editor would disagree.
  std::vector<Placement> placements = {
      {wallPaths[0], {w / 2 + t / 2, h / 2, 0}, glm::dvec3(0, 90, 0), {d + 2 * t, h, t}},
      {wallPaths[1], {-w / 2 - t / 2, h / 2, 0}, glm::dvec3(0, 90, 0), {d + 2 * t, h, t}},
      {wallPaths[2], {0, h / 2, -d / 2 - t / 2}, glm::dvec3(0), {w + 2 * t, h, t}},
      {wallPaths[3], {0, h / 2, d / 2 + t / 2}, glm::dvec3(0), {w + 2 * t, h, t}},
  };
  if (!floorPath.empty()) placements.push_back({floorPath, {0, -t / 2, 0}, {}, {t + w, t, t + d}});
  if (!ceilPath.empty()) placements.push_back({ceilPath, {0, h + t / 2, 0}, {}, {t + w, t, t + d}});
  for (const Placement& p : placements) {
    // Looked up only now, because adding parts can move their siblings in memory and leave earlier
    // pointers dangling.
    ordered* part = walk.Resolve(p.path);
    if (part == nullptr) continue;
    const bool isNew = created.count(p.path) != 0;
    const std::string at =
        walk.file + ": " + (walk.root != nullptr ? Join(NodeName(*walk.root), p.path) : p.path);
    // `current` comes in as the value that a missing key stands for, 0 for position and 1 for
    // scale. A part without the key is therefore left alone when that default is already right.
    auto place = [&](const char* key, const glm::dvec3& wanted, glm::dvec3 current) {
      if (part->contains(key)) {
        glm::vec3 read(0);
        if (ReadAs((*part)[key], read)) current = glm::dvec3(read);
      }
      if (glm::all(
              glm::lessThanEqual(glm::abs(current - wanted), glm::dvec3(kPlacementTolerance)))) {
        return;
      }
      const std::string was = part->contains(key) ? (*part)[key].dump() : "missing";
      (*part)[key] = Vector(wanted);
      // The finding that announced the new part covers its placement, so its values are written
      // without further findings.
      if (isNew) return;
      walk.findings.push_back({at + ": " + key, "is " + was + ", not placed for the box's sizes",
                               "set to " + (*part)[key].dump()});
    };
    place("position", p.position, glm::dvec3(0));
    if (p.rotation) {
      // Both sides through the loader's reading of Euler angles, so the conventions agree.
      glm::quat wanted(1, 0, 0, 0);
      ReadAs(Vector(*p.rotation), wanted);
      glm::quat current(1, 0, 0, 0);
      const bool readable = !part->contains("rotation") || ReadAs((*part)["rotation"], current);
      // A quaternion and its negative are the same rotation, hence the absolute value. For unit
      // quaternions the limit lets through differences of up to about 0.16 degrees. A missing
      // rotation counts as none, so walls 3 and 4 do not need the key.
      if (!readable || std::abs(glm::dot(current, wanted)) < 1.0f - 1e-6f) {
        const std::string was = part->contains("rotation") ? (*part)["rotation"].dump() : "missing";
        (*part)["rotation"] = Vector(*p.rotation);
        if (!isNew) {
          walk.findings.push_back({at + ": rotation",
                                   "is " + was + ", not placed for the box's sizes",
                                   "set to " + (*part)["rotation"].dump()});
        }
      }
    }
    place("scale", p.scale, glm::dvec3(1));
  }
}

}  // namespace Tools
