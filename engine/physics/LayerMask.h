#pragma once
// Layer masks: bit n (1 << n) stands for layer n (0..31), as SceneObject::layer() numbers them.
#include <cstdint>
#include <initializer_list>

namespace engine {

class LayerMask {
 public:
  static constexpr int kLayerCount = 32;
  static constexpr std::uint32_t kNothing = 0u;
  static constexpr std::uint32_t kEverything = 0xFFFFFFFFu;

  /// The mask holding the given layer numbers; a number outside 0..31 is left out with an error
  /// line.
  static std::uint32_t GetMask(std::initializer_list<int> layers);
  /// GetMask(6, 11) == (1 << 6) | (1 << 11).
  template <class... Layers>
  static std::uint32_t GetMask(Layers... layers) {
    return GetMask({static_cast<int>(layers)...});
  }
  /// True when `mask` holds `layer`; false for a layer outside 0..31.
  static constexpr bool Contains(std::uint32_t mask, int layer) {
    return layer >= 0 && layer < kLayerCount && (mask & (1u << layer)) != 0;
  }
};

}  // namespace engine
