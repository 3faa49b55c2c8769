// Cost of one frame of a stress level, the whole game loop: the main scene's managers and the
// player from the shipped templates, four fingers at the top fire rate shooting long nails down a
// track lined with balloons that never pop and gate pairs; the nails fly their full range. The hand
// stands still so the level never ends and every frame looks alike.
//
// Arg: balloons (a tenth as many gates stand among them). 2,000 is the stress scene; 200 and
// 20,000 show how the cost grows with the level's size.
//
// Next to it, the fair kernel (bench/NailBaseline.h): the same work by hand over plain arrays,
// from the same templates, layout, fingers and levels: the shooter's volleys, the nails' grow and
// turn tweens, their boxes against the targets through a uniform grid with enter and exit
// contacts, the balloons' damage and health, the gates ignoring the nails, and every coin's spin.
// The ratio is what the engine, the components and the whole frame cost over that floor.
//
// The targets are built through the game's type registration, under the level manager as the
// game places a level; one build may make at most ObjectBuilder::kMaxObjects objects, so the
// level holds the first chunk of targets and the rest are built under the level root in chunks.
// A scene that does not build, any error or warning line, or a world whose collider count is
// not what the layout gives fails the benchmark.
//
// Counters: engine_us and baseline_us per frame, ratio, nails (in flight), colliders, allocs/iter
// (steady-state allocations per frame; target 0).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "app/GameTypes.h"
#include "bench/AllocationCounter.h"
#include "bench/BaselineContent.h"
#include "bench/NailBaseline.h"
#include "core/CoreManager.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/core/Log.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/World.h"
#include "gameplay/nails/FingerNail.h"
#include "gameplay/nails/NailUpgradeManager.h"
#include "gameplay/player/NailShooter.h"

namespace fs = std::filesystem;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmFrames = 600;  // ten seconds: the pool and every list have grown to size
constexpr int kFireRateLevel = NailUpgradeManager::kMaxLevel;
// 3.3 s of flight with the shipped nail: about 400 nails in the air.
constexpr int kRangeLevel = 8;
// The track's balloons stand in columns beside the gates, a unit apart along z.
constexpr float kColumnX[] = {-4.0f, 4.0f, -5.2f, 5.2f, -6.4f, 6.4f, -7.6f, 7.6f};
constexpr int kColumns = sizeof kColumnX / sizeof kColumnX[0];
// Balloons per build: a balloon is 8 objects and a gate 6, so a chunk (with its tenth of gates)
// stays well under the cap of one build.
constexpr int kBalloonsPerChunk = 4000;

const fs::path kRepo = FINGERFIRE_SOURCE_DIR;

// Where the level's targets stand; both sides build from the same list.
struct Layout {
  explicit Layout(int balloonCount) {
    for (int i = 0; static_cast<int>(balloons.size()) < balloonCount; ++i)
      balloons.push_back({kColumnX[i % kColumns], 4.0f + static_cast<float>(i / kColumns)});
    // Gate pairs every 3 units from just ahead of the hand, either side of the fingers' lanes.
    for (int i = 0; static_cast<int>(gates.size()) < balloonCount / 10; ++i) {
      const float z = 3.0f + 3.0f * static_cast<float>(i / 2);
      gates.push_back({i % 2 == 0 ? -2.4f : 2.4f, z});
    }
  }
  std::vector<glm::vec2> balloons;  // x, z
  std::vector<glm::vec2> gates;
};

// The targets of chunk `chunk`: its share of the balloons and of the gates.
nlohmann::json StressChunk(const Layout& layout, int chunk) {
  const auto slice = [&](std::size_t count, std::size_t perChunk) {
    const std::size_t from = std::min(count, perChunk * static_cast<std::size_t>(chunk));
    return std::pair{from, std::min(count, from + perChunk)};
  };
  nlohmann::json children = nlohmann::json::array();
  const auto [gateFrom, gateTo] = slice(layout.gates.size(), kBalloonsPerChunk / 10);
  for (std::size_t i = gateFrom; i < gateTo; ++i) {
    const glm::vec2 at = layout.gates[i];
    children.push_back({{"template", "templates/gate.json"}, {"position", {at.x, 0.0f, at.y}}});
  }
  const auto [balloonFrom, balloonTo] = slice(layout.balloons.size(), kBalloonsPerChunk);
  for (std::size_t i = balloonFrom; i < balloonTo; ++i) {
    const glm::vec2 at = layout.balloons[i];
    children.push_back(
        {{"template", "templates/balloon.json"},
         {"position", {at.x, 0.0f, at.y}},
         {"override",
          {{"BalloonPops", {{"balloonHealth", 1000000000}, {"scaleIncreasePerHealth", 0}}}}}});
  }
  return {{"name", "StressChunk" + std::to_string(chunk)}, {"children", children}};
}

