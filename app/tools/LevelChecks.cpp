/*
 * Judges a level by the objects it builds into. CheckBuiltTree flattens the tree once with Walk
 * and runs the health, sibling name and solid spot checks on it; the win zone, placement and gate
 * rules follow only when the options mark a level. A Checker turns each complaint into a Finding
 * appended to the caller's vector, and checking goes on after a finding, so one run can report
 * several faults. FindTrackReach stands apart: it builds a player in a world of its own and
 * returns the x band that CheckPlacement compares against, so it has to run before the options are
 * filled in.
 */
#include "app/tools/LevelChecks.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "app/GameTypes.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/FieldCodec.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "gameplay/level/BalloonPops.h"
#include "gameplay/level/FatPusherGate.h"
#include "gameplay/level/WinTrigger.h"
#include "gameplay/nails/DoorScript.h"
#include "gameplay/player/PlayerMovement.h"

namespace app::tools {
namespace {

namespace fs = std::filesystem;

// The hand runs on the plane y = 0; a collider reaching lower than this is sunk into it.
constexpr float kFloorY = 0.0f;
// Slack for colliders that only just dip below the plane: a lowest point at y -0.04 passes, one at
// -0.06 is reported.
constexpr float kFloorTolerance = 0.05f;
// Closer than this counts as the same place (a pasted copy, a pattern that wrapped around).
constexpr float kSameSpot = 0.01f;
// Slack for positions typed to the edge of a bound.
constexpr float kEdgeTolerance = 0.01f;
// Templates copying templates this deep are a cycle the loader refuses anyway.
constexpr int kMaxTemplateDepth = 32;

/// A number as a designer writes it: at most two decimals, no trailing zeros.
std::string Short(float value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.2f", static_cast<double>(value));
  std::string s = text;
  // Strips from the right, so 1.50 becomes "1.5" and 10.00 becomes "10."; the point stops the loop
  // before it can eat the zero of the 10, and the next step drops the point.
  while (!s.empty() && s.back() == '0')
    s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  // A small negative such as -0.001 prints as "-0.00" and is stripped to "-0", which would look
  // odd in a message.
  return s == "-0" ? "0" : s;
}

// Appends the object before its children, so the root comes first and parents precede their
// subtrees. CheckSolidSpots depends on a fixed order: of two objects at one spot, the later in
// this list gets the warning.
void Walk(const engine::SceneObject& object, std::vector<const engine::SceneObject*>& out) {
  out.push_back(&object);
  for (const engine::Transform* child : object.transform().children())
    Walk(child->sceneObject(), out);
}

/// True when `node`, a template it copies or a child names a component of `type`.
bool NamesComponent(const nlohmann::json& node, const std::string& type, engine::AssetStore& assets,
                    int depth = 0) {
  // The depth grows by one for a template hop and for a step to a child alike, so templates that
  // copy each other end here instead of recursing for ever. A node deeper than 32 steps counts as
  // not naming the component.
  if (depth > kMaxTemplateDepth || !node.is_object()) return false;
  if (const auto list = node.find("components"); list != node.end() && list->is_array()) {
    for (const nlohmann::json& entry : *list) {
      if (entry.is_object() && entry.value("type", "") == type) return true;
    }
  }
  if (const auto path = node.find("template"); path != node.end() && path->is_string()) {
    std::string error;
    const nlohmann::json* copied = assets.ReadJson(path->get<std::string>(), error);
    // A template that cannot be read is passed over and its error text dropped; the search goes on
    // with the node's own children.
    if (copied != nullptr && NamesComponent(*copied, type, assets, depth + 1)) return true;
  }
  if (const auto children = node.find("children"); children != node.end() && children->is_array()) {
    for (const nlohmann::json& child : *children) {
      if (NamesComponent(child, type, assets, depth + 1)) return true;
    }
  }
  return false;
}

// Keeps references to the file name and the findings vector, so both must outlive it.
// CheckBuiltTree makes one per call on its own parameters.
class Checker {
 public:
  Checker(const std::string& file, std::vector<Finding>& findings)
      : _file(file), _findings(findings) {}

  void Error(const engine::SceneObject& object, std::string message) {
    Add(Severity::Error, object, std::move(message));
  }
  void Warning(const engine::SceneObject& object, std::string message) {
    Add(Severity::Warning, object, std::move(message));
  }

 private:
  void Add(Severity severity, const engine::SceneObject& object, std::string message) {
    _findings.push_back(
        {severity, _file + ": " + engine::detail::PathOf(object), std::move(message)});
  }

