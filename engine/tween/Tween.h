#pragma once
// Tween: the calls game code makes to animate transforms and values and to call later.
//
//   Tween::Scale(transform(), 0.0f, 0.5f).OnComplete([this] { world().Destroy(sceneObject()); });
//   Tween::PunchPosition(hand, glm::vec3(0, 0, -0.2f), 0.25f).SetEase(Ease::OutCirc);
//   Tween::DelayedCall(*this, 0.2f, [this] { Grow(); }, /*unscaled=*/true);
//
// Every tween reads its start value when it first runs (after its delay), eases with OutQuad
// unless told otherwise, and writes its exact end value in the frame it finishes. A transform
// tween belongs to the transform's object and a value tween or delayed call to its owner: once
// that is destroyed it ends silently, without OnComplete. Deactivating an object does not pause
// its tweens. See TweenSystem.h for the clock.
#include <functional>
#include <type_traits>
#include <utility>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenHandle.h"
#include "engine/tween/TweenSystem.h"

namespace engine {

/// Whom a value tween or delayed call belongs to: a component or object (it ends with it), or
/// only a world (it lives until it ends).
struct TweenOwner {
  TweenOwner(World& world) : world(world) {}
  TweenOwner(SceneObject& object)
      : world(object.world()), life(object.handle()), object(object.handle()) {}
  TweenOwner(Component& component)
      : world(component.world()),
        life(component.handle()),
        object(component.sceneObject().handle()) {}

  World& world;
  ObjectHandle life;
  ObjectHandle object;
};

template <class T>
using TweenGetter = std::function<T()>;
template <class T>
using TweenSetter = std::function<void(T)>;

class Tween {
 public:
  Tween() = delete;

  // Transforms. Durations are in seconds; a duration of 0 jumps to the end at the first step.
  /// Moves the world position.
  static TweenHandle Move(Transform& transform, const glm::vec3& to, float duration);
  /// Moves one axis of the world position, leaving the others to whoever else moves them.
  static TweenHandle MoveX(Transform& transform, float to, float duration);
  static TweenHandle MoveY(Transform& transform, float to, float duration);
  static TweenHandle MoveZ(Transform& transform, float to, float duration);
  static TweenHandle LocalMove(Transform& transform, const glm::vec3& to, float duration);
  static TweenHandle LocalMoveX(Transform& transform, float to, float duration);
  static TweenHandle LocalMoveY(Transform& transform, float to, float duration);
  static TweenHandle LocalMoveZ(Transform& transform, float to, float duration);
  /// Scales the local scale.
  static TweenHandle Scale(Transform& transform, const glm::vec3& to, float duration);
  static TweenHandle Scale(Transform& transform, float uniform, float duration);
  /// Turns the world rotation the shortest way to `to`.
  static TweenHandle Rotate(Transform& transform, const glm::quat& to, float duration);
  /// Turns the world rotation the shortest way to Euler angles (degrees, z then x then y).
  static TweenHandle Rotate(Transform& transform, const glm::vec3& eulerDegrees, float duration);
  static TweenHandle LocalRotate(Transform& transform, const glm::quat& to, float duration);
  static TweenHandle LocalRotate(Transform& transform, const glm::vec3& eulerDegrees,
                                 float duration);

  // Punches: an oscillation around the start value that first reaches start + `punch`, swings
  // `vibrato` times across the start (back swings scaled by `elasticity`, 0 to 1), decays, and
  // ends exactly on the start value. With `snapping` values are rounded to whole numbers.
  /// Punches the local position.
  static TweenHandle PunchPosition(Transform& transform, const glm::vec3& punch, float duration,
                                   int vibrato = 10, float elasticity = 1.0f,
                                   bool snapping = false);
  /// Punches the local scale.
  static TweenHandle PunchScale(Transform& transform, const glm::vec3& punch, float duration,
                                int vibrato = 10, float elasticity = 1.0f, bool snapping = false);
  /// Punches the local rotation by Euler angles (degrees).
  static TweenHandle PunchRotation(Transform& transform, const glm::vec3& punch, float duration,
                                   int vibrato = 10, float elasticity = 1.0f,
                                   bool snapping = false);

