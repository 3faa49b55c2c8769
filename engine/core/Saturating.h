#pragma once
// Whole-number sums and products that stop at the ends of int instead of overflowing: designer
// amounts, stored level numbers and command-line counts can each be any int.
#include <algorithm>
#include <cstdint>
#include <limits>

namespace engine {

/// a + b, held to the range of int.
constexpr int SaturatingAdd(int a, int b) {
  return static_cast<int>(std::clamp<std::int64_t>(
      std::int64_t{a} + b, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

/// a × b, held to the range of int.
constexpr int SaturatingMultiply(int a, int b) {
  return static_cast<int>(std::clamp<std::int64_t>(
      std::int64_t{a} * b, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

}  // namespace engine
