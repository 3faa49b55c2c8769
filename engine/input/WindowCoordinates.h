#pragma once
// The platform's window coordinates have their origin at the top left with y down; the engine's
// screen space has it at the lower left with y up. Input is converted here, once, as it arrives.
//
// Both are pixel indices: the window's top row (y 0) is screen row height - 1 and its bottom row
// (y height - 1) is screen row 0, so a point on the window stays within [0, size - 1]. Points
// outside the window are converted the same way and left outside.
#include <glm/glm.hpp>

namespace engine {

/// Screen pixels of the window pixel (x, y) (origin top left, y down) of a window `windowHeight`
/// pixels tall.
constexpr glm::vec2 FromWindowCoordinates(float x, float y, int windowHeight) {
  return {x, static_cast<float>(windowHeight - 1) - y};
}

/// Screen pixels of a window position given as fractions of the window size (0..1 from the top
/// left, as touch screens report them): 0 and 1 land on the first and last pixel.
constexpr glm::vec2 FromNormalizedWindowCoordinates(float x, float y, int windowWidth,
                                                    int windowHeight) {
  return {x * static_cast<float>(windowWidth - 1),
          (1.0f - y) * static_cast<float>(windowHeight - 1)};
}

}  // namespace engine