  // Values: float, vec2, vec3 or vec4 (a colour).
  /// Tweens from `get()` (read when it begins, unless From gives it) to `to`, calling `set`.
  template <class T>
  static TweenHandle To(TweenOwner owner, std::type_identity_t<TweenGetter<T>> get,
                        std::type_identity_t<TweenSetter<T>> set, T to, float duration);
  /// Tweens from `from` to `to`, calling `set`.
  template <class T>
  static TweenHandle Value(TweenOwner owner, T from, T to, float duration,
                           std::type_identity_t<TweenSetter<T>> set);
  /// Fades an alpha (0 to 1) read by `get` towards `to`; values written stay within 0 to 1.
  static TweenHandle Fade(TweenOwner owner, TweenGetter<float> get, TweenSetter<float> set,
                          float to, float duration);

  // Delayed calls.
  /// Calls `call` after `seconds` of game time (real time with `unscaled`), in the world made
  /// last (World::Active()).
  static TweenHandle DelayedCall(float seconds, std::function<void()> call, bool unscaled = false);
  /// The same, bound to `owner`: it is never made once the owner is gone.
  static TweenHandle DelayedCall(TweenOwner owner, float seconds, std::function<void()> call,
                                 bool unscaled = false);

  // Killing.
  /// Ends every tween and delayed call with this target (SetTarget; a transform tween's target is
  /// its transform) in every world; `complete` jumps each to its end and completes it. Returns how
  /// many ended.
  static int Kill(const void* target, bool complete = false);
  /// Ends everything bound to the object: its transform's tweens, and the tweens and delayed
  /// calls owned by it or its components.
  static int KillTweens(const SceneObject& object, bool complete = false);
  static int KillTweens(const Transform& transform, bool complete = false);

 private:
  static TweenSystem& SystemOf(Transform& transform);
  static TweenHandle AddValue(TweenOwner& owner, TweenSystem::Kind kind,
                              detail::AnyValueAccess access, const glm::vec4& to, float duration,
                              bool hasFrom, const glm::vec4& from);

  template <class T>
  static constexpr TweenSystem::Kind KindOf() {
    if constexpr (std::is_same_v<T, float>) {
      return TweenSystem::Kind::Float;
    } else if constexpr (std::is_same_v<T, glm::vec2>) {
      return TweenSystem::Kind::Vec2;
    } else if constexpr (std::is_same_v<T, glm::vec3>) {
      return TweenSystem::Kind::Vec3;
    } else {
      static_assert(std::is_same_v<T, glm::vec4>, "value tweens take float, vec2, vec3 or vec4");
      return TweenSystem::Kind::Vec4;
    }
  }
  template <class T>
  static glm::vec4 Widen(const T& value) {
    if constexpr (std::is_same_v<T, float>) {
      return glm::vec4(value, 0.0f, 0.0f, 0.0f);
    } else {
      glm::vec4 wide(0.0f);
      for (int i = 0; i < T::length(); ++i)
        wide[i] = value[i];
      return wide;
    }
  }
};

template <class T>
TweenHandle Tween::To(TweenOwner owner, std::type_identity_t<TweenGetter<T>> get,
                      std::type_identity_t<TweenSetter<T>> set, T to, float duration) {
  constexpr TweenSystem::Kind kind = KindOf<T>();
  if (!get || !set) {
    Log::Error("Tween.To: a value tween needs a getter and a setter; none made");
    return {};
  }
  return AddValue(owner, kind, detail::ValueAccess<T>{std::move(get), std::move(set)}, Widen(to),
                  duration, false, glm::vec4(0.0f));
}

template <class T>
TweenHandle Tween::Value(TweenOwner owner, T from, T to, float duration,
                         std::type_identity_t<TweenSetter<T>> set) {
  constexpr TweenSystem::Kind kind = KindOf<T>();
  if (!set) {
    Log::Error("Tween.Value: a value tween needs a setter; none made");
    return {};
  }
  return AddValue(owner, kind, detail::ValueAccess<T>{nullptr, std::move(set)}, Widen(to), duration,
                  true, Widen(from));
}

}  // namespace engine
