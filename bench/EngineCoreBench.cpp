// Costs of the engine core on its hot paths: raising events and resuming routines.
// Each benchmark also reports heap allocations per iteration; the target is 0.
#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"
#include "engine/core/Event.h"
#include "engine/scene/World.h"

namespace {

struct Listener : engine::Component {
  int calls = 0;
  void OnStarted() { ++calls; }
  void OnLevel(int level) { calls += level; }
};

void BM_EventRaise(benchmark::State& state) {
  engine::World world;
  engine::Event<int> onLevel;
  std::vector<Listener*> listeners;
  for (int i = 0; i < state.range(0); ++i) {
    auto* l = world.CreateObject("listener").AddComponent<Listener>();
    onLevel.Add<&Listener::OnLevel>(l);
  }
  onLevel.Raise(1);  // warm
  const long long before = bench::AllocationCount();
  for (auto _ : state)
    onLevel.Raise(1);
  bench::ReportAllocations(state, before);
}
BENCHMARK(BM_EventRaise)->Arg(1)->Arg(16)->Arg(256);

struct Ticker : engine::Component {
  long long ticks = 0;
  engine::Routine Tick() {
    while (true) {
      ++ticks;
      co_await engine::NextFrame();
      ++ticks;
      co_await engine::Seconds(0.0f);
    }
  }
  void Start() override { (void)StartRoutine(Tick()); }
};

void BM_RoutineResume(benchmark::State& state) {
  engine::World world;
  for (int i = 0; i < state.range(0); ++i)
    world.CreateObject("ticker").AddComponent<Ticker>();
  for (int i = 0; i < 3; ++i)
    world.Step(1.0f / 60.0f);  // warm: starts done, lists settled
  const long long before = bench::AllocationCount();
  for (auto _ : state)
    world.Step(1.0f / 60.0f);
  bench::ReportAllocations(state, before);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RoutineResume)->Arg(1)->Arg(100)->Arg(1000);

}  // namespace

BENCHMARK_MAIN();
