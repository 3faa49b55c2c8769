// Costs of the engine core on its hot paths: raising events, resuming routines and looking
// components up by type. Each benchmark also reports heap allocations per iteration; the target
// is 0.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/AllocationCounter.h"
#include "engine/core/Event.h"
#include "engine/scene/World.h"

namespace {

// OnLevel sums the levels it is given, so with the benchmark's Raise(1) the field grows by one per
// delivery.
struct Listener : engine::Component {
  int calls = 0;
  void OnStarted() { ++calls; }
  void OnLevel(int level) { calls += level; }
};

// One iteration is one raise that reaches range(0) listeners, so the time per iteration covers the
// whole fan-out and not a single call.
void BM_EventRaise(benchmark::State& state) {
  engine::World world;
  engine::Event<int> onLevel;
  std::vector<Listener*> listeners;
  for (int i = 0; i < state.range(0); ++i) {
    auto* l = world.CreateObject("listener").AddComponent<Listener>();
    onLevel.Add<&Listener::OnLevel>(l);
  }
  onLevel.Raise(1);  // warm
  // Read only after the listeners are made and the first raise is done, so that growth during
  // set-up stays out of the allocations per iteration.
  const long long before = bench::AllocationCount();
  for (auto _ : state)
    onLevel.Raise(1);
  bench::ReportAllocations(state, before);
}
BENCHMARK(BM_EventRaise)->Arg(1)->Arg(16)->Arg(256);

struct Ticker : engine::Component {
  long long ticks = 0;
  // Alternates the two kinds of wait so that both are measured. The loop never ends: each ticker
  // keeps one routine for the whole run, and the timed steps resume routines without starting new
  // ones.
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
  // Counts one item per ticker per step, which makes the items rate comparable between 1, 100 and
  // 1000 tickers.
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RoutineResume)->Arg(1)->Arg(100)->Arg(1000);

// Lookups by type in a scene of `range(0)` objects: 200 roots, each a tree of three levels; one
// object in a hundred carries a Target (half of them a DerivedTarget), every object a Filler, and
// one Manager sits on the last root. A tenth of the targets is under an inactive parent.
struct Filler : engine::Component {};
struct Target : engine::Component {};
// Lets the lookups for Target prove that they also match a derived type, not just the exact one.
struct DerivedTarget : Target {};
struct Manager : engine::Component {};

struct LookupScene {
  engine::World world;
  std::vector<engine::SceneObject*> objects;  // in the walk order
  std::vector<Target*> activeTargets;         // likewise
  Manager* manager = nullptr;

