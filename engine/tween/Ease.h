#pragma once
// Easing curves: how a tween's progress (0 to 1 in time) maps to progress in value.
#include <cstdint>

namespace engine {

/// The ease of a tween. Tweens default to OutQuad.
enum class Ease : std::uint8_t {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InSine,
  OutSine,
  InOutSine,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InElastic,
  OutElastic,
  InOutElastic,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
};

/// The eased progress for time progress `t`: `t` is clamped to [0, 1], 0 gives exactly 0 and 1
/// exactly 1. Between them Back and Elastic eases may leave [0, 1].
float EaseValue(Ease ease, float t);

}  // namespace engine
