#pragma once
// What the baselines know of the game, read from the shipped content with plain JSON: the
// templates and their instances (TemplateReader, for every baseline), the nail and the shooter
// from their templates, and a level's colliders and coins (templates expanded, overrides applied)
// as NailBaseline's targets. Positions and scales are followed down the tree; rotations are not
// (no collider of the shipped levels sits under a turned object). The muzzles ride on the hand
// model's joints: their path is followed in full, through the model file.
#include <array>
#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>
#include <nlohmann/json.hpp>

#include "bench/NailBaseline.h"
#include "engine/core/CappedRead.h"
#include "engine/fx/GltfImporter.h"
#include "engine/scene/Rotation.h"

namespace bench {

/// One object node as the builder sees it: a template instance is its template's root (which may
/// be an instance itself) with the instance's keys over it. Layers run from the innermost
/// template's root out to the instance; nothing is copied.
class ExpandedNode {
 public:
  /// The outermost layer's value of `key`; nullptr when no layer has it.
  const nlohmann::json* Find(const char* key) const {
    for (std::size_t i = _count; i-- > 0;)
      if (const auto at = _layers[i]->find(key); at != _layers[i]->end()) return &*at;
    return nullptr;
  }
  /// Each entry of the list `key` ("components", "children"): the template's first, then those
  /// the instance adds.
  template <class F>
  void ForEach(const char* key, F&& visit) const {
    for (const nlohmann::json* layer : layers())
      if (const auto at = layer->find(key); at != layer->end() && at->is_array())
        for (const nlohmann::json& entry : *at)
          visit(entry);
  }
  /// Innermost template's root first, the instance last.
  std::span<const nlohmann::json* const> layers() const { return {_layers.data(), _count}; }

  /// The deepest nesting of templates a build takes (the builder's own limit), plus the instance.
  static constexpr std::size_t kMaxLayers = 33;

 private:
  friend class TemplateReader;
  std::array<const nlohmann::json*, kMaxLayers> _layers{};  // no allocation per object
  std::size_t _count = 0;
};

/// The baselines' template reader: each template's text parsed once, instances expanded over it.
class TemplateReader {
 public:
  explicit TemplateReader(std::filesystem::path content) : _content(std::move(content)) {}

  /// The template at content path `path`, parsed once (throws when it cannot be read).
  const nlohmann::json& Template(const std::string& path) {
    auto found = _templates.find(path);
    if (found == _templates.end()) {
      std::ifstream in(_content / path);
      nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
      if (doc.is_discarded() || !doc.is_object()) throw std::runtime_error("cannot read " + path);
      found = _templates.emplace(path, std::move(doc)).first;
    }
    return found->second;
  }

  /// `node` with its templates (and theirs) under it.
  ExpandedNode Expand(const nlohmann::json& node) {
    std::array<const nlohmann::json*, ExpandedNode::kMaxLayers> outward{};
    std::size_t count = 0;
    for (const nlohmann::json* at = &node;;) {
      if (count == outward.size()) throw std::runtime_error("templates nest too deep");
      outward[count++] = at;
      const auto path = at->find("template");
      if (path == at->end() || !path->is_string()) break;
      at = &Template(path->get<std::string>());
    }
    ExpandedNode expanded;
    expanded._count = count;
    for (std::size_t i = 0; i < count; ++i)
      expanded._layers[i] = outward[count - 1 - i];
    return expanded;
  }

  /// Colliders an instance of `node` brings (nested templates expanded, inactive objects left
  /// out).
  int CollidersOf(const nlohmann::json& node) {
    const ExpandedNode expanded = Expand(node);
    const nlohmann::json* active = expanded.Find("active");
    if (active != nullptr && active->is_boolean() && !active->get<bool>()) return 0;
    int count = 0;
    expanded.ForEach("components", [&](const nlohmann::json& component) {
      if (component.value("type", std::string()).find("Collider") != std::string::npos) ++count;
    });
    expanded.ForEach("children", [&](const nlohmann::json& child) { count += CollidersOf(child); });
    return count;
  }

