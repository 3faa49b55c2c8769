// Costs of the tween system: running tweens per frame, and the pool under steady churn.
// Goal: at least 40,000 tween updates per millisecond (10,000 tweens well under a frame), and no
// allocations in steady-state frames (allocs/iter 0).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <vector>

#include "bench/AllocationCounter.h"
#include "engine/scene/World.h"
#include "engine/tween/Tween.h"

namespace {

constexpr float kFrame = 1.0f / 60.0f;

// One endless tween per object, a mix of the kinds the game runs most.
void BM_TweenUpdate(benchmark::State& state) {
  engine::World world;
  const int count = static_cast<int>(state.range(0));
  for (int i = 0; i < count; ++i) {
    engine::Transform& t = world.CreateObject("t").transform();
    const float duration = 0.5f + 0.001f * static_cast<float>(i % 100);
    switch (i % 4) {
      case 0:
        engine::Tween::LocalMove(t, glm::vec3(1.0f, 2.0f, 3.0f), duration)
            .SetLoops(-1, engine::LoopType::Yoyo);
        break;
      case 1:
        engine::Tween::Scale(t, 2.0f, duration).SetLoops(-1).SetEase(engine::Ease::OutBack);
        break;
      case 2:
        engine::Tween::LocalRotate(t, glm::vec3(0.0f, 90.0f, 0.0f), duration).SetLoops(-1);
        break;
      case 3:
        engine::Tween::PunchPosition(t, glm::vec3(0.0f, 0.0f, -0.3f), duration)
            .SetLoops(-1)
            .SetEase(engine::Ease::OutCirc);
        break;
    }
  }
  for (int i = 0; i < 3; ++i)
    world.Step(kFrame);  // warm: every tween has begun
  const long long before = bench::AllocationCount();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state)
    world.Step(kFrame);
  const std::chrono::duration<double, std::milli> spent = std::chrono::steady_clock::now() - start;
  bench::ReportAllocations(state, before);
  state.counters["updates/ms"] =
      static_cast<double>(state.iterations()) * count / std::max(spent.count(), 1e-9);
}
BENCHMARK(BM_TweenUpdate)->Arg(1000)->Arg(10000);

// Every frame `range(0)` / 10 scale tweens end and as many new ones start: the pool must reuse
// its records, so steady frames allocate nothing (tweens without callbacks).
void BM_TweenChurn(benchmark::State& state) {
  engine::World world;
  const int count = static_cast<int>(state.range(0));
  const int perFrame = count / 10;
  std::vector<engine::Transform*> targets;
  for (int i = 0; i < count; ++i)
    targets.push_back(&world.CreateObject("t").transform());
  std::size_t next = 0;
  auto frame = [&] {
    for (int i = 0; i < perFrame; ++i) {
      engine::Tween::Scale(*targets[next], 0.0f, 9.5f * kFrame);
      next = (next + 1) % targets.size();
    }
    world.Step(kFrame);
  };
  for (int i = 0; i < 30; ++i)
    frame();  // warm: the pool has grown to its steady size
  const long long before = bench::AllocationCount();
  for (auto _ : state)
    frame();
  bench::ReportAllocations(state, before);
  state.SetItemsProcessed(state.iterations() * perFrame);
}
BENCHMARK(BM_TweenChurn)->Arg(1000)->Arg(10000);

}  // namespace
