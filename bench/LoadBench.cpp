// How long a player waits for a large level: its template text parsed, every object built from
// the shipped templates through the game's type registration, woken, and the first frame played
// (the first frame is when new colliders enter the physics broadphase); and, apart, how long it
// takes to unload again for the next level. The level repeats the shipped levels' mix along the
// track: a gate pair, a balloon, a row of five coins and an obstacle every 8 units, about a
// quarter of the objects carrying a collider.
//
// Arg: the objects the level expands to. Loading should grow linearly: the table shows the
// growth per doubling (2.0 is linear).
//
// Next to it, the floor of the same work by hand: the same text parsed, and for every object of
// the expanded level (templates expanded from their parsed text too) a plain record made and its
// collider, where it has one, put in a uniform grid.
//
// A level that does not build, logs an error or a warning, or builds a different number of
// objects or colliders than it should fails the benchmark.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "app/GameTypes.h"
#include "bench/BaselineContent.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/core/Log.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace fs = std::filesystem;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr float kSegmentLength = 8.0f;
constexpr int kLoads = 7;
const fs::path kContent = fs::path(FINGERFIRE_SOURCE_DIR) / "content";

nlohmann::json Placed(const char* templatePath, float x, float y, float z) {
  return {{"template", templatePath}, {"position", {x, y, z}}};
}

nlohmann::json Segment(int index) {
  const float z = 10.0f + kSegmentLength * static_cast<float>(index);
  nlohmann::json children = nlohmann::json::array();
  children.push_back(Placed("templates/gate.json", -1.3f, 0.0f, z));
  children.push_back(Placed("templates/gate.json", 1.3f, 0.0f, z));
  nlohmann::json balloon = Placed("templates/balloon.json", 0.0f, 0.9f, z + 3.0f);
  balloon["override"] = {{"BalloonPops", {{"balloonHealth", 20}}}};
  children.push_back(balloon);
  for (int i = 0; i < 5; ++i)
    children.push_back(
        Placed("templates/money.json", -1.6f, 0.6f, z + 1.0f + static_cast<float>(i)));
  children.push_back(Placed("templates/obstacle.json", 1.6f, 0.5f, z + 5.0f));
  return children;
}

std::string LevelText(int segments) {
  nlohmann::json children = nlohmann::json::array();
  for (int s = 0; s < segments; ++s)
    for (nlohmann::json& child : Segment(s))
      children.push_back(std::move(child));
  return nlohmann::json{{"name", "LargeLevel"}, {"children", children}}.dump();
}

// The baseline ------------------------------------------------------------------------------------

struct PlainObject {
  glm::vec3 position{0.0f};
  std::uint32_t parent = 0;
  std::uint32_t components = 0;
};

struct PlainLoad {
  bench::TemplateReader templates{kContent};
  std::vector<PlainObject> objects;
  std::unordered_map<std::int64_t, std::vector<std::uint32_t>> grid;  // 2-unit cells in x, z
  int colliders = 0;

  void Add(const nlohmann::json& node, glm::vec3 origin, std::uint32_t parent) {
    const bench::ExpandedNode expanded = templates.Expand(node);
    glm::vec3 position = origin;
    if (const nlohmann::json* at = expanded.Find("position");
        at != nullptr && at->is_array() && at->size() == 3)
      position += glm::vec3((*at)[0].get<float>(), (*at)[1].get<float>(), (*at)[2].get<float>());
    const auto index = static_cast<std::uint32_t>(objects.size());
    PlainObject object{position, parent, 0};
    expanded.ForEach("components", [&](const nlohmann::json& component) {
      ++object.components;
      if (component.value("type", std::string()).find("Collider") == std::string::npos) return;
      const auto cx = static_cast<std::int64_t>(std::floor(position.x / 2.0f));
      const auto cz = static_cast<std::int64_t>(std::floor(position.z / 2.0f));
      grid[cx * 1000003 + cz].push_back(index);
      ++colliders;
    });
    objects.push_back(object);
    expanded.ForEach("children", [&](const nlohmann::json& child) { Add(child, position, index); });
  }
};

// Both sides --------------------------------------------------------------------------------------

struct Built {
  int objects = 0;
  int colliders = 0;
  bool ok = false;
  double seconds = 0.0;
  double unloadSeconds = 0.0;
};