 private:
  std::filesystem::path _content;
  std::unordered_map<std::string, nlohmann::json> _templates;
};

class BaselineContent {
 public:
  explicit BaselineContent(std::filesystem::path content)
      : _content(content), _templates(std::move(content)) {
    const nlohmann::json& nail = Template("templates/nail.json");
    for (const nlohmann::json& c : List(nail, "components")) {
      const std::string type = c.value("type", "");
      if (type == "BoxCollider") {
        _nail.boxSize = Vec(c, "size", _nail.boxSize);
        _nail.boxCenter = Vec(c, "center", _nail.boxCenter);
      } else if (type == "FingerNail") {
        _nail.speed = c.value("forwardMoveSpeed", _nail.speed);
        _nail.startingRange = c.value("startingRange", _nail.startingRange);
        _nail.rangePerLevel = c.value("rangePerLevel", _nail.rangePerLevel);
        _nail.scaleAfterShooting = c.value("scaleAfterShooting", _nail.scaleAfterShooting);
        _nailDamagePerLevel = c.value("damagePerLevel", _nailDamagePerLevel);
      }
    }
    _nail.firedRotation = glm::quat(glm::radians(glm::vec3(0.0f, 0.0f, -90.0f)));
    const nlohmann::json& player = Template("templates/player.json");
    for (const nlohmann::json& c : List(player, "components")) {
      if (c.value("type", "") != "NailShooter") continue;
      _shooter.growSeconds = c.value("nailGrowTime", _shooter.growSeconds);
      _shooter.waitSeconds = c.value("timeBetweenFullGrowAndShoot", _shooter.waitSeconds);
      _shooter.fireRateMultiplier = c.value("fireRateMultiplier", _shooter.fireRateMultiplier);
      _shooter.fingerScale = c.value("fingerScale", _shooter.fingerScale);
      for (const nlohmann::json& path : List(c, "spawnPos"))
        AddFinger(player, path.get<std::string>());
    }
  }

  const BaselineNailSpec& nail() const { return _nail; }
  const BaselineShooterSpec& shooter() const { return _shooter; }
  /// The shooter's muzzles, from the player's origin, in spawn order.
  const std::vector<BaselineFinger>& fingers() const { return _fingers; }

  /// The colliders and coins of `node` (an object node or a template instance) placed under a
  /// parent at `origin`, added to `out`.
  void AddTargets(const nlohmann::json& node, const glm::vec3& origin, BaselineSetup& out) {
    Add(node, origin, glm::vec3(1.0f), nlohmann::json::object(), out, -1);
  }

  /// The template at content path `path`, parsed once.
  const nlohmann::json& Template(const std::string& path) { return _templates.Template(path); }

 private:
  static const nlohmann::json& List(const nlohmann::json& node, const char* key) {
    static const nlohmann::json kNone = nlohmann::json::array();
    const auto at = node.find(key);
    return at != node.end() && at->is_array() ? *at : kNone;
  }
  static glm::vec3 Vec(const nlohmann::json& node, const char* key, glm::vec3 fallback) {
    const auto at = node.find(key);
    return at != node.end() ? Vec(&*at, fallback) : fallback;
  }
  static glm::vec3 Vec(const ExpandedNode& node, const char* key, glm::vec3 fallback) {
    return Vec(node.Find(key), fallback);
  }
  static glm::vec3 Vec(const nlohmann::json* at, glm::vec3 fallback) {
    if (at == nullptr || !at->is_array() || at->size() != 3) return fallback;
    return {(*at)[0].get<float>(), (*at)[1].get<float>(), (*at)[2].get<float>()};
  }

