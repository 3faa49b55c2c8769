#pragma once
// The floor the frame benchmarks compare the game against: the same work as a frame of shooting,
// done by hand over plain arrays with no engine.
//
// - The shooter's loop: a volley of nails spawns on the open fingers and grows there (a scale
//   tween), waits, and is fired; every wait shortens with the fire-rate level.
// - A fired nail turns (a rotation tween), grows again after a delay (a delayed scale tween),
//   flies along +z and is dropped once its range time is used up.
// - Each nail is a box of the nail's real size (its collider's size times its scale, rotated),
//   tested against the level's colliders (boxes and spheres) through a uniform grid; the pairs
//   touching are kept per nail, so a pair that starts touching enters and one that stops exits.
// - On entering, a target that takes nails (a balloon, a pusher gate, a head) loses health by the
//   nail's damage, refreshes its look (size, colour, health text) and keeps the nail, which is
//   dropped; at zero health it pops and the coin it holds shows. Every other target (gates,
//   coins, obstacles) ignores the nail, on entering and on exiting.
// - Every shown coin spins about its axis each frame, and its box follows; a coin still hidden in
//   its balloon waits.
#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace bench {

inline constexpr float kBaselineFrame = 1.0f / 60.0f;

/// A collider of the level, in world space.
struct BaselineTarget {
  glm::vec3 center{0.0f};
  glm::vec3 half{0.5f};  // a box's half sizes
  float radius = 0.0f;   // > 0: a sphere of this radius
  /// Takes the nails that touch it and loses health (balloons, pusher gates, heads).
  bool takesNails = false;
  /// Health lost per hit and damage level (a balloon 1, a pusher gate its damage per level).
  int damagePerLevel = 1;
  int health = 0;  // a target that takes nails with no health never pops (a head)
  bool hasHealth = false;
  /// A balloon grows with its health: size = startingScale + scalePerHealth × health.
  float startingScale = 1.0f;
  float scalePerHealth = 0.0f;
  int colours = 1;
  /// The coin it drops when it pops (an index into the coins), or -1.
  int drop = -1;
  bool shown = true;  // a hidden coin (still in its balloon) touches nothing
};

/// A spinning coin; `target` is its collider among the targets.
struct BaselineCoin {
  glm::vec3 position{0.0f};
  glm::vec3 axis{0.0f, 1.0f, 0.0f};
  float degreesPerSecond = 180.0f;
  glm::vec3 boxHalf{0.5f};  // its collider's half sizes at full scale
  int target = -1;
};

/// The nail as its template has it.
struct BaselineNailSpec {
  glm::vec3 boxSize{1.0f, 1.0f, 2.0f};
  glm::vec3 boxCenter{0.0f};
  float speed = 20.0f;
  float startingRange = 0.5f;  // seconds of flight at range level 1
  float rangePerLevel = 0.4f;
  float scaleAfterShooting = 2.0f;
  float turnSeconds = 0.2f;
  float growDelay = 0.2f;
  float growSeconds = 0.5f;
  glm::quat firedRotation{1.0f, 0.0f, 0.0f, 0.0f};
};

/// A finger's muzzle: where its nails spawn, from the hand, and its world scale and rotation.
struct BaselineFinger {
  glm::vec3 offset{0.0f};
  glm::vec3 worldScale{1.0f};
  glm::quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
};

/// The shooter as its template has it.
struct BaselineShooterSpec {
  float startDelay = 0.2f;
  float growSeconds = 0.2f;
  float waitSeconds = 0.3f;
  float fireRateMultiplier = 0.9f;
  float fingerScale = 0.3f;
};

/// What the player has from a moment of the run on: the hand's place and the shooter's levels.
/// Between two samples the hand moves in a straight line.
struct BaselineSample {
  float seconds = 0.0f;
  glm::vec3 hand{0.0f};
  int fingers = 1;
  int fireRateLevel = 1;
  int rangeLevel = 1;
  int damageLevel = 1;
};

struct BaselineSetup {
  std::vector<BaselineTarget> targets;
  std::vector<BaselineCoin> coins;
  std::vector<BaselineFinger> fingers;
  BaselineNailSpec nail;
  BaselineShooterSpec shooter;
  std::vector<BaselineSample> timeline{BaselineSample{}};
};

