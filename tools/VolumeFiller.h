#pragma once
// VolumeFiller: hands out random, non-overlapping places for boxes inside a larger box.
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Bounds.h"
#include "engine/core/Random.h"

namespace Tools {

class VolumeFiller {
 public:
  /// Fills `encapsulator` (world space), trying `trialCount` random places per request, drawn
  /// from `random` (which must outlive the filler).
  VolumeFiller(const engine::Bounds& encapsulator, int trialCount, engine::Random& random);

  /// A free place for a box of `targetBounds`' size: true with `position` at its centre, and the
  /// place taken. After `_trialCount` failures: "Couldnt generate position in scope of trials",
  /// false, position (0, 0, 0), nothing taken.
  bool FindPositionToBounds(const engine::Bounds& targetBounds, glm::vec3& position);

  /// Both corners of `encapsulated` lie in `encapsulator` (surface included).
  static bool BoundsIsEncapsulated(const engine::Bounds& encapsulator,
                                   const engine::Bounds& encapsulated);

  const std::vector<engine::Bounds>& filledBounds() const { return _filledBounds; }

 private:
  engine::Bounds _encapsualtor;
  std::vector<engine::Bounds> _filledBounds;
  int _trialCount;
  engine::Random* _random;
};

}  // namespace Tools
