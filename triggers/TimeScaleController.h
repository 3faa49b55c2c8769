#pragma once
// TimeScaleController: sets the game's time scale and keeps the physics step in proportion to
// the step the engine had when this component was made.
#include "engine/assets/Registry.h"
#include "engine/scene/Component.h"

namespace Helpers {

class TimeScaleController : public engine::Component {
 public:
  /// Sets the time scale to `scale`, then the physics step to the remembered step × the scale
  /// now in force (the engine clamps negative and huge scales), so calls never compound.
  void SetTimeScale(float scale);
  /// Kept for designers' bindings; does nothing.
  void LerpTimeScale(float scale, float duration);

  static void RegisterFields(engine::TypeBuilder<TimeScaleController>& t);

 protected:
  void Awake() override;

 private:
  float _fixedDeltaTime = 0.02f;
};

}  // namespace Helpers
