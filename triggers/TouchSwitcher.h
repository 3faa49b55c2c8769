#pragma once
// TouchSwitcher: flips objects between active and inactive when a finger goes down and the number
// of fingers and the screen half they touch match a record.
#include <cstdint>
#include <vector>

#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "triggers/Touch.h"

namespace Helpers {

class TouchSwitcher : public Touch {
 public:
  struct Switcher {
    std::int32_t requiredTouchCount = 0;
    engine::Ref<engine::SceneObject> switchObject;
    ScreenAreas screenArea = ScreenAreas::All;

    static void RegisterFields(engine::TypeBuilder<Switcher>& t) {
      t.Field("requiredTouchCount", &Switcher::requiredTouchCount)
          .Field("switchObject", &Switcher::switchObject)
          .Field("screenArea", &Switcher::screenArea);
    }
  };

  std::vector<Switcher> switchers;

  void OnFingerDown(const engine::Finger& finger) override;

  static void RegisterFields(engine::TypeBuilder<TouchSwitcher>& t) {
    t.Field("switchers", &TouchSwitcher::switchers);
  }
};

}  // namespace Helpers
