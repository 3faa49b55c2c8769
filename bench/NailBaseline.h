#pragma once
// The floor the benchmarks compare the engine against: the core work of a frame of play done by
// hand over plain arrays, with no engine. Nails are spawned in volleys at the fingers, moved along
// +z and tested against the level's targets through a uniform grid of 2-unit cells over x and z;
// a nail that hits a target or outlives its range is dropped.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <vector>

#include <glm/glm.hpp>

namespace bench {

inline constexpr float kBaselineFrame = 1.0f / 60.0f;

struct BaselineTarget {
  glm::vec2 center{0.0f};  // x, z
  glm::vec2 half{0.5f};    // round: radius in x; box: half sizes in x and z
  bool round = true;
};

struct BaselineShots {
  std::vector<float> fingerX;
  float nailSpeed = 20.0f;
  float nailSeconds = 1.0f;
  int framesPerVolley = 2;
  /// The hand runs on at this speed; nails leave from where it is.
  float handSpeed = 0.0f;
};

class NailBaseline {
 public:
  NailBaseline(const std::vector<BaselineTarget>& targets, BaselineShots shots)
      : _shots(std::move(shots)) {
    for (const BaselineTarget& t : targets)
      Insert(t);
  }

  void Step() {
    _handZ += _shots.handSpeed * kBaselineFrame;
    if (++_frame % _shots.framesPerVolley == 0) {
      for (float x : _shots.fingerX) {
        _nailX.push_back(x);
        _nailZ.push_back(_handZ + 0.5f);
        _nailLife.push_back(_shots.nailSeconds);
      }
    }
    std::size_t kept = 0;
    for (std::size_t n = 0; n < _nailX.size(); ++n) {
      const float z = _nailZ[n] + _shots.nailSpeed * kBaselineFrame;
      const float life = _nailLife[n] - kBaselineFrame;
      if (life <= 0.0f || Hits(_nailX[n], z)) continue;
      _nailX[kept] = _nailX[n];
      _nailZ[kept] = z;
      _nailLife[kept] = life;
      ++kept;
    }
    _nailX.resize(kept);
    _nailZ.resize(kept);
    _nailLife.resize(kept);
  }
  std::size_t nails() const { return _nailX.size(); }
  long long hits() const { return _hits; }

 private:
  static constexpr float kCell = 2.0f;
  static constexpr float kHalfWidth = 10.0f;  // the grid spans x from -10 to 10
  static constexpr int kCellsX = static_cast<int>(2.0f * kHalfWidth / kCell);
  static int CellX(float x) {
    return std::clamp(static_cast<int>((x + kHalfWidth) / kCell), 0, kCellsX - 1);
  }
  static int CellZ(float z) { return std::max(0, static_cast<int>(z / kCell)); }

  void Insert(const BaselineTarget& t) {
    const std::size_t index =
        static_cast<std::size_t>(CellZ(t.center.y)) * kCellsX + CellX(t.center.x);
    if (index >= _cells.size()) _cells.resize(index + 1);
    _cells[index].push_back(t);
  }
  bool Hits(float x, float z) {
    const int cx = CellX(x);
    const int cz = CellZ(z);
    for (int dz = -1; dz <= 1; ++dz) {
      for (int dx = -1; dx <= 1; ++dx) {
        if (cx + dx < 0 || cx + dx >= kCellsX || cz + dz < 0) continue;
        const std::size_t index = static_cast<std::size_t>(cz + dz) * kCellsX + (cx + dx);
        if (index >= _cells.size()) continue;
        for (const BaselineTarget& t : _cells[index]) {
          const glm::vec2 d{x - t.center.x, z - t.center.y};
          const bool inside = t.round ? d.x * d.x + d.y * d.y <= t.half.x * t.half.x
                                      : std::abs(d.x) <= t.half.x && std::abs(d.y) <= t.half.y;
          if (inside) {
            ++_hits;
            return true;
          }
        }
      }
    }
    return false;
  }

  BaselineShots _shots;
  std::vector<std::vector<BaselineTarget>> _cells;
  std::vector<float> _nailX, _nailZ, _nailLife;
  float _handZ = 0.0f;
  long long _frame = 0;
  long long _hits = 0;
};

/// Mean and worst microseconds per frame over `frames` frames after `warmFrames`.
struct BaselineTiming {
  double meanMicros = 0.0;
  double worstMicros = 0.0;
};

inline BaselineTiming TimeBaseline(NailBaseline& baseline, int warmFrames, int frames) {
  for (int i = 0; i < warmFrames; ++i)
    baseline.Step();
  BaselineTiming timing;
  double total = 0.0;
  for (int i = 0; i < frames; ++i) {
    const auto start = std::chrono::steady_clock::now();
    baseline.Step();
    const double micros =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
    total += micros;
    timing.worstMicros = std::max(timing.worstMicros, micros);
  }
  timing.meanMicros = frames > 0 ? total / frames : 0.0;
  return timing;
}

}  // namespace bench
