/*
 * Forwards to the inline EaseCurve, keeping the easing library out of Ease.h.
 */
#include "engine/tween/Ease.h"

#include "engine/tween/EaseCurves.h"

namespace engine {

float EaseValue(Ease ease, float t) {
  return detail::EaseCurve(ease, t);
}

}  // namespace engine
