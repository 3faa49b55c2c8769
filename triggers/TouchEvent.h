#pragma once
// TouchEvent: raises a designer response when a finger goes down and the number of fingers and
// the screen half they touch match a record.
#include <cstdint>
#include <vector>

#include "engine/core/ResponseEvent.h"
#include "triggers/Touch.h"

namespace Helpers {

class TouchEvent : public Touch {
 public:
  struct Event {
    std::int32_t requiredTouchCount = 0;
    engine::ResponseEvent<> touchEvent;
    ScreenAreas screenArea = ScreenAreas::All;

    static void RegisterFields(engine::TypeBuilder<Event>& t) {
      t.Field("requiredTouchCount", &Event::requiredTouchCount)
          .Field("touchEvent", &Event::touchEvent)
          .Field("screenArea", &Event::screenArea);
    }
  };

  /// Checked in array order; several can fire on one finger.
  std::vector<Event> events;

  void OnFingerDown(const engine::Finger& finger) override;

  static void RegisterFields(engine::TypeBuilder<TouchEvent>& t) {
    t.Field("events", &TouchEvent::events);
  }
};

}  // namespace Helpers