// The scene-unique managers that a level's objects look up when they wake, as the main scene has
// them; the level goes under the level manager, as the game places it.
constexpr const char* kManagers = R"({
  "name": "Main", "buildIndex": 1,
  "objects": [
    { "name": "TouchInput", "components": [ { "type": "TouchInput" } ] },
    { "name": "ActionManager", "components": [ { "type": "ActionManager" } ] },
    { "name": "CoreManager", "components": [ { "type": "CoreManager" } ] },
    { "name": "HapticManager", "components": [ { "type": "HapticManager" } ] },
    { "name": "LevelManager", "components": [ { "type": "LevelManager", "AutoLoad": false } ] }
  ] })";

int CountObjects(const engine::World& world) {
  int count = 0;
  world.ForEachObject([&](engine::SceneObject&) { return ++count, true; }, true);
  return count;
}

Built LoadOnce(const std::string& text) {
  engine::World world;
  auto& assets = world.Service<engine::AssetStore>();
  assets.SetRoot(kContent);
  engine::ObjectBuilder builder(world, assets);
  Built built;
  if (builder.LoadScene(nlohmann::json::parse(kManagers), "bench managers") == nullptr)
    return built;
  engine::SceneObject* manager = world.FindObject("LevelManager");
  world.Step(kFrame);
  const int before = CountObjects(world);

  const auto start = std::chrono::steady_clock::now();
  const engine::ObjectTemplate level(nlohmann::json::parse(text));
  engine::SceneObject* root = level.Instantiate(world, &manager->transform());
  built.ok = root != nullptr;
  world.Step(kFrame);
  built.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  built.objects = CountObjects(world) - before;
  built.colliders = world.Service<engine::PhysicsWorld>().activeColliderCount();
  if (root == nullptr) return built;
  // Unloaded the way the level manager clears a level for the next one.
  const auto unloadStart = std::chrono::steady_clock::now();
  world.DestroyNow(*root);
  world.Step(kFrame);
  built.unloadSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - unloadStart).count();
  built.ok = CountObjects(world) == before;
  return built;
}

Built BaselineOnce(const std::string& text) {
  PlainLoad plain;
  const nlohmann::json doc = nlohmann::json::parse(text);
  plain.Add(doc, glm::vec3(0.0f), 0);
  benchmark::DoNotOptimize(plain.grid.size());
  return {static_cast<int>(plain.objects.size()), plain.colliders, true};
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

void BM_LevelLoad(benchmark::State& state) {
  app::RegisterGameTypes();
  const int wanted = static_cast<int>(state.range(0));
  engine::LogCapture log;  // any line but info means the figure is not of a clean load

  // How many objects one segment expands to, from a level of one segment.
  const Built one = BaselineOnce(LevelText(1));
  const int perSegment = one.objects - 1;  // less the level's own root
  const int segments = (wanted - 1 + perSegment - 1) / perSegment;
  const std::string text = LevelText(segments);
  const Built expected = BaselineOnce(text);

  // Medians: one slow load on a busy machine must not bend the growth figure.
  std::vector<double> loads;
  std::vector<double> unloads;
  Built built;
  for (auto _ : state) {
    built = LoadOnce(text);
    loads.push_back(built.seconds);
    unloads.push_back(built.unloadSeconds);
  }
  std::vector<double> baselines;
  for (std::size_t i = 0; i < loads.size(); ++i) {
    const auto start = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(BaselineOnce(text));
    baselines.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }

  if (log.Count() != log.Count(engine::LogLevel::Info)) {
    for (const engine::LogLine& line : log.lines())
      if (line.level != engine::LogLevel::Info) {
        state.SkipWithError(("the level logged: " + line.text).c_str());
        return;
      }
  }
  // The world holds the level and nothing else: every object of the level exists, once.
  if (!built.ok || built.objects != expected.objects || built.colliders != expected.colliders) {
    state.SkipWithError(("built " + std::to_string(built.objects) + " objects and " +
                         std::to_string(built.colliders) + " colliders; the level has " +
                         std::to_string(expected.objects) + " and " +
                         std::to_string(expected.colliders))
                            .c_str());
    return;
  }
  state.counters["load_ms"] = Median(loads) * 1000.0;
  state.counters["baseline_ms"] = Median(baselines) * 1000.0;
  state.counters["unload_ms"] = Median(unloads) * 1000.0;
  state.counters["objects"] = built.objects;
  state.counters["colliders"] = built.colliders;
}
BENCHMARK(BM_LevelLoad)
    ->Arg(2500)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Iterations(kLoads)
    ->Unit(benchmark::kMillisecond);

}  // namespace
