#pragma once
// Touch: the base of the touch triggers. Listens to finger-down notifications unless the remote
// setting "touchToolsEnabled" switches touch tools off, in which case it removes itself.
#include <cstdint>

#include "engine/assets/Registry.h"
#include "engine/input/Finger.h"
#include "engine/scene/Component.h"

namespace Helpers {

enum class ScreenAreas : std::int32_t { All = 0, Right = 1, Left = 2 };

class Touch : public engine::Component {
 public:
  /// True when every finger on the screen lies in `area` (also with no finger). A finger on the
  /// middle line counts for both halves; All (or any unknown value) is always true.
  bool IsFingersInArea(ScreenAreas area) const;

  /// Called once for every finger that goes down.
  virtual void OnFingerDown(const engine::Finger& finger) = 0;

 protected:
  void Start() override;
  void OnDestroy() override;
  /// The number of fingers the input reports this frame (the one just down included).
  std::size_t FingerCount() const;

  bool _inputListenerAssigned = false;
};

}  // namespace Helpers
