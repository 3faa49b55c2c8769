// Cost of a physics step with many moving triggers: nails (kinematic box triggers moved by their
// transforms every step) flying through a field of static sphere triggers (balloons) and past
// each other, with a hook component on every balloon. Next to it, the same workload as a plain
// uniform-grid bounding-box test over plain arrays, the floor we compare against.
//
// Counters: us/step of both, ratio (engine / baseline), touching pairs, enters per step, and
// allocs/iter (target: 0 in steady state).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include <glm/glm.hpp>

#include "bench/AllocationCounter.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/World.h"

namespace {

constexpr float kStep = 0.02f;
constexpr glm::vec3 kNailHalf{0.1f, 0.1f, 0.3f};
constexpr float kBalloonRadius = 0.5f;
constexpr int kWarmSteps = 100;
constexpr int kBaselineSteps = 200;

// Where everything starts and how fast each nail flies; both sides replay the same numbers.
struct Workload {
  explicit Workload(int nails) {
    // About 4 m² of field per nail keeps the density (and pairs per nail) the same at every size.
    side = 2.0f * std::sqrt(static_cast<float>(nails));
    std::mt19937 random(7);
    std::uniform_real_distribution<float> across(0.0f, side);
    std::uniform_real_distribution<float> speed(8.0f, 12.0f);
    for (int i = 0; i < nails; ++i) {
      nailStart.push_back({across(random), 0.0f, across(random)});
      nailSpeed.push_back(speed(random));
    }
    for (int i = 0; i < nails / 4; ++i)
      balloons.push_back({across(random), 0.0f, across(random)});
  }
  // Nails fly along +z and wrap around at the far end of the field.
  glm::vec3 NailAt(int nail, int step) const {
    glm::vec3 p = nailStart[nail];
    p.z = std::fmod(p.z + nailSpeed[nail] * kStep * static_cast<float>(step), side);
    return p;
  }

  float side = 0.0f;
  std::vector<glm::vec3> nailStart;
  std::vector<float> nailSpeed;
  std::vector<glm::vec3> balloons;
};

// The baseline: bounding boxes in a uniform grid, counting sort into cells, pairs tested within a
// cell and reported by the one cell that holds the larger of their min corners (no duplicates),
// then sorted and compared with the previous step for enters and exits.
class GridBaseline {
 public:
  explicit GridBaseline(const Workload& w) : _w(w) {
    _cells = static_cast<int>(std::ceil(w.side / kCell)) + 1;
    const std::size_t count = w.nailStart.size() + w.balloons.size();
    _min.resize(count);
    _max.resize(count);
    _cellStart.resize(static_cast<std::size_t>(_cells * _cells) + 1);
    _entries.resize(count * 4);
    for (std::size_t b = 0; b < w.balloons.size(); ++b) {
      const std::size_t i = w.nailStart.size() + b;
      _min[i] = w.balloons[b] - glm::vec3(kBalloonRadius);
      _max[i] = w.balloons[b] + glm::vec3(kBalloonRadius);
    }
    _pairs.reserve(count * 4);
    _previous.reserve(count * 4);
  }

  void Step(int step) {
    const int nails = static_cast<int>(_w.nailStart.size());
    for (int n = 0; n < nails; ++n) {
      const glm::vec3 p = _w.NailAt(n, step);
      _min[n] = p - kNailHalf;
      _max[n] = p + kNailHalf;
    }
    // Counting sort of (cell, object) over every cell each box covers.
    std::fill(_cellStart.begin(), _cellStart.end(), 0);
    ForEachCell([&](int cell, std::uint32_t) { ++_cellStart[cell + 1]; });
    for (std::size_t c = 1; c < _cellStart.size(); ++c)
      _cellStart[c] += _cellStart[c - 1];
    _fill.assign(_cellStart.begin(), _cellStart.end() - 1);
    ForEachCell([&](int cell, std::uint32_t object) { _entries[_fill[cell]++] = object; });

    _pairs.clear();
    for (int cell = 0; cell + 1 < static_cast<int>(_cellStart.size()); ++cell) {
      for (int i = _cellStart[cell]; i < _cellStart[cell + 1]; ++i) {
        for (int j = i + 1; j < _cellStart[cell + 1]; ++j) {
          std::uint32_t a = _entries[i];
          std::uint32_t b = _entries[j];
          if (a >= static_cast<std::uint32_t>(nails) && b >= static_cast<std::uint32_t>(nails)) {
            continue;  // balloon-balloon: static pairs are never examined
          }
          if (!Overlap(a, b) || CellOf(glm::max(_min[a], _min[b])) != cell) continue;
          if (a > b) std::swap(a, b);
          _pairs.push_back((std::uint64_t(a) << 32) | b);
        }
      }
    }
    std::sort(_pairs.begin(), _pairs.end());
    std::size_t i = 0;
    std::size_t j = 0;
    while (i < _previous.size() || j < _pairs.size()) {
      if (j == _pairs.size() || (i < _previous.size() && _previous[i] < _pairs[j])) {
        ++exits;
        ++i;
      } else if (i == _previous.size() || _pairs[j] < _previous[i]) {
        ++enters;
        ++j;
      } else {
        ++i;
        ++j;
      }
    }
    std::swap(_previous, _pairs);
  }

