#pragma once
// A seedable random source (xorshift128). The same seed gives the same sequence on every machine:
// no standard-library distribution is involved.
#include <cstdint>

namespace engine {

class Random {
 public:
  explicit Random(std::uint32_t seed = 0x2545F491u) { InitState(seed); }

  /// Restarts the sequence from `seed`.
  void InitState(std::uint32_t seed);

  /// Uniform in [0, 1], both ends included.
  float value();
  /// Uniform in [min, max], both ends included (the ends may come in either order).
  float Range(float min, float max);
  /// Uniform in [min, max) ; answers `min` when max <= min.
  int Range(int min, int maxExclusive);
  std::uint32_t NextUInt();

  /// A seed that differs from run to run: the system's entropy source, mixed with the clock
  /// (alone where the system has no entropy source). For play; tests and replays seed explicitly.
  static std::uint32_t EntropySeed();

 private:
  std::uint32_t _s[4] = {};
};

}  // namespace engine
