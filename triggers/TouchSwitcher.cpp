#include "triggers/TouchSwitcher.h"

#include "engine/core/Log.h"

namespace Helpers {

void TouchSwitcher::OnFingerDown(const engine::Finger& /*finger*/) {
  const std::size_t count = FingerCount();
  for (Switcher& record : switchers) {
    if (record.requiredTouchCount < 0 ||
        static_cast<std::size_t>(record.requiredTouchCount) != count ||
        !IsFingersInArea(record.screenArea))
      continue;
    // A matching record without an object is a set-up fault: refuse it and go on.
    if (!record.switchObject) {
      engine::Log::Error("TouchSwitcher: switchObject missing");
      continue;
    }
    record.switchObject->SetActive(!record.switchObject->activeSelf());
  }
}

}  // namespace Helpers
