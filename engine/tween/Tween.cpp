/*
 * Turns the static Tween calls into entries of a world's TweenSystem, which holds and runs them.
 * Transform calls find that system through the transform's object, while value tweens and delayed
 * calls take the world from their TweenOwner. Targets travel as a vec4, whatever their width, with
 * a kind that says what is animated; rotations and punches have their own entry points. Fade and
 * DelayedCall check their functions first and return an empty handle when one is missing. The kill
 * calls go the other way, by target across worlds or by object within one.
 */
#include "engine/tween/Tween.h"

#include <utility>

#include "engine/core/Log.h"
#include "engine/scene/Transform.h"

namespace engine {
namespace {
// One bit per axis, passed as the mask that limits a position tween to a single axis.
constexpr std::uint8_t kAxisX = 0x1;
constexpr std::uint8_t kAxisY = 0x2;
constexpr std::uint8_t kAxisZ = 0x4;
}  // namespace

// The system comes from the object's own world, not from World::Active(), so with several worlds a
// tween runs in the one its transform lives in.
TweenSystem& Tween::SystemOf(Transform& transform) {
  return transform.sceneObject().world().Service<TweenSystem>();
}

// No mask is passed, so the default of AddTransformTween applies. The fourth component only fills
// up the vec4.
TweenHandle Tween::Move(Transform& transform, const glm::vec3& to, float duration) {
  return SystemOf(transform).AddTransformTween(TweenSystem::Kind::Position, transform,
                                               glm::vec4(to, 0.0f), duration);
}
// The target is copied into all four components, so the masked axis finds it in its own place:
// MoveY to 5 passes (5, 5, 5, 5) with the mask 0x2. The other single-axis calls work the same way.
TweenHandle Tween::MoveX(Transform& transform, float to, float duration) {
  return SystemOf(transform).AddTransformTween(TweenSystem::Kind::Position, transform,
                                               glm::vec4(to), duration, kAxisX);
}
TweenHandle Tween::MoveY(Transform& transform, float to, float duration) {
  return SystemOf(transform).AddTransformTween(TweenSystem::Kind::Position, transform,
                                               glm::vec4(to), duration, kAxisY);
}
TweenHandle Tween::MoveZ(Transform& transform, float to, float duration) {
  return SystemOf(transform).AddTransformTween(TweenSystem::Kind::Position, transform,
                                               glm::vec4(to), duration, kAxisZ);
}

// Differs from Move only in the kind, which selects the position relative to the parent.
TweenHandle Tween::LocalMove(Transform& transform, const glm::vec3& to, float duration) {
  return SystemOf(transform).AddTransformTween(TweenSystem::Kind::LocalPosition, transform,
                                               glm::vec4(to, 0.0f), duration);
}
TweenHandle Tween::LocalMoveX(Transform& transform, float to, float duration) {
  return SystemOf(transform).AddTransformTween(TweenSystem::Kind::LocalPosition, transform,
                                               glm::vec4(to), duration, kAxisX);
}
TweenHandle Tween::LocalMoveY(Transform& transform, float to, float duration) {
  return SystemOf(transform).AddTransformTween(TweenSystem::Kind::LocalPosition, transform,
                                               glm::vec4(to), duration, kAxisY);
}
TweenHandle Tween::LocalMoveZ(Transform& transform, float to, float duration) {
  return SystemOf(transform).AddTransformTween(TweenSystem::Kind::LocalPosition, transform,
                                               glm::vec4(to), duration, kAxisZ);
}

TweenHandle Tween::Scale(Transform& transform, const glm::vec3& to, float duration) {
  return SystemOf(transform).AddTransformTween(TweenSystem::Kind::LocalScale, transform,
                                               glm::vec4(to, 0.0f), duration);
}
// Spreads the number over the three axes, so 0.5 becomes (0.5, 0.5, 0.5), and goes through the
// vector overload.
TweenHandle Tween::Scale(Transform& transform, float uniform, float duration) {
  return Scale(transform, glm::vec3(uniform), duration);
}

TweenHandle Tween::Rotate(Transform& transform, const glm::quat& to, float duration) {
  return SystemOf(transform).AddRotation(TweenSystem::Kind::Rotation, transform, to, duration);
}
// The angles are passed on as degrees; turning them into a rotation is left to AddEulerRotation.
TweenHandle Tween::Rotate(Transform& transform, const glm::vec3& eulerDegrees, float duration) {
  return SystemOf(transform).AddEulerRotation(TweenSystem::Kind::Rotation, transform, eulerDegrees,
                                              duration);
}
TweenHandle Tween::LocalRotate(Transform& transform, const glm::quat& to, float duration) {
  return SystemOf(transform).AddRotation(TweenSystem::Kind::LocalRotation, transform, to, duration);
}
TweenHandle Tween::LocalRotate(Transform& transform, const glm::vec3& eulerDegrees,
                               float duration) {
  return SystemOf(transform).AddEulerRotation(TweenSystem::Kind::LocalRotation, transform,
                                              eulerDegrees, duration);
}

// `punch` is an offset from the start value, not a target. This and the two punches below differ
// only in their kind, and pass vibrato and elasticity on unchecked.
TweenHandle Tween::PunchPosition(Transform& transform, const glm::vec3& punch, float duration,
                                 int vibrato, float elasticity, bool snapping) {
  return SystemOf(transform).AddPunch(TweenSystem::Kind::PunchPosition, transform, punch, duration,
                                      vibrato, elasticity, snapping);
}
TweenHandle Tween::PunchScale(Transform& transform, const glm::vec3& punch, float duration,
                              int vibrato, float elasticity, bool snapping) {
  return SystemOf(transform).AddPunch(TweenSystem::Kind::PunchScale, transform, punch, duration,
                                      vibrato, elasticity, snapping);
}
TweenHandle Tween::PunchRotation(Transform& transform, const glm::vec3& punch, float duration,
                                 int vibrato, float elasticity, bool snapping) {
  return SystemOf(transform).AddPunch(TweenSystem::Kind::PunchRotation, transform, punch, duration,
                                      vibrato, elasticity, snapping);
}

// Shared end of Fade and the To and Value templates, which have already widened their numbers to
// vec4. With `hasFrom` false, `from` is only a filler and the start is read through the getter.
// `life` and `object` tie the tween to its owner; both stay default handles when the owner is just
// a world.
TweenHandle Tween::AddValue(TweenOwner& owner, TweenSystem::Kind kind,
                            detail::AnyValueAccess access, const glm::vec4& to, float duration,
                            bool hasFrom, const glm::vec4& from) {
  return owner.world.Service<TweenSystem>().AddValue(
      kind, owner.life, owner.object, std::move(access), to, duration, hasFrom, from);
}

TweenHandle Tween::Fade(TweenOwner owner, TweenGetter<float> get, TweenSetter<float> set, float to,
                        float duration) {
  if (!get || !set) {
    Log::Error("Tween.Fade: a fade needs a getter and a setter; none made");
    return {};
  }
  // Written as a negated range test so that NaN is caught too. 1.5 becomes 1, while -0.2 and NaN
  // become 0.
  if (!(to >= 0.0f && to <= 1.0f)) {
    Log::Error("Tween.Fade: the alpha must be within 0 and 1; clamped");
    to = to > 1.0f ? 1.0f : 0.0f;
  }
  // The alpha travels in the first component. The zero vector at the end is not a start value,
  // since `hasFrom` is false.
  return AddValue(owner, TweenSystem::Kind::Fade,
                  detail::ValueAccess<float>{std::move(get), std::move(set)},
                  glm::vec4(to, 0.0f, 0.0f, 0.0f), duration, false, glm::vec4(0.0f));
}

// Without an owner the call is bound to the world alone, so no object's destruction cancels it.
// Whatever the function captures must therefore outlive the delay, or the handle must be used to
// end it.
TweenHandle Tween::DelayedCall(float seconds, std::function<void()> call, bool unscaled) {
  World* world = World::Active();
  if (world == nullptr) {
    Log::Error("Tween.DelayedCall: there is no world; nothing scheduled");
    return {};
  }
  return DelayedCall(TweenOwner(*world), seconds, std::move(call), unscaled);
}

TweenHandle Tween::DelayedCall(TweenOwner owner, float seconds, std::function<void()> call,
                               bool unscaled) {
  // Refused here because invoking an empty std::function throws, which would otherwise surface
  // only after the delay, far from the caller.
  if (!call) {
    Log::Error("Tween.DelayedCall: no function given; nothing scheduled");
    return {};
  }
  return owner.world.Service<TweenSystem>().AddCall(owner.life, owner.object, seconds,
                                                    std::move(call), unscaled);
}

// Needs no world, as the search by target address covers them all.
int Tween::Kill(const void* target, bool complete) {
  return TweenSystem::KillInAll(target, complete);
}

// Looks the system up with FindService, which may give null: a world without a tween system has
// nothing to end, and the count is 0.
int Tween::KillTweens(const SceneObject& object, bool complete) {
  TweenSystem* system = object.world().FindService<TweenSystem>();
  return system != nullptr ? system->KillBoundTo(object, complete) : 0;
}

// Reaches further than the transform's own tweens: it ends everything bound to the object,
// including delayed calls owned by its other components. Kill with the transform's address is the
// narrower choice.
int Tween::KillTweens(const Transform& transform, bool complete) {
  return KillTweens(transform.sceneObject(), complete);
}

}  // namespace engine
