#pragma once
// One counter for the numbers that must never repeat in a run: asset versions and unique ids
// (a renderer compares them to know what changed since it last looked). Main thread only.
#include <cstdint>

namespace engine::detail {

inline std::uint64_t NextSerial() {
  static std::uint64_t counter = 0;
  return ++counter;
}

}  // namespace engine::detail
