#pragma once
// KeyEvent: raises keyPress once when a full key combination is let go (on the frame the first
// of its held keys is released).
#include <vector>

#include "engine/assets/Registry.h"
#include "engine/core/ResponseEvent.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Component.h"

namespace Helpers {

class KeyEvent : public engine::Component {
 public:
  engine::ResponseEvent<> keyPress;
  /// The combination; empty never fires.
  std::vector<engine::KeyCode> keys;

  static void RegisterFields(engine::TypeBuilder<KeyEvent>& t) {
    t.Field("keyPress", &KeyEvent::keyPress).Field("keys", &KeyEvent::keys);
  }

 protected:
  void Update() override;
};

}  // namespace Helpers