  // With count = 20000, perRoot is 100: a root, 10 branches (i = 1, 11, ... 91) and 89 leaves. The
  // division rounds down, so a count that is not a multiple of 200 gives fewer objects than asked
  // for.
  explicit LookupScene(int count) {
    constexpr int kRoots = 200;
    const int perRoot = count / kRoots;
    for (int r = 0; r < kRoots; ++r) {
      engine::SceneObject& root = world.CreateObject("root");
      engine::Transform* branch = nullptr;
      for (int i = 1; i < perRoot; ++i) {
        // Holds for i = 1, so a branch exists before the first leaf needs a parent; each branch
        // then takes the leaves up to the next one.
        if (i % 10 == 1) {
          branch = &world.CreateObject("branch", &root.transform()).transform();
        } else {
          world.CreateObject("leaf", branch);
        }
      }
      // Switches off roots 9, 19, ... 199, which is 20 of the 200. It has to come before the
      // targets are handed out below, as activeTargets records whether each object is active at
      // that moment.
      if (r % 10 == 9) root.SetActive(false);
    }
    // The callback returns true to keep the walk going. Objects under inactive roots are wanted
    // too, since the index into this list decides who gets a Target.
    world.ForEachObject([&](engine::SceneObject& o) { return objects.push_back(&o), true; }, true);
    for (std::size_t i = 0; i < objects.size(); ++i) {
      engine::SceneObject& o = *objects[i];
      o.AddComponent<Filler>();
      // For 20000 objects this picks i = 50, 150, ... 19950, so 200 targets; those at 50, 250, ...
      // are the 100 derived ones.
      if (i % 100 == 50) {
        Target* t = i % 200 == 50 ? o.AddComponent<DerivedTarget>() : o.AddComponent<Target>();
        if (o.activeInHierarchy()) activeTargets.push_back(t);
      }
    }
    // Made after the walk, so it is not in objects and the expected count of objects.size() / 100
    // targets stays exact.
    manager = world.CreateObject("manager").AddComponent<Manager>();
    world.Step(1.0f / 60.0f);
  }
};

void BM_FindObjectsByType(benchmark::State& state) {
  LookupScene scene(static_cast<int>(state.range(0)));
  std::vector<Target*> found;
  // Room for the full answer up front, so growth of the result vector is not charged to the
  // lookup.
  found.reserve(scene.activeTargets.size());
  scene.world.FindObjectsByType(found);
  // Compares contents and order, so a lookup that returns the right set in another order fails as
  // well.
  if (found != scene.activeTargets) {
    state.SkipWithError("the lookup did not return the active targets in the walk order");
    return;
  }
  const long long before = bench::AllocationCount();
  for (auto _ : state) {
    // clear() keeps the capacity, so every pass refills the same buffer.
    found.clear();
    scene.world.FindObjectsByType(found);
    benchmark::DoNotOptimize(found.data());
  }
  bench::ReportAllocations(state, before);
  state.counters["found"] = static_cast<double>(found.size());
}
BENCHMARK(BM_FindObjectsByType)->Arg(20000);

// The floor: the same components copied out of a plain vector, with the same active test.
void BM_FindObjectsByTypeBaseline(benchmark::State& state) {
  LookupScene scene(static_cast<int>(state.range(0)));
  std::vector<Target*> all;
  // Gathers inactive targets too, once and outside the timing; the loop below then has to reject
  // them itself on each pass.
  scene.world.FindObjectsByType(all, true);
  std::vector<Target*> found;
  found.reserve(all.size());
  const long long before = bench::AllocationCount();
  for (auto _ : state) {
    found.clear();
    for (Target* t : all) {
      if (t->sceneObject().activeInHierarchy()) found.push_back(t);
    }
    benchmark::DoNotOptimize(found.data());
  }
  bench::ReportAllocations(state, before);
  // Checked after the timing, on what the last pass left in found.
  if (found != scene.activeTargets) state.SkipWithError("the baseline lost targets");
}
BENCHMARK(BM_FindObjectsByTypeBaseline)->Arg(20000);

// A scene-unique manager's lookup: the first (only) Manager, made last.
void BM_FindFirstObjectByType(benchmark::State& state) {
  LookupScene scene(static_cast<int>(state.range(0)));
  if (scene.world.FindFirstObjectByType<Manager>() != scene.manager) {
    state.SkipWithError("the manager was not found");
    return;
  }
  const long long before = bench::AllocationCount();
  for (auto _ : state)
    benchmark::DoNotOptimize(scene.world.FindFirstObjectByType<Manager>());
  bench::ReportAllocations(state, before);
}
BENCHMARK(BM_FindFirstObjectByType)->Arg(20000);

void BM_FindFirstObjectByTypeBaseline(benchmark::State& state) {
  LookupScene scene(static_cast<int>(state.range(0)));
  const std::vector<Manager*> managers{scene.manager};
  const long long before = bench::AllocationCount();
  for (auto _ : state) {
    Manager* first = nullptr;
    for (Manager* m : managers) {
      if (m->sceneObject().activeInHierarchy()) {
        first = m;
        break;
      }
    }
    benchmark::DoNotOptimize(first);
  }
  bench::ReportAllocations(state, before);
}
BENCHMARK(BM_FindFirstObjectByTypeBaseline)->Arg(20000);

// GetComponent of a base type on every object (one in a hundred has one).
void BM_GetComponent(benchmark::State& state) {
  LookupScene scene(static_cast<int>(state.range(0)));
  // One sweep asks every object, and 99 in 100 answer null, so the figure is mostly the cost of a
  // miss. Returning the hits serves both the check below and DoNotOptimize.
  const auto sweep = [&] {
    std::size_t hits = 0;
    for (const engine::SceneObject* o : scene.objects)
      hits += o->GetComponent<Target>() != nullptr;
    return hits;
  };
  if (sweep() != scene.objects.size() / 100) {
    state.SkipWithError("GetComponent missed targets");
    return;
  }
  const long long before = bench::AllocationCount();
  for (auto _ : state)
    benchmark::DoNotOptimize(sweep());
  bench::ReportAllocations(state, before);
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(scene.objects.size()));
}
BENCHMARK(BM_GetComponent)->Arg(20000);

// The floor: each object's components in a plain array tagged by kind, searched the same way.
void BM_GetComponentBaseline(benchmark::State& state) {
  LookupScene scene(static_cast<int>(state.range(0)));
  enum Kind { kFiller, kTarget, kDerivedTarget };
  struct Entry {
    Kind kind;
    engine::Component* component;
  };
  std::vector<std::vector<Entry>> byObject;
  for (const engine::SceneObject* o : scene.objects) {
    auto& entries = byObject.emplace_back();
    for (const auto& c : o->components()) {
      // DerivedTarget is tested first because it would also pass the cast to Target and be tagged
      // kTarget. The casts run only here, before the timing.
      const Kind kind = dynamic_cast<DerivedTarget*>(c.get()) != nullptr ? kDerivedTarget
                        : dynamic_cast<Target*>(c.get()) != nullptr      ? kTarget
                                                                         : kFiller;
      entries.push_back({kind, c.get()});
    }
  }
  const auto sweep = [&] {
    std::size_t hits = 0;
    for (const auto& entries : byObject) {
      for (const Entry& e : entries) {
        if (e.kind == kTarget || e.kind == kDerivedTarget) {
          // The tag already proves the type, so a static_cast is enough, for a DerivedTarget too.
          // The break stops at the first match, which keeps it to one hit per object.
          hits += static_cast<Target*>(e.component) != nullptr;
          break;
        }
      }
    }
    return hits;
  };
  if (sweep() != scene.objects.size() / 100) {
    state.SkipWithError("the baseline missed targets");
    return;
  }
  const long long before = bench::AllocationCount();
  for (auto _ : state)
    benchmark::DoNotOptimize(sweep());
  bench::ReportAllocations(state, before);
  state.SetItemsProcessed(state.iterations() * static_cast<long long>(byObject.size()));
}
BENCHMARK(BM_GetComponentBaseline)->Arg(20000);

}  // namespace

// Defines main, so a binary may contain this line only once.
BENCHMARK_MAIN();
