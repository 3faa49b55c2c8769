#include "triggers/TimeScaleController.h"

#include "engine/scene/World.h"

namespace Helpers {

void TimeScaleController::RegisterFields(engine::TypeBuilder<TimeScaleController>& /*t*/) {}

void TimeScaleController::Awake() {
  _fixedDeltaTime = world().time().fixedDeltaTime;
}

void TimeScaleController::SetTimeScale(float scale) {
  engine::Time& clock = world().time();
  clock.SetTimeScale(scale);
  // From the step remembered at creation, not the current one: repeated calls must not compound.
  clock.fixedDeltaTime = _fixedDeltaTime * clock.timeScale();
}

void TimeScaleController::LerpTimeScale(float /*scale*/, float /*duration*/) {}

}  // namespace Helpers
