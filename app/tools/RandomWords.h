#pragma once
// A source of random 32-bit words for the ids the tools make.
#include <cstdint>
#include <functional>
#include <memory>
#include <random>

namespace app::tools {

inline std::function<std::uint32_t()> RandomWords() {
  auto engine = std::make_shared<std::mt19937>(std::random_device{}());
  return [engine] { return static_cast<std::uint32_t>((*engine)()); };
}

}  // namespace app::tools
