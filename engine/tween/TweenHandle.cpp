/*
 * Forwards each call on a handle to the tween record it names. The setters go through Change,
 * which finds the system by id, asks it for the live record and runs a small lambda on it; when
 * either lookup fails the lambda is skipped, so chained calls on an ended tween fall through.
 * Plain settings are written straight into the record, while start values go through SetFrom,
 * callbacks into the hooks stored under the same slot, and Kill to KillSlot.
 */
#include "engine/tween/TweenHandle.h"

#include <cmath>
#include <utility>

#include "engine/core/Log.h"
#include "engine/tween/TweenSystem.h"

namespace engine {

// Runs the lambda before returning, which is why callers may capture parameters by reference. The
// record pointer is not kept, as the pool may move when it grows.
template <class F>
TweenHandle TweenHandle::Change(F&& change) const {
  TweenSystem* system = TweenSystem::Find(_system);
  if (system == nullptr) return *this;
  if (auto* record = system->Live(*this)) change(*system, *record);
  return *this;
}

bool TweenHandle::isActive() const {
  TweenSystem* system = TweenSystem::Find(_system);
  return system != nullptr && system->Live(*this) != nullptr;
}

TweenHandle TweenHandle::SetEase(Ease ease) const {
  return Change([ease](TweenSystem&, auto& r) { r.ease = ease; });
}

TweenHandle TweenHandle::SetDelay(float seconds) const {
  return Change([seconds](TweenSystem&, auto& r) {
    // Step counts delayLeft down whether or not the tween has begun, so a late delay would stall
    // it midway.
    if (r.begun) {
      Log::Error("Tween.SetDelay: the tween has already begun; ignored");
      return;
    }
    // Written as a negated test so that NaN, which fails every comparison, is rejected too.
    if (!(seconds >= 0.0f && std::isfinite(seconds))) {
      Log::Error("Tween.SetDelay: the delay must be a number of seconds >= 0; using 0");
      r.delayLeft = 0.0;
      return;
    }
    r.delayLeft = seconds;
  });
}

TweenHandle TweenHandle::SetLoops(int count, LoopType type) const {
  return Change([count, type](TweenSystem&, auto& r) {
    if (r.kind == TweenSystem::Kind::Call) {
      Log::Error("Tween.SetLoops: a delayed call has no loops; ignored");
      return;
    }
    if (count == 0 || count < -1) {
      Log::Error("Tween.SetLoops: the count must be -1 (endless) or at least 1; using 1");
      r.loops = 1;
    } else {
      r.loops = count;
    }
    r.loopType = type;
  });
}

TweenHandle TweenHandle::SetUpdate(bool unscaled) const {
  return Change([unscaled](TweenSystem&, auto& r) { r.unscaled = unscaled; });
}

TweenHandle TweenHandle::SetRelative(bool relative) const {
  return Change([relative](TweenSystem&, auto& r) {
    if (r.begun) {
      Log::Error("Tween.SetRelative: the tween has already begun; ignored");
      return;
    }
    r.relative = relative;
  });
}

TweenHandle TweenHandle::SetSnapping(bool snapping) const {
  return Change([snapping](TweenSystem&, auto& r) { r.snapping = snapping; });
}

TweenHandle TweenHandle::SetTarget(const void* target) const {
  return Change([target](TweenSystem&, auto& r) { r.target = target; });
}

TweenHandle TweenHandle::From(float start) const {
  return Change([this, start](TweenSystem& s, auto&) {
    // The float fills all four components, so a single-axis move finds its start whichever axis
    // its mask selects.
    s.SetFrom(*this, TweenSystem::Shape::Float, glm::vec4(start));
  });
}

TweenHandle TweenHandle::From(const glm::vec2& start) const {
  return Change([this, &start](TweenSystem& s, auto&) {
    s.SetFrom(*this, TweenSystem::Shape::Vec2, glm::vec4(start, 0.0f, 0.0f));
  });
}

TweenHandle TweenHandle::From(const glm::vec3& start) const {
  return Change([this, &start](TweenSystem& s, auto&) {
    s.SetFrom(*this, TweenSystem::Shape::Vec3, glm::vec4(start, 0.0f));
  });
}

TweenHandle TweenHandle::From(const glm::vec4& start) const {
  return Change(
      [this, &start](TweenSystem& s, auto&) { s.SetFrom(*this, TweenSystem::Shape::Vec4, start); });
}

TweenHandle TweenHandle::From(const glm::quat& start) const {
  // The later turn arithmetic takes the start as a unit quaternion.
  const glm::quat q = glm::normalize(start);
  return Change([this, &q](TweenSystem& s, auto&) {
    s.SetFrom(*this, TweenSystem::Shape::Rotation, glm::vec4(q.x, q.y, q.z, q.w));
  });
}

TweenHandle TweenHandle::OnStart(std::function<void()> callback) const {
  return Change([this, &callback](TweenSystem& s, auto& r) {
    // The flag tells Step whether there is a callback without a look at the hooks; an empty
    // function clears it.
    r.hasOnStart = static_cast<bool>(callback);
    s._hooks[_slot].onStart = std::move(callback);
  });
}

TweenHandle TweenHandle::OnUpdate(std::function<void()> callback) const {
  return Change([this, &callback](TweenSystem& s, auto& r) {
    // While set, this flag keeps the tween off the short path in RunPass, which runs no callbacks.
    r.hasOnUpdate = static_cast<bool>(callback);
    s._hooks[_slot].onUpdate = std::move(callback);
  });
}

TweenHandle TweenHandle::OnComplete(std::function<void()> callback) const {
  return Change([this, &callback](TweenSystem& s, auto&) {
    s._hooks[_slot].onComplete = std::move(callback);
  });
}

void TweenHandle::Kill(bool complete) const {
  Change([this, complete](TweenSystem& s, auto&) { s.KillSlot(_slot, complete); });
}

}  // namespace engine
