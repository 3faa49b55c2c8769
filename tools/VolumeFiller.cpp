/*
 * Places boxes by rejection sampling: a trial draws a random centre and keeps the box only if it
 * lies inside the volume and meets no box placed earlier. Accepted boxes stay in _filledBounds
 * across requests, so free room shrinks and later requests fail more easily.
 */
#include "tools/VolumeFiller.h"

#include "engine/core/Log.h"

namespace Tools {

VolumeFiller::VolumeFiller(const engine::Bounds& encapsulator, int trialCount,
                           engine::Random& random)
    : _encapsualtor(encapsulator), _trialCount(trialCount), _random(&random) {}

bool VolumeFiller::FindPositionToBounds(const engine::Bounds& targetBounds, glm::vec3& position) {
  position = glm::vec3(0.0f);
  const glm::vec3 min = _encapsualtor.min();
  const glm::vec3 max = _encapsualtor.max();
  for (int trial = 0; trial < _trialCount; ++trial) {
    engine::Bounds candidate = targetBounds;
    // Centres come from the whole volume, so some boxes stick out and cost a trial: along an axis
    // 10 long, a box 4 long fits only with its centre in the middle 6.
    candidate.center = {_random->Range(min.x, max.x), _random->Range(min.y, max.y),
                        _random->Range(min.z, max.z)};
    if (!BoundsIsEncapsulated(_encapsualtor, candidate)) continue;
    bool overlaps = false;
    for (const engine::Bounds& filled : _filledBounds) {
      if (candidate.Intersects(filled)) {
        overlaps = true;
        break;
      }
    }
    if (overlaps) continue;
    position = candidate.center;
    _filledBounds.push_back(candidate);
    return true;
  }
  engine::Log::Error("Couldnt generate position in scope of trials");
  return false;
}

bool VolumeFiller::BoundsIsEncapsulated(const engine::Bounds& encapsulator,
                                        const engine::Bounds& encapsulated) {
  return encapsulator.Contains(encapsulated.min()) && encapsulator.Contains(encapsulated.max());
}

}  // namespace Tools
