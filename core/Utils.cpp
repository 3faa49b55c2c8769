/*
 * Static helpers for records on disk, random values, angles, materials and small scene tasks. A
 * save or load first turns the name into a path with FilePath, which asks DataFolder; WriteRecord
 * and ReadRecord then handle one JSON string whose content is JSON again. The instance and the
 * folder are class-wide, so a changed folder applies to later saves and loads alike. File failures
 * are logged and come back as false or nullopt.
 */
#include "core/Utils.h"

#include <fstream>
#include <iterator>

#include "engine/assets/AssetStore.h"
#include "engine/core/CappedRead.h"
#include "engine/core/Preferences.h"
#include "engine/fx/Material.h"
#include "engine/fx/MeshLibrary.h"
#include "engine/fx/MeshRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"

namespace Helpers {

namespace {

engine::Random* ActiveRandom() {
  engine::World* world = engine::World::Active();
  if (world == nullptr) {
    engine::Log::Error("Utils needs a world for random values");
    return nullptr;
  }
  return &world->random();
}

}  // namespace

void Utils::Awake() {
  // Keep the first; a second Utils stays inert rather than taking over the class-wide reference.
  if (!_instance) _instance = this;
}

// A reference to a destroyed Utils counts as empty, so the next call makes a new object.
Utils* Utils::Request() {
  if (!_instance) {
    engine::World* world = engine::World::Active();
    if (world == nullptr) return nullptr;
    _instance = world->CreateObject("vantor_miscellaneous").AddComponent<Utils>();
  }
  return _instance.Get();
}

void Utils::SetDataFolder(std::filesystem::path folder) {
  _dataFolder = std::move(folder);
}

std::filesystem::path Utils::DataFolder() {
  if (!_dataFolder.empty()) return _dataFolder;
  engine::World* world = engine::World::Active();
  if (world == nullptr) return {};
  return world->preferences().path().parent_path();
}

// The NUL is in the search set because the view is built with an explicit length of 3; the plain
// literal would end before it. "save1" becomes save1.txt in the data folder, while "a..b" is
// refused, since ".." is barred anywhere in the name.
std::optional<std::filesystem::path> Utils::FilePath(std::string_view fileName) {
  // A caller's name stays inside the data folder: no separators, no parent steps.
  if (fileName.empty() || fileName.find_first_of(std::string_view("/\\\0", 3)) != fileName.npos ||
      fileName.find("..") != fileName.npos) {
    engine::Log::Error("Refused file name \"" + std::string(fileName) +
                       "\": it must stay inside the data folder");
    return std::nullopt;
  }
  const std::filesystem::path folder = DataFolder();
  if (folder.empty()) {
    engine::Log::Error("There is no data folder for " + std::string(fileName) + ".txt");
    return std::nullopt;
  }
  return folder / (std::string(fileName) + ".txt");
}

// The text is encoded a second time: {"a":1} is stored as "{\"a\":1}". ReadRecord undoes both
// layers, so the two must change together.
bool Utils::WriteRecord(std::string_view fileName, const std::string& jsonText) {
  const std::optional<std::filesystem::path> path = FilePath(fileName);
  if (!path) return false;
  std::ofstream out(*path, std::ios::binary | std::ios::trunc);
  out << nlohmann::json(jsonText).dump();
  // Closing flushes, so the one test below covers a failed open, write or flush.
  out.close();
  if (!out) {
    engine::Log::Error("Cannot write " + path->string());
    return false;
  }
  return true;
}

std::optional<nlohmann::json> Utils::ReadRecord(std::string_view fileName) {
  const std::optional<std::filesystem::path> path = FilePath(fileName);
  if (!path) return std::nullopt;
  if (!std::filesystem::exists(*path)) {
    engine::Log::Error("File not found in " + path->string());
    return std::nullopt;
  }
  // A record is a small save of ours; anything near the content cap is not one.
  std::string text;
  std::string why;
  if (!engine::ReadCapped(*path, engine::AssetStore::kMaxFileBytes, text, why)) {
    engine::Log::Error("Record " + path->string() + " " + why);
    return std::nullopt;
  }
  const nlohmann::json record = nlohmann::json::parse(text, nullptr, false);
  // Text that failed to parse is no string either, so this check covers both bad syntax and a
  // wrong type. It must precede get<std::string>(), which throws on other types.
  if (!record.is_string()) {
    engine::Log::Error("Damaged record in " + path->string());
    return std::nullopt;
  }
  nlohmann::json json = nlohmann::json::parse(record.get<std::string>(), nullptr, false);
  if (json.is_discarded()) {
    engine::Log::Error("Damaged record in " + path->string());
    return std::nullopt;
  }
  return json;
}

// Each child's subtree is finished before the next sibling: a tagged object below an untagged
// first child wins over a tagged second child.
engine::SceneObject* Utils::FindObjectInChildWithTag(const engine::Transform& parent,
                                                     std::string_view tag) {
  for (engine::Transform* child : parent.children()) {
    if (child->sceneObject().CompareTag(tag)) return &child->sceneObject();
    if (engine::SceneObject* found = FindObjectInChildWithTag(*child, tag)) return found;
  }
  return nullptr;
}

void Utils::ChangeMaterialToOpaque(engine::Material& mat) {
  mat.SetInt("_SrcBlend", 1);
  mat.SetInt("_DstBlend", 0);
  mat.SetInt("_ZWrite", 1);
  mat.DisableKeyword("_ALPHATEST_ON");
  mat.DisableKeyword("_ALPHABLEND_ON");
  mat.DisableKeyword("_ALPHAPREMULTIPLY_ON");
  mat.SetRenderQueue(engine::kRenderQueueFromShader);
}

engine::SceneObject* Utils::TestPosition(const glm::vec3& position) {
  engine::World* world = engine::World::Active();
  if (world == nullptr) return nullptr;
  engine::SceneObject& cube = world->CreateObject("TestObject");
  cube.transform().SetPosition(position);
  cube.AddComponentWith<engine::MeshRenderer>([world](engine::MeshRenderer& r) {
    r.mesh = world->Service<engine::MeshLibrary>().Builtin("cube");
  });
  cube.AddComponent<engine::BoxCollider>();
  return &cube;
}

// One draw per axis, in the order x, y, z; another order gives other points for the same random
// sequence.
glm::vec3 Utils::RandomPointInBounds(const engine::Bounds& bounds) {
  engine::Random* random = ActiveRandom();
  const glm::vec3 min = bounds.min();
  const glm::vec3 max = bounds.max();
  if (random == nullptr) return min;
  const float x = random->Range(min.x, max.x);
  const float y = random->Range(min.y, max.y);
  const float z = random->Range(min.z, max.z);
  return {x, y, z};
}

glm::vec4 Utils::RandomColor() {
  engine::Random* random = ActiveRandom();
  if (random == nullptr) return {0.0f, 0.0f, 0.0f, 1.0f};
  const float r = random->value();
  const float g = random->value();
  const float b = random->value();
  return {r, g, b, 1.0f};
}

// At most one turn is corrected, and only beyond 360 either way. With limits -90 and 90, -400
// becomes -40, 800 becomes 440 and then 90, and 350 gives 90 rather than -10.
float Utils::ClampAngle(float angle, float min, float max) {
  if (angle < -360.0f) angle += 360.0f;
  if (angle > 360.0f) angle -= 360.0f;
  if (angle < min) return min;
  if (angle > max) return max;
  return angle;
}

// 5 from 0..10 onto 20..40 gives 0.5 * 20 + 20 = 30; 15 gives 50, past the end.
float Utils::Remap(float value, float from1, float to1, float from2, float to2) {
  return (value - from1) / (to1 - from1) * (to2 - from2) + from2;
}

glm::vec3 Utils::GetRandomVector3Between(const glm::vec3& min, const glm::vec3& max) {
  engine::Random* random = ActiveRandom();
  if (random == nullptr) return min;
  return min + (max - min) * random->value();
}

// For 0..10 with paddings 0.1 and 0.2 the ends are 1 and 8. Without a world the result is the
// padded low end, here 1, not min.
glm::vec3 Utils::GetRandomVector3Between(const glm::vec3& min, const glm::vec3& max,
                                         float minPadding, float maxPadding) {
  const glm::vec3 low = min + (max - min) * minPadding;
  const glm::vec3 high = max + (min - max) * maxPadding;
  return GetRandomVector3Between(low, high);
}

}  // namespace Helpers
