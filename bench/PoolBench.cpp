// Costs of the object pool once warm, alone and in a frame of the nail loop (a finger steering
// while volleys are spawned and returned). Each reports heap allocations per iteration; the
// target is 0.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/AllocationCounter.h"
#include "engine/input/InputSystem.h"
#include "engine/pool/ObjectPool.h"
#include "engine/scene/World.h"

namespace {

// Two timings share one nail template: a bare round of spawns and returns, and a whole frame with
// a finger move, a volley swap and a world step. Both prewarm as many copies as they hold out at
// once and run the work untimed first. Only then do they read the allocation count, so growth
// during set-up stays out of the figure.
struct Nail : engine::Component {
  bool shot = false;
  void OnEnable() override { shot = false; }
};

// Each copy is two objects, since the shape hangs under the nail's transform; only the root is
// returned.
engine::PoolTemplate NailTemplate() {
  return {"templates/nail.json", [](engine::World& world) -> engine::SceneObject* {
            engine::SceneObject& nail = world.CreateObject("Nail");
            world.CreateObject("Shape", &nail.transform());
            nail.AddComponent<Nail>();
            return &nail;
          }};
}

void BM_PoolSpawnDespawn(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  engine::World world;
  auto& pool = world.Service<engine::ObjectPool>();
  const engine::PoolTemplate nail = NailTemplate();
  engine::SceneObject& tip = world.CreateObject("tip");
  std::vector<engine::SceneObject*> spawned;
  // Room for a full round, which clear() keeps, so this list never allocates while timed.
  spawned.reserve(static_cast<std::size_t>(count));
  pool.Prewarm(nail, count);
  auto round = [&] {
    // All copies are out together before the first goes back, so a round needs `count` of them,
    // not one reused.
    for (int i = 0; i < count; ++i)
      spawned.push_back(pool.Spawn(nail, {0, 0, 1}, {1, 0, 0, 0}, &tip.transform()));
    for (engine::SceneObject* copy : spawned)
      pool.Despawn(*copy);
    spawned.clear();
  };
  round();  // warm: the tip's child list grows once
  const long long before = bench::AllocationCount();
  for (auto _ : state)
    round();
  bench::ReportAllocations(state, before);
  // An item is one spawn with its return: 1,000 iterations at 64 count as 64,000.
  state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_PoolSpawnDespawn)->Arg(1)->Arg(4)->Arg(64);

void BM_FrameWithDragAndVolley(benchmark::State& state) {
  engine::World world;
  auto& pool = world.Service<engine::ObjectPool>();
  auto& input = world.Service<engine::InputSystem>();
  float steer = 0.0f;
  input.OnFingerUpdate.Add([&steer](const engine::Finger& f) { steer += f.screenDelta.x; });
  const engine::PoolTemplate nail = NailTemplate();
  std::vector<engine::SceneObject*> tips;
  for (int i = 0; i < 4; ++i)
    tips.push_back(&world.CreateObject("tip"));
  std::vector<engine::SceneObject*> volley;
  volley.reserve(4);
  pool.Prewarm(nail, 4);

  engine::InputEvent drag;
  drag.kind = engine::InputEventKind::FingerDown;
  input.Enqueue(drag);
  // The finger goes down once and never lifts; from here the same event is queued as a move.
  drag.kind = engine::InputEventKind::FingerMove;
  auto frame = [&](int n) {
    // x climbs by one a frame and wraps: n = 199 gives 199, n = 200 gives 0.
    drag.position.x = static_cast<float>(n % 200);
    input.Enqueue(drag);
    // Returning the old volley first keeps at most four copies out, matching the prewarm; spawning
    // first would need eight.
    for (engine::SceneObject* copy : volley)
      pool.Despawn(*copy);
    volley.clear();
    for (engine::SceneObject* tip : tips)
      volley.push_back(pool.Spawn(nail, {0, 0, 1}, {1, 0, 0, 0}, &tip->transform()));
    world.Step(1.0f / 60.0f);
  };
  for (int i = 0; i < 3; ++i)
    frame(i);  // warm: starts done, lists settled
  int n = 0;
  const long long before = bench::AllocationCount();
  for (auto _ : state)
    frame(++n);
  bench::ReportAllocations(state, before);
  benchmark::DoNotOptimize(steer);
}
BENCHMARK(BM_FrameWithDragAndVolley);

}  // namespace