int Chunks(const Layout& layout) {
  return std::max<int>(
      1, static_cast<int>((layout.balloons.size() + kBalloonsPerChunk - 1) / kBalloonsPerChunk));
}

// Colliders taking part in contacts outside `level` (the player, the nails in flight).
int CollidersOutside(const engine::World& world, const engine::SceneObject& level) {
  std::vector<engine::Collider*> colliders;
  world.FindObjectsByType<engine::Collider>(colliders);
  return static_cast<int>(std::count_if(colliders.begin(), colliders.end(), [&](const auto* c) {
    if (!c->enabled()) return false;
    for (const engine::Transform* at = &c->transform(); at != nullptr; at = at->parent())
      if (at == &level.transform()) return false;
    return true;
  }));
}

constexpr const char* kMainScene = R"({
  "name": "Main", "buildIndex": 1,
  "objects": [
    { "name": "TouchInput", "components": [ { "type": "TouchInput" } ] },
    { "name": "Physics", "components": [ { "type": "PhysicsLayerSettings",
                                           "ignoredPairs": [ { "a": 8, "b": 8 } ] } ] },
    { "name": "ActionManager", "components": [ { "type": "ActionManager" } ] },
    { "name": "CoreManager", "components": [ { "type": "CoreManager", "autoStart": true } ] },
    { "name": "HapticManager", "components": [ { "type": "HapticManager", "minBreak": 0.1 } ] },
    { "name": "LevelManager", "components": [ { "type": "LevelManager", "AutoLoad": true,
                                                "Levels": ["levels/stress.json"] } ] },
    { "name": "Player", "template": "templates/player.json",
      "override": { "PlayerMovement": { "moveSpeed": 0 } } }
  ] })";

void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

// The first line above info, or an empty string.
std::string Complaint(const engine::LogCapture& log) {
  for (const engine::LogLine& line : log.lines())
    if (line.level != engine::LogLevel::Info) return line.text;
  return {};
}