class NailBaseline {
 public:
  explicit NailBaseline(BaselineSetup setup)
      : _targets(std::move(setup.targets)),
        _coins(std::move(setup.coins)),
        _fingers(std::move(setup.fingers)),
        _nailSpec(setup.nail),
        _shooter(setup.shooter),
        _timeline(std::move(setup.timeline)) {
    if (_timeline.empty()) _timeline.push_back({});
    _coinRotation.assign(_coins.size(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    _text.resize(_targets.size());
    BuildGrid();
    _wait = _shooter.startDelay;
  }

  void Step() {
    const float dt = kBaselineFrame;
    _seconds += dt;
    const BaselineSample now = Sample();
    Shoot(now, dt);
    MoveNails(now, dt);
    SpinCoins(dt);
    Contacts();
  }

  std::size_t nails() const { return _n.pos.size(); }
  std::size_t flying() const {
    return static_cast<std::size_t>(std::count(_n.attached.begin(), _n.attached.end(), 0));
  }
  long long hits() const { return _hits; }
  long long enters() const { return _enters; }
  long long exits() const { return _exits; }
  long long pops() const { return _pops; }

 private:
  static constexpr float kCell = 2.0f;
  static constexpr int kMaxContacts = 8;
  using Contacts8 = std::array<std::int32_t, kMaxContacts>;

  // Nails, one entry per field.
  struct Nails {
    std::vector<glm::vec3> pos;
    std::vector<glm::quat> rot, turnFrom;
    std::vector<glm::vec3> scale, growFrom;
    std::vector<std::uint8_t> attached;
    std::vector<std::int32_t> finger;
    std::vector<float> spawnT, spawnSeconds;  // the grow on the finger
    std::vector<float> turnT, delay, growT;   // after the shot
    std::vector<float> alive, range;
    std::vector<std::int32_t> damage;
    std::vector<Contacts8> touching;
    std::vector<std::uint8_t> touchingCount;
    std::vector<std::uint8_t> gone;
  } _n;

  static float OutQuad(float t) { return 1.0f - (1.0f - t) * (1.0f - t); }

  BaselineSample Sample() {
    while (_cursor + 1 < _timeline.size() && _timeline[_cursor + 1].seconds <= _seconds)
      ++_cursor;
    BaselineSample s = _timeline[_cursor];
    if (_cursor + 1 < _timeline.size()) {
      const BaselineSample& next = _timeline[_cursor + 1];
      const float span = next.seconds - s.seconds;
      if (span > 0.0f) s.hand += (next.hand - s.hand) * ((_seconds - s.seconds) / span);
    }
    return s;
  }

  // The shooter's loop as the game's routine runs it: each wait takes at least a frame.
  void Shoot(const BaselineSample& now, float dt) {
    _wait -= dt;
    if (_wait > 0.0f) return;
    const float m =
        std::pow(_shooter.fireRateMultiplier, static_cast<float>(now.fireRateLevel - 1));
    switch (_phase) {
      case Phase::Start:
      case Phase::Between:
        if (_phase == Phase::Between) Fire();
        Spawn(now, m);
        _phase = Phase::Grow;
        _wait = _shooter.growSeconds * m;
        break;
      case Phase::Grow:
        _phase = Phase::Between;
        _wait = _shooter.waitSeconds * m;
        break;
    }
  }

  void Spawn(const BaselineSample& now, float m) {
    _volley.clear();
    const int fingers = std::min<int>(now.fingers, static_cast<int>(_fingers.size()));
    for (int f = 0; f < fingers; ++f) {
      _volley.push_back(static_cast<std::int32_t>(_n.pos.size()));
      _n.pos.push_back(now.hand + _fingers[static_cast<std::size_t>(f)].offset);
      _n.rot.push_back(_fingers[static_cast<std::size_t>(f)].rotation);
      _n.turnFrom.push_back(_n.rot.back());
      _n.scale.push_back(glm::vec3(0.0f));
      _n.growFrom.push_back(glm::vec3(0.0f));
      _n.attached.push_back(1);
      _n.finger.push_back(f);
      _n.spawnT.push_back(0.0f);
      _n.spawnSeconds.push_back(_shooter.growSeconds * m);
      _n.turnT.push_back(-1.0f);
      _n.delay.push_back(-1.0f);
      _n.growT.push_back(-1.0f);
      _n.alive.push_back(0.0f);
      _n.range.push_back(_nailSpec.startingRange +
                         _nailSpec.rangePerLevel * static_cast<float>(now.rangeLevel - 1));
      _n.damage.push_back(now.damageLevel);
      _n.touching.push_back({});
      _n.touchingCount.push_back(0);
      _n.gone.push_back(0);
    }
  }

  void Fire() {
    for (std::int32_t i : _volley) {
      const auto n = static_cast<std::size_t>(i);
      if (n >= _n.pos.size() || !_n.attached[n]) continue;
      // Off the finger, its world scale becomes its own.
      _n.scale[n] *= _fingers[static_cast<std::size_t>(_n.finger[n])].worldScale;
      _n.attached[n] = 0;
      _n.turnFrom[n] = _n.rot[n];
      _n.turnT[n] = 0.0f;
      _n.delay[n] = _nailSpec.growDelay;
    }
    _volley.clear();
  }

  void MoveNails(const BaselineSample& now, float dt) {
    const float growTo = _shooter.fingerScale;
    for (std::size_t n = 0; n < _n.pos.size(); ++n) {
      if (_n.attached[n]) {
        _n.pos[n] = now.hand + _fingers[static_cast<std::size_t>(_n.finger[n])].offset;
        if (_n.spawnT[n] < 1.0f) {
          const float span = _n.spawnSeconds[n];
          _n.spawnT[n] = span > 0.0f ? std::min(1.0f, _n.spawnT[n] + dt / span) : 1.0f;
          _n.scale[n] = glm::vec3(growTo * OutQuad(_n.spawnT[n]));
        }
        continue;
      }
      if (_n.turnT[n] >= 0.0f && _n.turnT[n] < 1.0f) {
        _n.turnT[n] = std::min(1.0f, _n.turnT[n] + dt / _nailSpec.turnSeconds);
        _n.rot[n] = glm::slerp(_n.turnFrom[n], _nailSpec.firedRotation, OutQuad(_n.turnT[n]));
      }
      if (_n.delay[n] >= 0.0f) {
        _n.delay[n] -= dt;
        if (_n.delay[n] < 0.0f) {
          _n.growFrom[n] = _n.scale[n];
          _n.growT[n] = 0.0f;
        }
      } else if (_n.growT[n] >= 0.0f && _n.growT[n] < 1.0f) {
        _n.growT[n] = std::min(1.0f, _n.growT[n] + dt / _nailSpec.growSeconds);
        _n.scale[n] =
            glm::mix(_n.growFrom[n], glm::vec3(_nailSpec.scaleAfterShooting), OutQuad(_n.growT[n]));
      }
      _n.alive[n] += dt;
      _n.pos[n].z += _nailSpec.speed * dt;
      if (_n.alive[n] > _n.range[n]) _n.gone[n] = 1;
    }
  }

  void SpinCoins(float dt) {
    for (std::size_t c = 0; c < _coins.size(); ++c) {
      const BaselineCoin& coin = _coins[c];
      // A coin still hidden in its balloon shows nothing of its turn.
      if (coin.target >= 0 && !_targets[static_cast<std::size_t>(coin.target)].shown) continue;
      const glm::quat turn = glm::angleAxis(glm::radians(coin.degreesPerSecond * dt), coin.axis);
      _coinRotation[c] = glm::normalize(turn * _coinRotation[c]);
      if (coin.target < 0) continue;
      BaselineTarget& box = _targets[static_cast<std::size_t>(coin.target)];
      const glm::mat3 r = glm::mat3_cast(_coinRotation[c]);
      glm::vec3 half(0.0f);
      for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
          half[i] += std::abs(r[j][i]) * coin.boxHalf[j];
      box.half = half;
    }
  }

  // A nail's box, as an axis-aligned box around its turned shape.
  void NailBox(std::size_t n, glm::vec3& center, glm::vec3& half) const {
    const glm::vec3 local = 0.5f * _nailSpec.boxSize * _n.scale[n];
    const glm::mat3 r = glm::mat3_cast(_n.rot[n]);
    center = _n.pos[n] + r * (_nailSpec.boxCenter * _n.scale[n]);
    half = glm::vec3(0.0f);
    for (int i = 0; i < 3; ++i)
      for (int j = 0; j < 3; ++j)
        half[i] += std::abs(r[j][i]) * local[j];
  }

  static bool Overlaps(const BaselineTarget& t, const glm::vec3& c, const glm::vec3& h) {
    if (t.radius > 0.0f) {
      const glm::vec3 nearest = glm::clamp(t.center, c - h, c + h);
      const glm::vec3 d = t.center - nearest;
      return glm::dot(d, d) <= t.radius * t.radius;
    }
    const glm::vec3 d = glm::abs(t.center - c);
    return d.x <= t.half.x + h.x && d.y <= t.half.y + h.y && d.z <= t.half.z + h.z;
  }

  void Contacts() {
    for (std::size_t n = 0; n < _n.pos.size(); ++n) {
      if (_n.attached[n] || _n.gone[n]) continue;
      glm::vec3 c, h;
      NailBox(n, c, h);
      Contacts8 now{};
      int count = 0;
      const int x0 = CellX(c.x - h.x), x1 = CellX(c.x + h.x);
      const int z0 = CellZ(c.z - h.z), z1 = CellZ(c.z + h.z);
      for (int z = z0; z <= z1; ++z) {
        for (int x = x0; x <= x1; ++x) {
          const std::size_t cell =
              static_cast<std::size_t>(z) * _cellsX + static_cast<std::size_t>(x);
          for (std::uint32_t k = _cellStart[cell]; k < _cellStart[cell + 1]; ++k) {
            const std::int32_t t = _cellItems[k];
            const BaselineTarget& target = _targets[static_cast<std::size_t>(t)];
            if (!target.shown || !Overlaps(target, c, h)) continue;
            if (count < kMaxContacts &&
                std::find(now.begin(), now.begin() + count, t) == now.begin() + count)
              now[static_cast<std::size_t>(count++)] = t;
          }
        }
      }
      const Contacts8& before = _n.touching[n];
      const int beforeCount = _n.touchingCount[n];
      for (int i = 0; i < count && !_n.gone[n]; ++i)
        if (std::find(before.begin(), before.begin() + beforeCount,
                      now[static_cast<std::size_t>(i)]) == before.begin() + beforeCount)
          Enter(n, static_cast<std::size_t>(now[static_cast<std::size_t>(i)]));
      for (int i = 0; i < beforeCount; ++i)
        if (std::find(now.begin(), now.begin() + count, before[static_cast<std::size_t>(i)]) ==
            now.begin() + count)
          ++_exits;  // nothing that a nail leaves cares
      _n.touching[n] = now;
      _n.touchingCount[n] = static_cast<std::uint8_t>(count);
    }
    Compact();
  }

  void Enter(std::size_t n, std::size_t t) {
    ++_enters;
    BaselineTarget& target = _targets[t];
    if (!target.takesNails) return;  // a gate, a coin, an obstacle: not for nails
    ++_hits;
    _n.gone[n] = 1;
    if (!target.hasHealth) return;
    target.health -= _n.damage[n] * target.damagePerLevel;
    if (target.health <= 0) {
      ++_pops;
      target.shown = false;
      if (target.drop >= 0) {
        const BaselineCoin& coin = _coins[static_cast<std::size_t>(target.drop)];
        if (coin.target >= 0) _targets[static_cast<std::size_t>(coin.target)].shown = true;
      }
      return;
    }
    // The look follows the health: size, colour and the health text.
    _size = target.startingScale + target.scalePerHealth * static_cast<float>(target.health);
    _colour = target.health % std::max(1, target.colours);
    std::array<char, 12>& text = _text[t];
    std::to_chars(text.data(), text.data() + text.size(), target.health);
  }

  void Compact() {
    std::size_t kept = 0;
    std::vector<std::int32_t>& moved = _moved;
    moved.assign(_n.pos.size(), -1);
    for (std::size_t n = 0; n < _n.pos.size(); ++n) {
      if (_n.gone[n]) continue;
      moved[n] = static_cast<std::int32_t>(kept);
      if (kept != n) {
        _n.pos[kept] = _n.pos[n];
        _n.rot[kept] = _n.rot[n];
        _n.turnFrom[kept] = _n.turnFrom[n];
        _n.scale[kept] = _n.scale[n];
        _n.growFrom[kept] = _n.growFrom[n];
        _n.attached[kept] = _n.attached[n];
        _n.finger[kept] = _n.finger[n];
        _n.spawnT[kept] = _n.spawnT[n];
        _n.spawnSeconds[kept] = _n.spawnSeconds[n];
        _n.turnT[kept] = _n.turnT[n];
        _n.delay[kept] = _n.delay[n];
        _n.growT[kept] = _n.growT[n];
        _n.alive[kept] = _n.alive[n];
        _n.range[kept] = _n.range[n];
        _n.damage[kept] = _n.damage[n];
        _n.touching[kept] = _n.touching[n];
        _n.touchingCount[kept] = _n.touchingCount[n];
        _n.gone[kept] = 0;
      }
      ++kept;
    }
    if (kept == _n.pos.size()) return;
    for (std::int32_t& i : _volley)
      i = moved[static_cast<std::size_t>(i)];
    Resize(kept);
  }

  void Resize(std::size_t size) {
    _n.pos.resize(size);
    _n.rot.resize(size);
    _n.turnFrom.resize(size);
    _n.scale.resize(size);
    _n.growFrom.resize(size);
    _n.attached.resize(size);
    _n.finger.resize(size);
    _n.spawnT.resize(size);
    _n.spawnSeconds.resize(size);
    _n.turnT.resize(size);
    _n.delay.resize(size);
    _n.growT.resize(size);
    _n.alive.resize(size);
    _n.range.resize(size);
    _n.damage.resize(size);
    _n.touching.resize(size);
    _n.touchingCount.resize(size);
    _n.gone.resize(size);
  }

  // The grid: 2-unit cells over x and z around the targets; each target listed in every cell its
  // box (a coin's: the box of every turn) reaches.
  int CellX(float x) const {
    return std::clamp(static_cast<int>(std::floor((x - _minX) / kCell)), 0,
                      static_cast<int>(_cellsX) - 1);
  }
  int CellZ(float z) const {
    return std::clamp(static_cast<int>(std::floor((z - _minZ) / kCell)), 0,
                      static_cast<int>(_cellsZ) - 1);
  }
  glm::vec2 Reach(std::size_t t) const {
    const BaselineTarget& target = _targets[t];
    if (target.radius > 0.0f) return glm::vec2(target.radius);
    for (const BaselineCoin& coin : _coins)
      if (coin.target == static_cast<int>(t)) return glm::vec2(glm::length(coin.boxHalf));
    return {target.half.x, target.half.z};
  }
  void BuildGrid() {
    std::vector<glm::vec2> reach(_targets.size());
    glm::vec2 lo(0.0f), hi(0.0f);
    for (std::size_t t = 0; t < _targets.size(); ++t) {
      reach[t] = Reach(t);
      const glm::vec2 at{_targets[t].center.x, _targets[t].center.z};
      lo = t == 0 ? at - reach[t] : glm::min(lo, at - reach[t]);
      hi = t == 0 ? at + reach[t] : glm::max(hi, at + reach[t]);
    }
    _minX = lo.x;
    _minZ = lo.y;
    _cellsX = static_cast<std::size_t>(std::max(1.0f, std::ceil((hi.x - lo.x) / kCell) + 1.0f));
    _cellsZ = static_cast<std::size_t>(std::max(1.0f, std::ceil((hi.y - lo.y) / kCell) + 1.0f));
    std::vector<std::uint32_t> counts(_cellsX * _cellsZ + 1, 0);
    const auto each = [&](std::size_t t, auto&& f) {
      const glm::vec3& c = _targets[t].center;
      for (int z = CellZ(c.z - reach[t].y); z <= CellZ(c.z + reach[t].y); ++z)
        for (int x = CellX(c.x - reach[t].x); x <= CellX(c.x + reach[t].x); ++x)
          f(static_cast<std::size_t>(z) * _cellsX + static_cast<std::size_t>(x));
    };
    for (std::size_t t = 0; t < _targets.size(); ++t)
      each(t, [&](std::size_t cell) { ++counts[cell + 1]; });
    for (std::size_t i = 1; i < counts.size(); ++i)
      counts[i] += counts[i - 1];
    _cellStart = counts;
    _cellItems.resize(counts.back());
    for (std::size_t t = 0; t < _targets.size(); ++t)
      each(t, [&](std::size_t cell) { _cellItems[counts[cell]++] = static_cast<std::int32_t>(t); });
  }

  enum class Phase { Start, Grow, Between };

  std::vector<BaselineTarget> _targets;
  std::vector<BaselineCoin> _coins;
  std::vector<glm::quat> _coinRotation;
  std::vector<BaselineFinger> _fingers;
  BaselineNailSpec _nailSpec;
  BaselineShooterSpec _shooter;
  std::vector<BaselineSample> _timeline;
  std::vector<std::array<char, 12>> _text;
  std::size_t _cursor = 0;
  float _seconds = 0.0f;
  Phase _phase = Phase::Start;
  float _wait = 0.0f;
  std::vector<std::int32_t> _volley;
  std::vector<std::int32_t> _moved;
  float _minX = 0.0f, _minZ = 0.0f;
  std::size_t _cellsX = 1, _cellsZ = 1;
  std::vector<std::uint32_t> _cellStart{0, 0};
  std::vector<std::int32_t> _cellItems;
  long long _hits = 0, _enters = 0, _exits = 0, _pops = 0;
  float _size = 0.0f;
  int _colour = 0;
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
