// Costs of the effects module per frame: particle simulation and animators with events.
// Each benchmark also reports heap allocations per iteration; the target is 0 in steady state.
#include <benchmark/benchmark.h>

#include "bench/AllocationCounter.h"
#include "engine/fx/Animator.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/World.h"

namespace {

// Systems at their steady particle count: emission and deaths balance every frame.
void BM_ParticleSystemsStep(benchmark::State& state) {
  engine::World world;
  const auto systems = static_cast<int>(state.range(0));
  for (int i = 0; i < systems; ++i) {
    world.CreateObject("sparks").AddComponentWith<engine::ParticleSystem>([](auto& ps) {
      // Emission holds about 200 particles alive (200 per second, each living 1 s), and a burst
      // adds 50 more, so the expected peak of about 250 stays under the cap of 300.
      ps.rateOverTime = 200.0f;
      ps.startLifetime = 1.0f;
      ps.gravityModifier = 1.0f;
      ps.sizeAtEnd = 0.0f;
      ps.bursts = {{.time = 0.5f, .count = 50}};
      ps.duration = 1.0f;
      ps.maxParticles = 300;
    });
  }
  for (int i = 0; i < 120; ++i)
    world.Step(1.0f / 60.0f);  // warm: two cycles, counts settled
  // Read only after the warm-up, so allocations made while creating objects and growing buffers
  // stay out of the reported figure.
  const long long before = bench::AllocationCount();
  for (auto _ : state)
    world.Step(1.0f / 60.0f);
  bench::ReportAllocations(state, before);
  // Every system has the same settings, so the first one stands for all. The pointer is used
  // unchecked, so each Arg must be at least 1.
  state.counters["particles/system"] =
      static_cast<double>(world.FindFirstObjectByType<engine::ParticleSystem>()->particleCount());
}
BENCHMARK(BM_ParticleSystemsStep)->Arg(1)->Arg(20)->Arg(100);

void BM_AnimatorsStep(benchmark::State& state) {
  using P = engine::AnimatorParameterType;
  using M = engine::AnimatorConditionMode;
  // Declared before the world so that it is destroyed after it: the animators hold only a pointer
  // to this one shared controller.
  engine::AnimatorController controller;
  controller.parameters = {{.name = "Speed", .type = P::Float}};
  engine::AnimatorState idle{.name = "Idle", .duration = 0.5f};
  idle.transitions = {{.to = "Run", .conditions = {{.parameter = "Speed", .mode = M::Greater}}}};
  idle.events = {{.time = 0.5f, .function = "Step"}};
  engine::AnimatorState run{.name = "Run", .duration = 0.25f};
  run.transitions = {{.to = "Idle", .hasExitTime = true}};
  engine::AnimatorLayer base{.name = "Base"};
  // The states are copied here, so their transitions and events must be complete by this point.
  base.states = {idle, run};
  controller.layers = {base, engine::AnimatorLayer{.name = "Finger"}};

  engine::World world;
  int events = 0;
  for (int i = 0; i < state.range(0); ++i) {
    auto* animator = world.CreateObject("hand").AddComponent<engine::Animator>();
    animator->controller = &controller;
    animator->SetFloat("Speed", 1.0f);
    animator->OnAnimationEvent.Add([&events](const engine::AnimationEvent&, int) { ++events; });
  }
  // One simulated second runs before the allocation count is read, keeping first-use allocations
  // out of it.
  for (int i = 0; i < 60; ++i)
    world.Step(1.0f / 60.0f);
  const long long before = bench::AllocationCount();
  for (auto _ : state)
    world.Step(1.0f / 60.0f);
  bench::ReportAllocations(state, before);
  // Keeps the compiler from discarding the handler's counting as unused work.
  benchmark::DoNotOptimize(events);
}
BENCHMARK(BM_AnimatorsStep)->Arg(1)->Arg(100);

}  // namespace