void BM_StressFrame(benchmark::State& state) {
  app::RegisterGameTypes();
  const Layout layout(static_cast<int>(state.range(0)));
  const fs::path root = fs::temp_directory_path() / ("ff_stress_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "levels");
  fs::create_directories(root / "scenes");
  fs::copy(kRepo / "content", root,
           fs::copy_options::recursive | fs::copy_options::overwrite_existing);
  const int chunks = Chunks(layout);
  for (int chunk = 0; chunk < chunks; ++chunk)
    Write(root / ("templates/levels/stress_" + std::to_string(chunk) + ".json"),
          StressChunk(layout, chunk).dump());
  Write(root / "levels/stress.json",
        R"({ "type": "LevelData", "levelTemplate": "templates/levels/stress_0.json" })");
  Write(root / "scenes/main.json", kMainScene);
  struct Cleanup {
    fs::path root;
    ~Cleanup() { fs::remove_all(root); }
  } cleanup{root};
  const auto fail = [&](const std::string& why) { state.SkipWithError(why.c_str()); };

  engine::LogCapture log;  // any line but info means the scene is not the one we mean to time
  engine::World world;
  world.Service<engine::AssetStore>().SetRoot(root);
  engine::ObjectBuilder builder(world, world.Service<engine::AssetStore>());
  if (builder.LoadScene("scenes/main.json") == nullptr) return fail(builder.error());
  engine::SceneObject* player = world.FindObject("Player");
  engine::SceneObject* levels = world.FindObject("LevelManager");
  auto* shooter = player ? player->GetComponent<NailShooter>() : nullptr;
  auto* upgrades = player ? player->GetComponent<NailUpgradeManager>() : nullptr;
  if (shooter == nullptr || upgrades == nullptr || levels == nullptr)
    return fail("the main scene has no shooting player or no level manager");
  for (int i = 0; i < 3 && !Core::Managers::CoreManager::Instance()->IsGameStarted(); ++i)
    world.Step(kFrame);
  if (levels->transform().childCount() != 1)
    return fail("the stress level was not placed: " + Complaint(log));
  engine::SceneObject& level = levels->transform().GetChild(0)->sceneObject();
  // The rest of the targets, a build each, under the level root.
  for (int chunk = 1; chunk < chunks; ++chunk) {
    const nlohmann::json node = {
        {"template", "templates/levels/stress_" + std::to_string(chunk) + ".json"}};
    if (builder.Build(node, "stress chunk", &level.transform()) == nullptr)
      return fail(builder.error());
  }
  // Set after the level load's reset: four fingers, the top fire rate, long nails.
  shooter->fingerCount = 4;
  upgrades->fireRateLevel = kFireRateLevel;
  upgrades->rangeLevel = kRangeLevel;
  for (int i = 0; i < kWarmFrames; ++i)
    world.Step(kFrame);
  if (!Core::Managers::CoreManager::Instance()->IsGameStarted())
    return fail("the stress level ended during the warm-up");

  const long long before = bench::AllocationCount();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state)
    world.Step(kFrame);
  const auto end = std::chrono::steady_clock::now();
  const long long allocations = bench::AllocationCount() - before;
  bench::ReportAllocations(state, before);
  // The steady frame allocates nothing; a buffer's one-off growth to a new high (a couple) is
  // let through, an allocation every hundred frames or more is a fault (a sort's scratch, a
  // copied list).
  if (allocations > 2 && allocations * 100 > static_cast<long long>(state.iterations()))
    return fail("the steady frame allocated " + std::to_string(allocations) + " times in " +
                std::to_string(state.iterations()) + " frames");

  // Every target is there, once: the level's colliders are what its layout gives.
  const fs::path content = kRepo / "content";
  bench::TemplateReader templates(content);
  const int perBalloon = templates.CollidersOf({{"template", "templates/balloon.json"}});
  const int perGate = templates.CollidersOf({{"template", "templates/gate.json"}});
  const int expected = static_cast<int>(layout.balloons.size()) * perBalloon +
                       static_cast<int>(layout.gates.size()) * perGate;
  const int colliders =
      world.Service<engine::PhysicsWorld>().activeColliderCount() - CollidersOutside(world, level);
  if (colliders != expected)
    return fail("the level has " + std::to_string(colliders) + " colliders; its layout gives " +
                std::to_string(expected));
  if (const std::string line = Complaint(log); !line.empty()) return fail("logged: " + line);

  std::vector<FingerNail*> nails;
  world.FindObjectsByType<FingerNail>(nails);
  const int flying = static_cast<int>(
      std::count_if(nails.begin(), nails.end(), [](const FingerNail* n) { return n->isShooted; }));

  // The kernel: the same layout from the same templates, the same fingers and levels.
  bench::BaselineContent baselineContent(content);
  bench::BaselineSetup setup;
  for (int chunk = 0; chunk < chunks; ++chunk)
    baselineContent.AddTargets(StressChunk(layout, chunk), level.transform().position(), setup);
  setup.nail = baselineContent.nail();
  setup.shooter = baselineContent.shooter();
  const glm::vec3 hand = player->transform().position();
  for (int i = 0; i < shooter->fingerCount && i < static_cast<int>(shooter->spawnPos.size()); ++i)
    if (const engine::SceneObject* muzzle = shooter->spawnPos[static_cast<std::size_t>(i)].Get())
      setup.fingers.push_back({muzzle->transform().position() - hand,
                               muzzle->transform().lossyScale(), muzzle->transform().rotation()});
  setup.timeline = {
      {0.0f, hand, shooter->fingerCount, kFireRateLevel, kRangeLevel, upgrades->damageLevel}};
  if (static_cast<int>(setup.targets.size()) != expected)
    return fail("the kernel has " + std::to_string(setup.targets.size()) +
                " colliders; the level has " + std::to_string(expected));
  bench::NailBaseline baseline(std::move(setup));
  const double baselineMicros = bench::TimeBaseline(baseline, kWarmFrames, 600).meanMicros;
  // Both sides shoot alike: as many nails in the air, give or take a volley or two.
  if (std::abs(static_cast<int>(baseline.flying()) - flying) > 8)
    return fail("the kernel has " + std::to_string(baseline.flying()) + " nails in flight; the " +
                "game has " + std::to_string(flying));
  const double engineMicros =
      std::chrono::duration<double, std::micro>(end - start).count() / state.iterations();
  state.counters["engine_us"] = engineMicros;
  state.counters["baseline_us"] = baselineMicros;
  state.counters["ratio"] = engineMicros / baselineMicros;
  state.counters["nails"] = flying;
  state.counters["baseline_nails"] = static_cast<double>(baseline.flying());

  state.counters["objects"] = static_cast<double>(layout.balloons.size() + layout.gates.size());
  state.counters["colliders"] = colliders;
}
BENCHMARK(BM_StressFrame)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
