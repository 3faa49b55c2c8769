#include "engine/core/Random.h"

#include <chrono>
#include <exception>
#include <random>

namespace engine {

void Random::InitState(std::uint32_t seed) {
  // splitmix32 spreads a small seed over the whole state; the state is never all zero.
  std::uint32_t z = seed;
  for (std::uint32_t& word : _s) {
    z += 0x9E3779B9u;
    std::uint32_t x = z;
    x = (x ^ (x >> 16)) * 0x85EBCA6Bu;
    x = (x ^ (x >> 13)) * 0xC2B2AE35u;
    word = x ^ (x >> 16);
  }
  if ((_s[0] | _s[1] | _s[2] | _s[3]) == 0) _s[0] = 1;
}

std::uint32_t Random::NextUInt() {
  std::uint32_t t = _s[3];
  const std::uint32_t s = _s[0];
  _s[3] = _s[2];
  _s[2] = _s[1];
  _s[1] = s;
  t ^= t << 11;
  t ^= t >> 8;
  _s[0] = t ^ s ^ (s >> 19);
  return _s[0];
}

std::uint32_t Random::EntropySeed() {
  const auto ticks = static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  std::uint32_t seed = static_cast<std::uint32_t>(ticks ^ (ticks >> 32));
  try {
    std::random_device device;
    seed ^= device();
  } catch (const std::exception&) {
    // No entropy source here: the clock alone still differs between runs.
  }
  return seed;
}

float Random::value() {
  // 24 bits fill a float's mantissa exactly; dividing by 2^24 - 1 makes 1 reachable.
  return static_cast<float>(NextUInt() >> 8) / 16777215.0f;
}

float Random::Range(float min, float max) {
  return min + (max - min) * value();
}

int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  const std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) -
                                                        static_cast<std::int64_t>(min));
  return static_cast<int>(static_cast<std::int64_t>(min) +
                          static_cast<std::int64_t>(NextUInt() % span));
}

}  // namespace engine
