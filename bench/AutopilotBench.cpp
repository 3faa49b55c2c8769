// What the autopilot costs a frame: its survey of the track and its choice of path, on the frames
// of a shipped level it is playing. The game's own autopilot steers; next to it a second survey
// and planner do the same work on the same frames, and only that is timed (the frame itself is
// stepped outside the timing).
//
// Arg: the shipped level's number (06 and 11 have moving hazards).
//
// Counters: things (in view, per frame), allocs/iter (allocations of the timed work per frame;
// target 0). The bench fails when the level does not load, logs an error or warning, never starts,
// or ends before the frames are done.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameTypes.h"
#include "bench/AllocationCounter.h"
#include "core/CoreManager.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "gameplay/autopilot/Autopilot.h"
#include "gameplay/autopilot/LanePlanner.h"
#include "gameplay/autopilot/TrackSurvey.h"
#include "gameplay/player/PlayerStateController.h"
#include "tests/support/MainSceneManagers.h"

namespace fs = std::filesystem;

namespace {

constexpr float kFrame = 1.0f / 60.0f;
// Frames before the timing: the start panel, the tap, a second of running.
constexpr int kStartFrames = 60 * 10;
constexpr int kWarmFrames = 60;
// Timed frames: shorter than any shipped level's run.
constexpr int kTimedFrames = 900;
const fs::path kRepo = FINGERFIRE_SOURCE_DIR;

std::string Complaint(const engine::LogCapture& log) {
  for (const engine::LogLine& line : log.lines())
    if (line.level != engine::LogLevel::Info) return line.text;
  return {};
}

bool Running(const engine::SceneObject& player) {
  const auto* core = Core::Managers::CoreManager::Instance();
  const auto* state = player.GetComponent<PlayerStateController>();
  return core != nullptr && core->IsGameStarted() && state != nullptr &&
         state->playerState == PlayerStateController::PlayerState::Running;
}

void BM_AutopilotFrame(benchmark::State& state) {
  app::RegisterGameTypes();
  char level[64];
  std::snprintf(level, sizeof level, "levels/level_%02d.json", static_cast<int>(state.range(0)));
  const auto fail = [&](const std::string& why) { state.SkipWithError(why.c_str()); };

  engine::LogCapture log;
  engine::World world;
  world.Service<engine::AssetStore>().SetRoot(kRepo / "content");
  engine::ObjectBuilder builder(world, world.Service<engine::AssetStore>());
  if (builder.LoadScene(testsupport::MainSceneManagers(level), "main.json") == nullptr)
    return fail(builder.error());
  world.CreateObject("Autopilot").AddComponent<Autopilot>();
  engine::SceneObject* player = world.FindObject("Player");
  if (player == nullptr) return fail("the main scene has no player");
  for (int i = 0; i < kStartFrames && !Running(*player); ++i)
    world.Step(kFrame);
  if (!Running(*player)) return fail(std::string(level) + " never started");

  TrackSurvey survey;
  LanePlanner planner;
  HandState hand;
  std::vector<TrackThing> things;
  float target = 0.0f;
  auto think = [&] {
    if (!survey.Survey(world, *player, hand, things)) return false;
    target = planner.Replan(hand, things, target, world.time().time()).first;
    return true;
  };
  for (int i = 0; i < kWarmFrames; ++i) {
    world.Step(kFrame);
    if (!think()) return fail("the player cannot be steered");
  }

  long long allocations = 0;
  double seen = 0.0;
  for (auto _ : state) {
    state.PauseTiming();
    world.Step(kFrame);
    if (!Running(*player)) {
      state.ResumeTiming();
      return fail(std::string(level) + " ended before the timed frames were done");
    }
    state.ResumeTiming();
    const long long before = bench::AllocationCount();
    think();
    allocations += bench::AllocationCount() - before;
    seen += static_cast<double>(things.size());
  }
  benchmark::DoNotOptimize(target);
  if (const std::string line = Complaint(log); !line.empty()) return fail("logged: " + line);
  state.counters["allocs/iter"] =
      benchmark::Counter(static_cast<double>(allocations), benchmark::Counter::kAvgIterations);
  state.counters["things"] = benchmark::Counter(seen, benchmark::Counter::kAvgIterations);
}

}  // namespace

BENCHMARK(BM_AutopilotFrame)
    ->Arg(1)
    ->Arg(6)
    ->Arg(11)
    ->Iterations(kTimedFrames)
    ->Unit(benchmark::kMicrosecond);
