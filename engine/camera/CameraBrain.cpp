/*
 * Writes the winning virtual camera's pose, or a mix of two poses while a blend runs, onto the
 * Camera of the same object. CameraSystem calls UpdateBrain with the winner; it detects a change,
 * starts or advances the blend, writes the pose and raises the event last. _output keeps the pose
 * last written, the starting point when the old rig is gone or was itself still being blended to.
 * OnEnable clears this state, so no blend starts from a view shown before.
 */
#include "engine/camera/CameraBrain.h"

#include <algorithm>
#include <cmath>

#include <tweeny/easing.h>

#include "engine/camera/Camera.h"
#include "engine/camera/CameraSystem.h"
#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

// Maps blend progress to the weight of the new view. At t = 0.25 Linear gives 0.25, EaseIn 0.25^3
// = 0.016 and EaseInOut 4 * 0.25^3 = 0.0625.
float Ease(CameraBlend::Style style, float t) {
  switch (style) {
    case CameraBlend::Style::Cut:
      return 1.0f;
    case CameraBlend::Style::Linear:
      return tweeny::easing::linear.run(t, 0.0f, 1.0f);
    case CameraBlend::Style::EaseIn:
      return tweeny::easing::cubicIn.run(t, 0.0f, 1.0f);
    case CameraBlend::Style::EaseOut:
      return tweeny::easing::cubicOut.run(t, 0.0f, 1.0f);
    case CameraBlend::Style::EaseInOut:
      return tweeny::easing::cubicInOut.run(t, 0.0f, 1.0f);
  }
  return 1.0f;
}

CameraPose Mix(const CameraPose& from, const CameraPose& to, float weight) {
  return {glm::mix(from.position, to.position, weight),
          glm::slerp(from.rotation, to.rotation, weight),
          glm::mix(from.fieldOfView, to.fieldOfView, weight)};
}

}  // namespace

float CameraBrain::blendProgress() const {
  if (!_blending || !(_blend.time > 0.0f)) return 1.0f;
  return std::min(_blendElapsed / _blend.time, 1.0f);
}

void CameraBrain::OnEnable() {
  // Whatever was on screen before, a brain that wakes up takes its first camera at once.
  _live = nullptr;
  _hadLive = false;
  _blending = false;
  _hasOutput = false;
  world().Service<CameraSystem>().Add(*this);
}

void CameraBrain::OnDisable() {
  if (auto* system = world().FindService<CameraSystem>()) system->Remove(*this);
}

void CameraBrain::UpdateBrain(CameraSystem& system, VirtualCamera* best) {
  Camera* camera = GetComponent<Camera>();
  if (camera == nullptr) {
    if (!_reportedNoCamera) {
      Log::Error("CameraBrain '" + name() + "' has no Camera on its object to drive; add one");
      _reportedNoCamera = true;
    }
    return;
  }
  _reportedNoCamera = false;

  VirtualCamera* previous = _live.Get();
  // A destroyed live camera reads as nullptr, the same as no winner; _hadLive makes that a change
  // too, and just once, as it is cleared below.
  const bool changed = best != previous || (best == nullptr && _hadLive);
  // Without a winner the request stays pending instead of being used up.
  const bool cut = _cutNext && best != nullptr;
  if (cut) {
    _cutNext = false;
    _blending = false;
  }
  if (changed) {
    CameraBlend blend = defaultBlend;
    // NaN fails the comparison and infinity the finite check; an infinite blend would never end.
    if (!(blend.time >= 0.0f) || !std::isfinite(blend.time)) {
      if (!_reportedBadBlend) {
        Log::Error("CameraBrain '" + name() + "': blend time " + NumberText(blend.time) +
                   " must be 0 or more seconds; cutting");
        _reportedBadBlend = true;
      }
      blend.time = 0.0f;
    } else {
      _reportedBadBlend = false;
    }
    const bool blends = !cut && best != nullptr && _hasOutput &&
                        blend.style != CameraBlend::Style::Cut && blend.time > 0.0f;
    if (blends) {
      // An interrupted blend, or a live camera that has gone: start from what is on screen.
      _blendFrom = !_blending && previous != nullptr ? Ref<VirtualCamera>(previous) : nullptr;
      _fromPose = _blendFrom ? system.PoseOf(*previous) : _output;
      _blend = blend;
      _blendElapsed = 0.0f;
    }
    // Set only now, since the choice of _blendFrom above depends on whether the old blend was
    // still running.
    _blending = blends;
    _live = best;
    _hadLive = best != nullptr;
  } else if (_blending) {
    // Skipped in the frame of a change, so a new blend is first drawn at progress 0.
    _blendElapsed += ignoreTimeScale ? time().unscaledDeltaTime() : time().deltaTime();
  }

  if (best != nullptr) {
    const CameraPose& target = system.PoseOf(*best);
    CameraPose pose = target;
    // Tested before mixing, so the last step takes the target itself and not a rounded mix.
    if (_blending && _blendElapsed >= _blend.time) _blending = false;
    if (_blending) {
      // The outgoing rig keeps moving while it is there (disabled, it holds its last pose).
      if (VirtualCamera* from = _blendFrom.Get()) _fromPose = system.PoseOf(*from);
      pose = Mix(_fromPose, target, Ease(_blend.style, _blendElapsed / _blend.time));
    }
    Transform& t = camera->transform();
    if (t.position() != pose.position || t.rotation() != pose.rotation) {
      t.SetPositionAndRotation(pose.position, pose.rotation);
    }
    // Written at each update that has a winner, so a value other code sets on the Camera lasts
    // only until then.
    camera->fieldOfView = pose.fieldOfView;
    _output = pose;
    _hasOutput = true;
  }

  // Last, with the camera in place: handlers may look at it, or change priorities and rigs (seen
  // at the next update).
  if (changed) OnLiveCameraChanged.Raise(best, previous);
}

}  // namespace engine