  const std::string& _file;
  std::vector<Finding>& _findings;
};

void CheckHealth(const engine::SceneObject& object, Checker& checker) {
  if (const auto* balloon = object.GetComponent<BalloonPops>();
      balloon != nullptr && balloon->balloonHealth <= 0) {
    checker.Error(object, "BalloonPops.balloonHealth: is " +
                              std::to_string(balloon->balloonHealth) +
                              "; a balloon needs a health of 1 or more");
  }
  if (const auto* gate = object.GetComponent<FatPusherGate>();
      gate != nullptr && gate->health <= 0) {
    checker.Error(object, "FatPusherGate.health: is " + std::to_string(gate->health) +
                              "; a pusher gate needs a health of 1 or more");
  }
}

void CheckSiblingNames(const engine::SceneObject& object, Checker& checker) {
  std::map<std::string, int> counts;
  std::vector<std::string> order;
  for (const engine::Transform* child : object.transform().children()) {
    // The post-increment is zero only the first time a name turns up, so `order` holds each name
    // once, in child order. Children A, B, A give counts A 2 and B 1, and one warning for A;
    // walking the map instead would report in alphabetical order.
    if (counts[child->sceneObject().name()]++ == 0) order.push_back(child->sceneObject().name());
  }
  for (const std::string& name : order) {
    if (counts[name] < 2) continue;
    checker.Warning(object, std::to_string(counts[name]) + " children named '" + name +
                                "': a path to '" + name + "' finds only the first");
  }
}

struct Solid {
  const engine::SceneObject* object;
  glm::vec3 center;
};

// Compares each solid collider's centre with those collected before it; sizes play no part. Two
// colliders on one object may share a centre, as a compound shape does, and triggers are left out
// entirely.
void CheckSolidSpots(const std::vector<const engine::SceneObject*>& objects, Checker& checker) {
  std::vector<Solid> solids;
  for (const engine::SceneObject* object : objects) {
    std::vector<engine::Collider*> colliders;
    object->GetComponents(colliders);
    for (const engine::Collider* collider : colliders) {
      if (collider->isTrigger) continue;
      const glm::vec3 center = collider->bounds().center;
      for (const Solid& earlier : solids) {
        if (earlier.object != object && glm::distance(earlier.center, center) <= kSameSpot) {
          checker.Warning(*object, "a solid collider at the same spot as " +
                                       engine::detail::PathOf(*earlier.object));
          // One warning per collider is enough. It is still added to the list below, so of three
          // stacked copies the second and the third both name the first.
          break;
        }
      }
      solids.push_back({object, center});
    }
  }
}

/// The object whose position stands for a collider's place on the track: the rigid body that
/// moves it (an orbiting arm swings around its body), else the collider itself.
const engine::SceneObject* MovingBody(const engine::SceneObject& object,
                                      const engine::SceneObject& root) {
  // Climbs from the object to the nearest ancestor with a Rigidbody, the object itself included.
  // The body test comes before the root test so that a body on the root counts, while anything
  // above the root is ignored. Null means no body was found, and the caller falls back to the
  // collider's centre.
  for (const engine::Transform* t = &object.transform(); t != nullptr; t = t->parent()) {
    if (t->sceneObject().GetComponent<engine::Rigidbody>() != nullptr) return &t->sceneObject();
    if (t == &root.transform()) break;
  }
  return nullptr;
}

void CheckPlacement(const std::vector<const engine::SceneObject*>& objects,
                    const engine::SceneObject& root, const CheckOptions& options,
                    std::optional<float> winZ, Checker& checker) {
  for (const engine::SceneObject* object : objects) {
    const auto* collider = object->GetComponent<engine::Collider>();
    if (collider == nullptr) continue;  // scenery: the hand and the nails never meet it
    const engine::Bounds bounds = collider->bounds();
    if (options.track) {
      const engine::SceneObject* body = MovingBody(*object, root);
      // A single point is compared, not the collider's extent, so a wide obstacle may overhang the
      // side. With a reach of -3 to 3, a body at x 3.005 passes on the edge tolerance and one at
      // 3.02 is reported.
      const float x = body != nullptr ? body->transform().position().x : bounds.center.x;
      const std::string reach =
          "the hand reaches x " + Short(options.track->minX) + " to " + Short(options.track->maxX);
      if (x < options.track->minX - kEdgeTolerance) {
        checker.Warning(*object,
                        "beyond the track's left side (x " + Short(x) + "; " + reach + ")");
      } else if (x > options.track->maxX + kEdgeTolerance) {
        checker.Warning(*object,
                        "beyond the track's right side (x " + Short(x) + "; " + reach + ")");
      }
    }
    if (bounds.min().y < kFloorY - kFloorTolerance) {
      checker.Warning(*object, "under the floor (its collider reaches down to y " +
                                   Short(bounds.min().y) + ")");
    }
    // The hand stops at the win zone; what stands behind it is only aimed at (the aim layer).
    if (winZ && object->GetComponent<WinTrigger>() == nullptr &&
        object->layer() != PlayerMovement::kAimLayer && bounds.center.z > *winZ + kEdgeTolerance) {
      // Win triggers are exempt because winZ is the nearest of them: a second win zone further
      // along would otherwise be reported as past the first.
      checker.Warning(*object, "past the win zone (z " + Short(bounds.center.z) +
                                   ", the win zone at z " + Short(*winZ) +
                                   "): the hand stops before it");
    }
  }
}

// Each gate is judged from its own side, by distance between world positions, with the radius
// itself included. Of three gates in a row, each one radius from the next, the middle one has two
// partners and is warned about, while the outer two have one each and pass.
void CheckGatePairs(const std::vector<const engine::SceneObject*>& objects, Checker& checker) {
  std::vector<const engine::SceneObject*> gates;
  for (const engine::SceneObject* object : objects) {
    if (object->GetComponent<DoorScript>() != nullptr) gates.push_back(object);
  }
  const std::string reach = Short(DoorScript::kNeighbourRadius);
  for (const engine::SceneObject* gate : gates) {
    std::vector<std::string> partners;
    for (const engine::SceneObject* other : gates) {
      if (other != gate &&
          glm::distance(other->transform().position(), gate->transform().position()) <=
              DoorScript::kNeighbourRadius) {
        partners.push_back(other->name());
      }
    }
    if (partners.empty()) {
      checker.Warning(*gate, "a gate with no partner within " + reach +
                                 " units: passing it takes no other gate, so there is no choice");
    } else if (partners.size() > 1) {
      std::string names;
      for (const std::string& name : partners)
        names += (names.empty() ? "" : ", ") + name;
      checker.Warning(*gate, "a gate with " + std::to_string(partners.size()) +
                                 " partners within " + reach + " units (" + names +
                                 "): passing it takes them all");
    }
  }
}

}  // namespace

std::string Finding::Line() const {
  const std::string text = where.empty() ? message : where + ": " + message;
  return (severity == Severity::Error ? "[error] " : "[warning] ") + text;
}

// Goes through the build list in order and returns the reach of the first player it manages to
// build; a scene or object that fails is skipped. The world is local, so only the two numbers
// leave this function.
std::optional<TrackReach> FindTrackReach(const fs::path& content) {
  RegisterGameTypes();
  engine::World world;
  world.CreateScene("Reach", -1);
  auto& assets = world.Service<engine::AssetStore>();
  assets.SetRoot(content);
  engine::LogCapture quiet;  // a scene that does not load is validate's finding, not this one's
  std::string error;
  const nlohmann::json* build = assets.ReadJson("build.json", error);
  if (build == nullptr || !build->is_object() || !build->contains("scenes") ||
      !(*build)["scenes"].is_array()) {
    return std::nullopt;
  }
  for (const nlohmann::json& scenePath : (*build)["scenes"]) {
    if (!scenePath.is_string()) continue;
    const nlohmann::json* scene = assets.ReadJson(scenePath.get<std::string>(), error);
    if (scene == nullptr || !scene->is_object() || !scene->contains("objects") ||
        !(*scene)["objects"].is_array()) {
      continue;
    }
    for (const nlohmann::json& node : (*scene)["objects"]) {
      // Only the player's own object is built: the managers beside it would start services.
      if (!NamesComponent(node, "PlayerMovement", assets)) continue;
      engine::ObjectBuilder builder(world, assets);
      const engine::SceneObject* built = builder.Build(node, scenePath.get<std::string>(), nullptr);
      if (built == nullptr) continue;
      const auto* movement = built->GetComponentInChildren<PlayerMovement>(true);
      if (movement == nullptr) continue;
      // The half width comes from the collider on the movement's own object; without one the band
      // is just the movement bounds. Bounds of -3 and 3 with a half width of 0.5 give -3.5 to 3.5.
      const auto* body = movement->sceneObject().GetComponent<engine::Collider>();
      const float halfWidth = body != nullptr ? body->bounds().extents.x : 0.0f;
      // The two amounts are sorted here, so the band comes out the right way round whichever field
      // holds the smaller number.
      const float low =
          std::min(movement->minSidewaysXMovementAmount, movement->maxSidewaysXMovementAmount);
      const float high =
          std::max(movement->minSidewaysXMovementAmount, movement->maxSidewaysXMovementAmount);
      return TrackReach{low - halfWidth, high + halfWidth};
    }
  }
  return std::nullopt;
}

void CheckBuiltTree(const engine::SceneObject& root, const std::string& file,
                    const CheckOptions& options, std::vector<Finding>& findings) {
  Checker checker(file, findings);
  std::vector<const engine::SceneObject*> objects;
  Walk(root, objects);
  for (const engine::SceneObject* object : objects) {
    CheckHealth(*object, checker);
    CheckSiblingNames(*object, checker);
  }
  CheckSolidSpots(objects, checker);
  if (!options.isLevel) return;

  // With several win triggers the smallest z wins, so zones at 80 and 95 put the limit at 80.
  std::optional<float> winZ;
  for (const engine::SceneObject* object : objects) {
    if (object->GetComponent<WinTrigger>() == nullptr) continue;
    const float z = object->transform().position().z;
    winZ = winZ ? std::min(*winZ, z) : z;
  }
  // Checking goes on without a win zone: the empty winZ only switches off the rule about objects
  // past it, and the sides, floor and gates are still checked.
  if (!winZ) {
    checker.Error(root,
                  "no win zone: nothing ends the level (it needs a WinTrigger, as "
                  "templates/win_zone.json has)");
  }
  CheckPlacement(objects, root, options, winZ, checker);
  CheckGatePairs(objects, checker);
}

}  // namespace app::tools
