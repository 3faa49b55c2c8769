/*
 * Turns an ease and a time progress into a value progress. EaseCurve settles progress at or beyond
 * either end itself, then switches on the ease and hands the rest to a library curve through
 * RunCurve. Linear needs no curve and gives the progress back. Nothing here keeps state, so a
 * result depends on the two arguments alone.
 */
#pragma once
// The curves behind EaseValue, inline for the tween system's hot loop. Engine sources only: it
// includes the easing library, which stays private to the engine.
#include <tweeny/easing.h>

#include "engine/tween/Ease.h"

namespace engine::detail {

// A template because the library gives each curve its own type. The run goes from 0 to 1, so the
// result is a fraction that can scale a range of another size.
template <class Curve>
float RunCurve(const Curve& curve, float t) {
  return curve.run(t, 0.0f, 1.0f);
}

// Values outside the range are clamped: -0.2 gives 0 and 1.3 gives 1. The negated first test also
// catches NaN, which fails every comparison and so gives 0. In between, t = 0.5 gives 0.25 with
// InQuad and 0.75 with OutQuad.
inline float EaseCurve(Ease ease, float t) {
  // Pin the ends: a finished tween must land exactly on its end value, and the exponential
  // curves only approach 0 and 1.
  if (!(t > 0.0f)) return 0.0f;
  if (t >= 1.0f) return 1.0f;
  using E = tweeny::easing;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InQuad:
      return RunCurve(E::quadraticIn, t);
    case Ease::OutQuad:
      return RunCurve(E::quadraticOut, t);
    case Ease::InOutQuad:
      return RunCurve(E::quadraticInOut, t);
    case Ease::InCubic:
      return RunCurve(E::cubicIn, t);
    case Ease::OutCubic:
      return RunCurve(E::cubicOut, t);
    case Ease::InOutCubic:
      return RunCurve(E::cubicInOut, t);
    case Ease::InQuart:
      return RunCurve(E::quarticIn, t);
    case Ease::OutQuart:
      return RunCurve(E::quarticOut, t);
    case Ease::InOutQuart:
      return RunCurve(E::quarticInOut, t);
    case Ease::InQuint:
      return RunCurve(E::quinticIn, t);
    case Ease::OutQuint:
      return RunCurve(E::quinticOut, t);
    case Ease::InOutQuint:
      return RunCurve(E::quinticInOut, t);
    case Ease::InSine:
      return RunCurve(E::sinusoidalIn, t);
    case Ease::OutSine:
      return RunCurve(E::sinusoidalOut, t);
    case Ease::InOutSine:
      return RunCurve(E::sinusoidalInOut, t);
    case Ease::InExpo:
      return RunCurve(E::exponentialIn, t);
    case Ease::OutExpo:
      return RunCurve(E::exponentialOut, t);
    case Ease::InOutExpo:
      return RunCurve(E::exponentialInOut, t);
    case Ease::InCirc:
      return RunCurve(E::circularIn, t);
    case Ease::OutCirc:
      return RunCurve(E::circularOut, t);
    case Ease::InOutCirc:
      return RunCurve(E::circularInOut, t);
    case Ease::InElastic:
      return RunCurve(E::elasticIn, t);
    case Ease::OutElastic:
      return RunCurve(E::elasticOut, t);
    case Ease::InOutElastic:
      return RunCurve(E::elasticInOut, t);
    case Ease::InBack:
      return RunCurve(E::backIn, t);
    case Ease::OutBack:
      return RunCurve(E::backOut, t);
    case Ease::InOutBack:
      return RunCurve(E::backInOut, t);
    case Ease::InBounce:
      return RunCurve(E::bounceIn, t);
    case Ease::OutBounce:
      return RunCurve(E::bounceOut, t);
    case Ease::InOutBounce:
      return RunCurve(E::bounceInOut, t);
  }
  // Reached only when the ease holds a number that is no enumerator, such as one cast from data;
  // progress is then linear.
  return t;
}

}  // namespace engine::detail
