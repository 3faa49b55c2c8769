// Cost of one frame of a busy level, the whole game loop: the main scene's managers and the
// player from the shipped templates, four fingers firing at a high fire rate through a run of
// gate pairs into a wall of balloons that never pop, a few hundred balloons and gates in all.
// The hand stands still so the level never ends and every frame looks alike.
//
// Counters: the time per frame (the benchmark's own), nails in flight, and allocs/iter
// (steady-state allocations per frame; target 0).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bench/AllocationCounter.h"
#include "core/CoreManager.h"
#include "core/CoreTypes.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/EngineTypes.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "gameplay/GameplayTypes.h"
#include "gameplay/nails/FingerNail.h"
#include "gameplay/nails/NailUpgradeManager.h"
#include "gameplay/player/NailShooter.h"

namespace fs = std::filesystem;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kWarmFrames = 600;  // ten seconds: the pool and every list have grown to size
constexpr int kGatePairs = 100;
constexpr int kBalloonColumns = 20;
constexpr int kBalloonRows = 15;
constexpr int kFireRateLevel = 30;

const fs::path kRepo = fs::path(__FILE__).parent_path().parent_path();

nlohmann::json BusyLevel() {
  nlohmann::json children = nlohmann::json::array();
  // Gate pairs from just ahead of the hand: the first dozen stand in the nails' flight.
  for (int i = 0; i < kGatePairs; ++i) {
    const float z = 3.0f + 1.5f * static_cast<float>(i);
    for (float x : {-1.25f, 1.25f}) {
      children.push_back({{"template", "templates/gate.json"}, {"position", {x, 0.0f, z}}});
    }
  }
  // The balloon wall; the first row, at the end of the nails' range, takes every nail.
  for (int row = 0; row < kBalloonRows; ++row) {
    for (int column = 0; column < kBalloonColumns; ++column) {
      const float x = static_cast<float>(column) - (kBalloonColumns - 1) / 2.0f;
      children.push_back(
          {{"template", "templates/balloon.json"},
           {"position", {x, 0.0f, 19.0f + 2.0f * static_cast<float>(row)}},
           {"override",
            {{"BalloonPops", {{"balloonHealth", 1000000000}, {"scaleIncreasePerHealth", 0}}}}}});
    }
  }
  return {{"name", "BusyLevel"}, {"children", children}};
}

constexpr const char* kMainScene = R"({
  "name": "Main", "buildIndex": 1,
  "objects": [
    { "name": "TouchInput", "components": [ { "type": "TouchInput" } ] },
    { "name": "ActionManager", "components": [ { "type": "ActionManager" } ] },
    { "name": "CoreManager", "components": [ { "type": "CoreManager", "autoStart": true } ] },
    { "name": "HapticManager", "components": [ { "type": "HapticManager", "minBreak": 0.1 } ] },
    { "name": "LevelManager", "components": [ { "type": "LevelManager", "AutoLoad": true,
                                                "Levels": ["levels/busy.json"] } ] },
    { "name": "Player", "template": "templates/player.json",
      "override": { "PlayerMovement": { "moveSpeed": 0 } } }
  ] })";

void Write(const fs::path& path, const std::string& text) {
  std::ofstream(path) << text;
}

void BM_BusyLevelFrame(benchmark::State& state) {
  engine::RegisterEngineTypes(engine::Registry::Get());
  Core::RegisterCoreTypes(engine::Registry::Get());
  RegisterGameplayTypes(engine::Registry::Get());
  const fs::path root = fs::temp_directory_path() / ("ff_busy_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root / "levels");
  fs::create_directories(root / "scenes");
  fs::copy(kRepo / "content/templates", root / "templates", fs::copy_options::recursive);
  Write(root / "templates/levels/busy.json", BusyLevel().dump());
  Write(root / "levels/busy.json",
        R"({ "type": "LevelData", "levelTemplate": "templates/levels/busy.json" })");
  Write(root / "scenes/main.json", kMainScene);

  // Start-up lines (no remote settings, balloons without a drop) are not part of the cost.
  engine::LogCapture quiet;
  engine::World world;
  world.Service<engine::AssetStore>().SetRoot(root);
  engine::ObjectBuilder builder(world, world.Service<engine::AssetStore>());
  if (builder.LoadScene("scenes/main.json") == nullptr) {
    state.SkipWithError(builder.error().c_str());
    fs::remove_all(root);
    return;
  }
  engine::SceneObject* player = world.FindObject("Player");
  auto* shooter = player->GetComponent<NailShooter>();
  auto* upgrades = player->GetComponent<NailUpgradeManager>();
  for (int i = 0; i < 3 && !Core::Managers::CoreManager::Instance()->IsGameStarted(); ++i)
    world.Step(kFrame);
  // Set after the level load's reset: four fingers and a volley every few frames.
  shooter->fingerCount = 4;
  upgrades->fireRateLevel = kFireRateLevel;
  for (int i = 0; i < kWarmFrames; ++i)
    world.Step(kFrame);
  if (!Core::Managers::CoreManager::Instance()->IsGameStarted()) {
    state.SkipWithError("the busy level ended during the warm-up");
    fs::remove_all(root);
    return;
  }

  const long long before = bench::AllocationCount();
  for (auto _ : state)
    world.Step(kFrame);
  bench::ReportAllocations(state, before);

  std::vector<FingerNail*> nails;
  world.FindObjectsByType<FingerNail>(nails);
  int flying = 0;
  for (const FingerNail* nail : nails)
    flying += nail->isShooted ? 1 : 0;
  state.counters["nails"] = flying;
  fs::remove_all(root);
}
BENCHMARK(BM_BusyLevelFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