  // The muzzle at `path` ("Hand/Model/Armature/index-finger-tip/Muzzle") below the player's
  // root. An object with a "model" has the model's nodes as children; a child the file names as
  // one of them takes its place and its keys apply over the node's.
  void AddFinger(const nlohmann::json& player, const std::string& path) {
    const nlohmann::json* node = &player;
    glm::mat4 m = glm::scale(glm::mat4(1.0f), Vec(player, "scale", glm::vec3(1.0f)));
    const engine::ImportedModel* model = nullptr;
    int modelNode = -1;  // in `model`; -1: its roots
    for (std::size_t from = 0; from <= path.size();) {
      const std::size_t to = std::min(path.find('/', from), path.size());
      const std::string name = path.substr(from, to - from);
      if (node != nullptr && node->contains("model")) {
        model = &Model((*node)["model"].get<std::string>());
        modelNode = -1;
      }
      const nlohmann::json* next = nullptr;
      if (node != nullptr)
        for (const nlohmann::json& child : List(*node, "children"))
          if (child.value("name", "") == name) next = &child;
      int nextModelNode = -1;
      if (model != nullptr)
        for (std::size_t n = 0; n < model->nodes.size(); ++n)
          if (model->nodes[n].parent == modelNode && model->nodes[n].name == name)
            nextModelNode = static_cast<int>(n);
      if (next == nullptr && nextModelNode < 0)
        throw std::runtime_error("the player has no " + path);
      glm::vec3 position(0.0f);
      glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
      glm::vec3 scale(1.0f);
      if (nextModelNode >= 0) {
        const engine::ModelNode& n = model->nodes[static_cast<std::size_t>(nextModelNode)];
        position = n.localPosition;
        rotation = n.localRotation;
        scale = n.localScale;
      } else {
        model = nullptr;
      }
      if (next != nullptr) {
        position = Vec(*next, "position", position);
        scale = Vec(*next, "scale", scale);
        if (next->contains("rotation")) rotation = engine::Euler(Vec(*next, "rotation", {}));
      }
      m = m * glm::translate(glm::mat4(1.0f), position) * glm::mat4_cast(rotation) *
          glm::scale(glm::mat4(1.0f), scale);
      node = next;
      modelNode = nextModelNode;
      from = to + 1;
    }
    BaselineFinger finger;
    finger.offset = glm::vec3(m[3]);
    finger.worldScale = {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])),
                         glm::length(glm::vec3(m[2]))};
    finger.rotation = glm::normalize(glm::quat_cast(
        glm::mat3(glm::vec3(m[0]) / finger.worldScale.x, glm::vec3(m[1]) / finger.worldScale.y,
                  glm::vec3(m[2]) / finger.worldScale.z)));
    _fingers.push_back(finger);
  }

  /// The model at content path `path`, read once.
  const engine::ImportedModel& Model(const std::string& path) {
    auto found = _models.find(path);
    if (found == _models.end()) {
      std::string bytes;
      std::string error;
      engine::ImportedModel model;
      if (!engine::ReadCapped(_content / path, 16u << 20, bytes, error) ||
          !engine::ImportGltf(bytes, path, model, error))
        throw std::runtime_error("cannot read " + path + ": " + error);
      found = _models.emplace(path, std::move(model)).first;
    }
    return found->second;
  }

  // Keys of an instance apply over its template's root; "override" sets component fields, by
  // type on the root ("BalloonPops") or down a child path ("Label/TextLabel"). `dropOf`: the
  // balloon (a target index) whose dropped coin this node is part of, or -1.
  void Add(const nlohmann::json& instance, const glm::vec3& origin, const glm::vec3& parentScale,
           nlohmann::json overrides, BaselineSetup& out, int dropOf) {
    const ExpandedNode node = _templates.Expand(instance);
    // A template's own overrides apply first, its instance's over them.
    for (const nlohmann::json* layer : node.layers())
      if (const auto at = layer->find("override"); at != layer->end() && at->is_object())
        for (const auto& [key, value] : at->items())
          overrides[key].merge_patch(value);
    if (const nlohmann::json* active = node.Find("active");
        active != nullptr && active->is_boolean() && !active->get<bool>())
      return;
    const glm::vec3 scale = parentScale * Vec(node, "scale", glm::vec3(1.0f));
    const glm::vec3 at = origin + parentScale * Vec(node, "position", glm::vec3(0.0f));

    std::vector<nlohmann::json> components;
    node.ForEach("components", [&](nlohmann::json c) {
      if (const auto o = overrides.find(c.value("type", "")); o != overrides.end())
        c.merge_patch(*o);
      components.push_back(std::move(c));
    });
    const std::size_t first = out.targets.size();
    glm::vec3 boxHalf(0.0f);
    for (const nlohmann::json& c : components) {
      const std::string type = c.value("type", "");
      BaselineTarget target;
      target.center = at + scale * Vec(c, "center", glm::vec3(0.0f));
      if (type == "BoxCollider") {
        target.half = 0.5f * glm::abs(Vec(c, "size", glm::vec3(1.0f)) * scale);
        boxHalf = target.half;
      } else if (type == "SphereCollider") {
        const glm::vec3 s = glm::abs(scale);
        target.radius = c.value("radius", 0.5f) * std::max({s.x, s.y, s.z});
      } else {
        continue;
      }
      if (dropOf >= 0) target.shown = false;  // a balloon's coin, hidden until it pops
      out.targets.push_back(target);
    }
    std::string dropChild;
    for (const nlohmann::json& c : components) {
      const std::string type = c.value("type", "");
      for (std::size_t t = first; t < out.targets.size(); ++t) {
        BaselineTarget& target = out.targets[t];
        if (type == "BalloonPops") {
          target.takesNails = target.hasHealth = true;
          target.health = c.value("balloonHealth", 10);
          target.startingScale = c.value("startingScale", 1.0f);
          target.scalePerHealth = c.value("scaleIncreasePerHealth", 0.0f);
          target.colours =
              static_cast<int>(c.value("balloonColors", nlohmann::json::array()).size());
          // The sphere is sized to the health once, at the start.
          if (target.radius > 0.0f)
            target.radius =
                target.startingScale + target.scalePerHealth * static_cast<float>(target.health);
          dropChild = c.value("objectToDrop", "");
        } else if (type == "FatPusherGate") {
          target.takesNails = target.hasHealth = true;
          target.health = c.value("health", 100);
          target.damagePerLevel = _nailDamagePerLevel;
        } else if (type == "HeadCollider") {
          target.takesNails = true;
        }
      }
      if (type == "RotateAround") {
        BaselineCoin coin;
        coin.position = at;
        coin.axis = glm::normalize(Vec(c, "axis", glm::vec3(0.0f, 0.0f, 1.0f)));
        coin.degreesPerSecond = c.value("speed", 100.0f);
        coin.boxHalf = boxHalf;
        coin.target = out.targets.size() > first ? static_cast<int>(first) : -1;
        if (dropOf >= 0)
          out.targets[static_cast<std::size_t>(dropOf)].drop = static_cast<int>(out.coins.size());
        out.coins.push_back(coin);
      }
    }
    const int holder = out.targets.size() > first ? static_cast<int>(first) : -1;
    node.ForEach("children", [&](const nlohmann::json& child) {
      nlohmann::json below = nlohmann::json::object();
      const std::string name = child.value("name", "");
      for (const auto& [key, value] : overrides.items())
        if (key.size() > name.size() + 1 && key.compare(0, name.size() + 1, name + "/") == 0)
          below[key.substr(name.size() + 1)] = value;
      const int drop = !dropChild.empty() && name == dropChild ? holder : dropOf;
      Add(child, at, scale, std::move(below), out, drop);
    });
  }

  std::filesystem::path _content;
  TemplateReader _templates;
  std::map<std::string, engine::ImportedModel> _models;
  BaselineNailSpec _nail;
  BaselineShooterSpec _shooter;
  std::vector<BaselineFinger> _fingers;
  int _nailDamagePerLevel = 10;
};

}  // namespace bench
