/*
 * Takes the finger count once per finger down, then tests each record against it and invokes those
 * that match.
 */
#include "triggers/TouchEvent.h"

namespace Helpers {

void TouchEvent::OnFingerDown(const engine::Finger& /*finger*/) {
  const std::size_t count = FingerCount();
  for (Event& record : events) {
    // Negative counts drop out first, as the cast would turn them into huge sizes.
    if (record.requiredTouchCount >= 0 &&
        static_cast<std::size_t>(record.requiredTouchCount) == count &&
        IsFingersInArea(record.screenArea))
      record.touchEvent.Invoke();
  }
}

}  // namespace Helpers
