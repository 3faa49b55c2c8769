/*
 * Sets one bit per valid layer; a repeated layer changes nothing, and an empty list gives
 * kNothing.
 */
#include "engine/physics/LayerMask.h"

#include <string>

#include "engine/core/Log.h"

namespace engine {

std::uint32_t LayerMask::GetMask(std::initializer_list<int> layers) {
  std::uint32_t mask = kNothing;
  for (int layer : layers) {
    if (layer < 0 || layer >= kLayerCount) {
      Log::Error("LayerMask::GetMask: layer " + std::to_string(layer) + " is outside 0..31");
      continue;
    }
    mask |= 1u << layer;
  }
  return mask;
}

}  // namespace engine
