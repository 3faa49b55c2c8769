#pragma once
// DelayedCall: fires a designer-bound response once, `delay` seconds of scaled game time after
// its object starts. Deactivating the object during the wait cancels the call.
#include "engine/assets/Registry.h"
#include "engine/core/ResponseEvent.h"
#include "engine/scene/Component.h"
#include "engine/scene/Routine.h"

namespace Helpers {

class DelayedCall : public engine::Component {
 public:
  /// Fired once when the delay has passed.
  engine::ResponseEvent<> call;
  /// Seconds of scaled game time to wait.
  float delay = 2.0f;

  static void RegisterFields(engine::TypeBuilder<DelayedCall>& t);

 protected:
  void Start() override;

 private:
  engine::Routine Wait();
};

}  // namespace Helpers