  std::size_t touching() const { return _previous.size(); }
  long long enters = 0;
  long long exits = 0;

 private:
  static constexpr float kCell = 1.0f;  // at least the largest box

  int Clamp(float v) const {
    return std::clamp(static_cast<int>(std::floor(v / kCell)), 0, _cells - 1);
  }
  int CellOf(const glm::vec3& p) const { return Clamp(p.x) + Clamp(p.z) * _cells; }
  bool Overlap(std::uint32_t a, std::uint32_t b) const {
    return glm::all(glm::lessThanEqual(_min[a], _max[b])) &&
           glm::all(glm::lessThanEqual(_min[b], _max[a]));
  }
  template <class F>
  void ForEachCell(F&& f) const {
    for (std::uint32_t o = 0; o < _min.size(); ++o) {
      for (int z = Clamp(_min[o].z); z <= Clamp(_max[o].z); ++z) {
        for (int x = Clamp(_min[o].x); x <= Clamp(_max[o].x); ++x)
          f(x + z * _cells, o);
      }
    }
  }

  const Workload& _w;
  int _cells = 0;
  std::vector<glm::vec3> _min;
  std::vector<glm::vec3> _max;
  std::vector<int> _cellStart;
  std::vector<int> _fill;
  std::vector<std::uint32_t> _entries;
  std::vector<std::uint64_t> _pairs;
  std::vector<std::uint64_t> _previous;
};

struct HitCounter : engine::Component {
  long long* enters = nullptr;
  void OnTriggerEnter(engine::Collider&) override { ++*enters; }
  void OnTriggerExit(engine::Collider&) override {}
};

// Per-step time of the baseline, measured outside the benchmark's own loop.
double BaselineMicrosPerStep(const Workload& w, long long& enters, std::size_t& touching) {
  GridBaseline grid(w);
  for (int s = 0; s < kWarmSteps; ++s)
    grid.Step(s);
  const long long entersBefore = grid.enters;
  const auto start = std::chrono::steady_clock::now();
  for (int s = kWarmSteps; s < kWarmSteps + kBaselineSteps; ++s)
    grid.Step(s);
  const auto end = std::chrono::steady_clock::now();
  enters = grid.enters - entersBefore;
  touching = grid.touching();
  return std::chrono::duration<double, std::micro>(end - start).count() / kBaselineSteps;
}

void BM_PhysicsTriggerStep(benchmark::State& state) {
  const int nails = static_cast<int>(state.range(0));
  const Workload w(nails);
  engine::World world;
  engine::PhysicsWorld& physics = world.Service<engine::PhysicsWorld>();
  long long enters = 0;
  std::vector<engine::Transform*> nailTransforms;
  for (int n = 0; n < nails; ++n) {
    engine::SceneObject& o = world.CreateObject("nail");
    o.transform().SetPosition(w.NailAt(n, 0));
    o.AddComponentWith<engine::Rigidbody>([](engine::Rigidbody& b) { b.isKinematic = true; });
    o.AddComponentWith<engine::BoxCollider>([](engine::BoxCollider& c) {
      c.size = kNailHalf * 2.0f;
      c.isTrigger = true;
    });
    nailTransforms.push_back(&o.transform());
  }
  for (const glm::vec3& at : w.balloons) {
    engine::SceneObject& o = world.CreateObject("balloon");
    o.transform().SetPosition(at);
    o.AddComponentWith<engine::SphereCollider>([](engine::SphereCollider& c) {
      c.radius = kBalloonRadius;
      c.isTrigger = true;
    });
    o.AddComponent<HitCounter>()->enters = &enters;
  }
  int step = 0;
  auto oneStep = [&] {
    ++step;
    for (int n = 0; n < nails; ++n)
      nailTransforms[n]->SetPosition(w.NailAt(n, step));
    physics.Simulate(kStep);
  };
  for (int s = 0; s < kWarmSteps; ++s)
    oneStep();

  enters = 0;
  const long long allocationsBefore = bench::AllocationCount();
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state)
    oneStep();
  const auto end = std::chrono::steady_clock::now();
  bench::ReportAllocations(state, allocationsBefore);

  const double engineMicros =
      std::chrono::duration<double, std::micro>(end - start).count() / state.iterations();
  long long baselineEnters = 0;
  std::size_t baselineTouching = 0;
  const double baselineMicros = BaselineMicrosPerStep(w, baselineEnters, baselineTouching);
  state.counters["engine_us"] = engineMicros;
  state.counters["baseline_us"] = baselineMicros;
  state.counters["ratio"] = engineMicros / baselineMicros;
  state.counters["pairs"] = physics.contactCount();
  state.counters["baseline_pairs"] = static_cast<double>(baselineTouching);
  // The engine counts balloon hooks (nail-balloon enters); the baseline counts every enter.
  state.counters["balloon_enters/step"] = static_cast<double>(enters) / state.iterations();
  state.counters["baseline_enters/step"] = static_cast<double>(baselineEnters) / kBaselineSteps;
  state.SetItemsProcessed(state.iterations() * nails);
}
BENCHMARK(BM_PhysicsTriggerStep)->Arg(200)->Arg(2000)->Arg(20000)->Unit(benchmark::kMicrosecond);

}  // namespace
