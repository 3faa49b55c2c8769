#pragma once
#include "engine/scene/Component.h"

namespace Tools {

/// A marker scenes may hold; it has no fields and does nothing on its own. Play() grows the
/// object from nothing to its present scale for tools that want to show it.
class ScaleUpEffect : public engine::Component {
 public:
  /// Tweens the local scale from 0 to the present one over `duration` seconds.
  void Play(float duration = 0.3f);
};

}  // namespace Tools
