#pragma once
// TweenHandle: a small value naming one tween or delayed call of a TweenSystem.
//
// It holds ids, never pointers: once the tween has ended (completed, killed, or its target gone)
// or its world is gone, the handle reads as inactive and every call on it does nothing. The
// setters return the handle, so they chain where the tween is made:
//   Tween::Scale(t, glm::vec3(0.0f), 0.5f).SetEase(Ease::OutBack).OnComplete([] { ... });
#include <cstdint>
#include <functional>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/tween/Ease.h"

namespace engine {

/// How a tween with more than one loop plays them: from the start again, there and back, or each
/// loop going on from where the last one ended.
enum class LoopType : std::uint8_t { Restart, Yoyo, Incremental };

class TweenHandle {
 public:
  TweenHandle() = default;

  /// Waiting for its delay or running; false once it has ended, and for an empty handle.
  bool isActive() const;
  explicit operator bool() const { return isActive(); }

  /// Any time while active.
  TweenHandle SetEase(Ease ease) const;
  /// Seconds to wait before the tween reads its start value and begins. Only before it begins.
  TweenHandle SetDelay(float seconds) const;
  /// `count` plays in all (-1: endless; a finished tween stops at the end of its last loop).
  TweenHandle SetLoops(int count, LoopType type = LoopType::Restart) const;
  /// With `unscaled` it advances on real time: it runs on under a time scale of 0.
  TweenHandle SetUpdate(bool unscaled) const;
  /// The end value counts from the start value (added; rotations turn by it). Only before it
  /// begins. A relative Euler rotation turns by the angles themselves, so 360 is a full spin.
  TweenHandle SetRelative(bool relative = true) const;
  /// Rounds every written value to whole numbers (not the rotations of Rotate).
  TweenHandle SetSnapping(bool snapping = true) const;
  /// An id for Tween::Kill(target). Transform tweens start with their transform as target.
  TweenHandle SetTarget(const void* target) const;
  /// The start value, instead of the one read when the tween begins; its type must match the
  /// tween's (float, vec2, vec3, vec4; a single-axis move a float; a rotation a quaternion or Euler
  /// degrees). Only before it begins.
  TweenHandle From(float start) const;
  TweenHandle From(const glm::vec2& start) const;
  TweenHandle From(const glm::vec3& start) const;
  TweenHandle From(const glm::vec4& start) const;
  TweenHandle From(const glm::quat& start) const;

  /// Called once, when the tween begins (after its delay, with its start value read).
  TweenHandle OnStart(std::function<void()> callback) const;
  /// Called after every step that wrote a value, the last one included.
  TweenHandle OnUpdate(std::function<void()> callback) const;
  /// Called once after the end value is written. Not called when the tween is killed without
  /// completing, nor when its target is destroyed. For a delayed call this is the call itself.
  TweenHandle OnComplete(std::function<void()> callback) const;

  /// Ends it now; with `complete` it jumps to its end value and calls OnComplete first.
  void Kill(bool complete = false) const;

  bool operator==(const TweenHandle&) const = default;

 private:
  friend class TweenSystem;
  TweenHandle(std::uint32_t system, std::uint32_t slot, std::uint32_t generation)
      : _system(system), _slot(slot), _generation(generation) {}
  // Runs change(system, record) when the tween is active (defined and used in TweenHandle.cpp).
  template <class F>
  TweenHandle Change(F&& change) const;

  std::uint32_t _system = 0;  // 0: empty
  std::uint32_t _slot = 0;
  std::uint32_t _generation = 0;
};

}  // namespace engine
