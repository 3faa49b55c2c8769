/*
 * Stores tweens and delayed calls in pooled slots and advances them once per frame stage. A slot
 * indexes both a record, with the data needed each frame, and its hooks, with the callbacks and
 * value accessors. RunPass walks one list of slots, handles plain running tweens itself and sends
 * the rest to Step, which counts the delay, calls Begin, handles loops and ends in Finish. Ending
 * a tween only marks it through Retire; Compact frees the slot after the pass. User code can run
 * in the middle of this, so records are fetched and checked again after it.
 */
#include "engine/tween/TweenSystem.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <glm/gtc/constants.hpp>

#include "engine/core/Log.h"
#include "engine/scene/Rotation.h"
#include "engine/scene/Transform.h"
#include "engine/tween/EaseCurves.h"

namespace engine {
namespace {

struct SystemEntry {
  std::uint32_t id;
  TweenSystem* system;
};
// Main thread only, like the rest of the engine. Handles name their system by id so that a
// handle kept past its world reads as inactive instead of reaching freed memory.
std::vector<SystemEntry>& Systems() {
  // A local static is built on first use, so the registry exists whenever the first system
  // registers.
  static std::vector<SystemEntry> systems;
  return systems;
}
// Starts at 1 because id 0 marks an empty handle.
std::uint32_t gNextSystemId = 1;

// More swings than frames is noise already; the cap keeps the half-wave count from overflowing.
constexpr int kMaxVibrato = 1000;

// Records keep quaternions as x, y, z, w in a vec4, while this constructor takes w first; FromQuat
// is the reverse.
glm::quat ToQuat(const glm::vec4& v) {
  return glm::quat(v.w, v.x, v.y, v.z);
}
glm::vec4 FromQuat(const glm::quat& q) {
  return glm::vec4(q.x, q.y, q.z, q.w);
}

// Axis (xyz) and angle (w, radians) of the shortest turn from `from` to `to`, in from's frame.
glm::vec4 TurnBetween(const glm::quat& from, const glm::quat& to) {
  // Since d is inverse(from) * to, callers apply the turn on the right: from * angleAxis(angle,
  // axis) gives to.
  glm::quat d = glm::normalize(glm::inverse(from) * to);
  if (d.w < 0.0f) d = -d;  // q and -q are the same rotation; this one turns the short way
  const glm::vec3 axis(d.x, d.y, d.z);
  const float length = glm::length(axis);
  // With almost no turn the axis has no direction and dividing by its length would blow up, so an
  // arbitrary axis with angle 0 is returned.
  if (!(length > 1e-7f)) return glm::vec4(0.0f, 1.0f, 0.0f, 0.0f);
  // For a quarter turn length and d.w are both about 0.707, atan2 gives pi/4 and doubling it gives
  // pi/2.
  return glm::vec4(axis / length, 2.0f * std::atan2(length, d.w));
}

// The punch curve at eased progress u: vibrato + 1 half waves of a sine, every second one (the
// back swings) scaled by -elasticity, their heights falling linearly. It is 0 at both ends, 1 at
// the middle of the first half wave, and (with elasticity above 0) crosses zero `vibrato` times.
float PunchShape(float u, int vibrato, float elasticity) {
  const int halves = vibrato + 1;
  // Example with vibrato 3: there are 4 half waves, and u = 0.375 gives x = 1.5 and k = 1. The
  // height is 3/4, times -elasticity as k is odd, and the sine is at its peak, so the result is
  // -0.75 * elasticity. The clamp holds eases that overshoot 0 to 1 inside the curve.
  const float x = std::clamp(u, 0.0f, 1.0f) * static_cast<float>(halves);
  // At u = 1, x equals halves; the min keeps k on the last half wave, where the sine has come back
  // to 0.
  const int k = std::min(static_cast<int>(x), halves - 1);
  float height = static_cast<float>(halves - k) / static_cast<float>(halves);
  if (k % 2 == 1) height *= -elasticity;
  return height * std::sin(glm::pi<float>() * (x - static_cast<float>(k)));
}

// `current` with the axes of `mask` taken from `v`.
glm::vec3 Masked(glm::vec3 current, const glm::vec3& v, std::uint8_t mask) {
  // Bit 0 is x, bit 1 is y and bit 2 is z, so a mask of 0x2 replaces y alone.
  for (int i = 0; i < 3; ++i) {
    if ((mask & (1u << i)) != 0) current[i] = v[i];
  }
  return current;
}

float CheckedSeconds(float seconds, const char* error) {
  // NaN fails the first test and infinity the second; both end up as 0 seconds.
  if (seconds >= 0.0f && std::isfinite(seconds)) return seconds;
  Log::Error(error);
  return 0.0f;
}

}  // namespace

// Registering the id is what lets handles find this system. The reserved sizes are only a head
// start: the pool may still grow past them and move its records.
TweenSystem::TweenSystem(World& world) : _world(world), _id(gNextSystemId++) {
  Systems().push_back({_id, this});
  _records.reserve(256);
  _free.reserve(256);
  _tweens.items.reserve(256);
  _calls.items.reserve(64);
}

TweenSystem::~TweenSystem() {
  auto& systems = Systems();
  // Once the entry is gone, Find returns null for this id and the handles that carry it read as
  // inactive.
  std::erase_if(systems, [this](const SystemEntry& e) { return e.system == this; });
}

TweenSystem* TweenSystem::Find(std::uint32_t id) {
  if (id == 0) return nullptr;
  for (const SystemEntry& e : Systems()) {
    if (e.id == id) return e.system;
  }
  return nullptr;
}

int TweenSystem::KillInAll(const void* target, bool complete) {
  int killed = 0;
  // By id, not by iterator: a completion may make or end a world.
  std::vector<std::uint32_t> ids;
  for (const SystemEntry& e : Systems())
    ids.push_back(e.id);
  for (std::uint32_t id : ids) {
    // Each id is looked up again just before use, so a world ended by an earlier completion is
    // skipped, and one made meanwhile is not visited.
    if (TweenSystem* system = Find(id)) killed += system->Kill(target, complete);
  }
  return killed;
}

// Creation -------------------------------------------------------------------------------------

std::uint32_t TweenSystem::Allocate(Kind kind, float duration) {
  std::uint32_t slot;
  // Takes the most recently freed slot first. Otherwise records and hooks grow together, which
  // keeps one index valid for both.
  if (!_free.empty()) {
    slot = _free.back();
    _free.pop_back();
  } else {
    slot = static_cast<std::uint32_t>(_records.size());
    _records.emplace_back();
    _hooks.emplace_back();
  }
  Record& r = _records[slot];
  // The generation has to survive the reset: Retire raised it when the previous tween ended, and
  // that difference is what stops old handles from matching the new tween in this slot.
  const std::uint32_t generation = r.generation;
  r = Record{};
  r.generation = generation;
  r.kind = kind;
  r.state = State::Alive;
  r.duration = CheckedSeconds(duration, kind == Kind::Call
                                            ? "Tween.DelayedCall: the delay must be a number of "
                                              "seconds >= 0; using 0"
                                            : "Tween: the duration must be a number of seconds "
                                              ">= 0; using 0");
  // A zero duration gets 0 here instead of a division by zero; Step finishes such a tween before
  // the factor is used.
  r.inverseDuration = r.duration > 0.0f ? 1.0 / r.duration : 0.0;
  // RunPass compares this with the current frame so that time which passed before the tween
  // existed is not counted.
  r.createdFrame = _world.time().frameCount();
  List& list = kind == Kind::Call ? _calls : _tweens;
  list.items.push_back(slot);
  ++list.alive;
  return slot;
}

TweenHandle TweenSystem::HandleOf(std::uint32_t slot) const {
  return TweenHandle(_id, slot, _records[slot].generation);
}

TweenHandle TweenSystem::AddTransformTween(Kind kind, Transform& transform, const glm::vec4& end,
                                           float duration, std::uint8_t axisMask) {
  const std::uint32_t slot = Allocate(kind, duration);
  Record& r = _records[slot];
  // A raw pointer, valid only while the object in `life` is. The paths that use it check
  // TargetAlive first.
  r.transform = &transform;
  r.life = r.object = transform.sceneObject().handle();
  // Makes the transform's address the default id for Kill(target); SetTarget can replace it later.
  r.target = &transform;
  r.b = end;
  r.axisMask = axisMask;
  return HandleOf(slot);
}

TweenHandle TweenSystem::AddRotation(Kind kind, Transform& transform, const glm::quat& end,
                                     float duration) {
  // Normalized because the end is later combined with other rotations and may be written to the
  // transform as it is.
  return AddTransformTween(kind, transform, FromQuat(glm::normalize(end)), duration);
}

// Keeps the degrees in c and leaves b for Begin to fill, because SetRelative may still be called
// and changes their meaning. As a quaternion, 360 degrees would be no turn at all, so converting
// here would lose full spins.
TweenHandle TweenSystem::AddEulerRotation(Kind kind, Transform& transform, const glm::vec3& degrees,
                                          float duration) {
  TweenHandle handle = AddTransformTween(kind, transform, glm::vec4(0.0f), duration);
  Record& r = _records[handle._slot];
  r.c = glm::vec4(degrees, 0.0f);
  r.eulerTarget = true;
  return handle;
}

TweenHandle TweenSystem::AddPunch(Kind kind, Transform& transform, const glm::vec3& punch,
                                  float duration, int vibrato, float elasticity, bool snapping) {
  if (vibrato < 0 || vibrato > kMaxVibrato) {
    Log::Error("Tween.Punch: vibrato must be within 0 and 1000; clamped");
    vibrato = std::clamp(vibrato, 0, kMaxVibrato);
  }
  // The negated range test also catches NaN, which the next assignment turns into 0.
  if (!(elasticity >= 0.0f && elasticity <= 1.0f)) {
    Log::Error("Tween.Punch: elasticity must be within 0 and 1; clamped");
    elasticity = elasticity > 1.0f ? 1.0f : 0.0f;
  }
  TweenHandle handle = AddTransformTween(kind, transform, glm::vec4(0.0f), duration);
  Record& r = _records[handle._slot];
  // For punches c is the offset at full height; the curve returns to the start value, so b is not
  // used.
  r.c = glm::vec4(punch, 0.0f);
  r.vibrato = vibrato;
  r.elasticity = elasticity;
  r.snapping = snapping;
  return handle;
}

TweenHandle TweenSystem::AddValue(Kind kind, ObjectHandle life, ObjectHandle object,
                                  detail::AnyValueAccess access, const glm::vec4& end,
                                  float duration, bool hasFrom, const glm::vec4& from) {
  const std::uint32_t slot = Allocate(kind, duration);
  Record& r = _records[slot];
  // `life` decides whether the tween may go on running, while `object` is an additional match for
  // KillBoundTo.
  r.life = life;
  r.object = object;
  r.b = end;
  // Counts only with hasFrom set; otherwise Begin overwrites it with the value it reads.
  r.a = from;
  r.hasFrom = hasFrom;
  _hooks[slot].value = std::move(access);
  return HandleOf(slot);
}

TweenHandle TweenSystem::AddCall(ObjectHandle life, ObjectHandle object, float seconds,
                                 std::function<void()> call, bool unscaled) {
  // The wait is the record's duration and the call is its onComplete hook, so a delayed call fires
  // through Finish like a tween that reaches its end.
  const std::uint32_t slot = Allocate(Kind::Call, seconds);
  Record& r = _records[slot];
  r.life = life;
  r.object = object;
  r.unscaled = unscaled;
  _hooks[slot].onComplete = std::move(call);
  return HandleOf(slot);
}

// Handles --------------------------------------------------------------------------------------

TweenSystem::Record* TweenSystem::Live(const TweenHandle& handle) {
  if (handle._slot >= _records.size()) return nullptr;
  Record& r = _records[handle._slot];
  return r.generation == handle._generation && r.state == State::Alive ? &r : nullptr;
}

TweenSystem::Shape TweenSystem::ShapeOf(const Record& r) {
  switch (r.kind) {
    case Kind::Position:
    case Kind::LocalPosition:
      // A move limited to some axes takes a single number as its start value, a full one a vector.
      return r.axisMask == 0x7 ? Shape::Vec3 : Shape::Float;
    case Kind::LocalScale:
    case Kind::PunchPosition:
    case Kind::PunchScale:
    case Kind::Vec3:
      return Shape::Vec3;
    case Kind::Rotation:
    case Kind::LocalRotation:
    case Kind::PunchRotation:
      return Shape::Rotation;
    case Kind::Float:
    case Kind::Fade:
      return Shape::Float;
    case Kind::Vec2:
      return Shape::Vec2;
    case Kind::Vec4:
      return Shape::Vec4;
    case Kind::Call:
      return Shape::None;
  }
  return Shape::None;
}

void TweenSystem::SetFrom(const TweenHandle& handle, Shape shape, const glm::vec4& value) {
  Record* r = Live(handle);
  if (r == nullptr) return;
  if (r->begun) {
    Log::Error("Tween.From: the tween has already begun; ignored");
    return;
  }
  // A delayed call has shape None, which no From overload passes, so a start value for it is
  // refused here.
  const Shape expected = ShapeOf(*r);
  glm::vec4 start = value;
  if (expected == Shape::Rotation && shape == Shape::Vec3) {
    start = FromQuat(Euler(glm::vec3(value)));  // Euler degrees for a rotation
  } else if (expected != shape) {
    Log::Error("Tween.From: the start value's type does not match the tween's; ignored");
    return;
  }
  r->a = start;
  // Tells Begin to keep this start and not read the current value.
  r->hasFrom = true;
}

// Running --------------------------------------------------------------------------------------

void TweenSystem::RunStage(World& world, FrameStage stage) {
  // Tweens and delayed calls advance in separate stages, each with its own list; other stages do
  // nothing here.
  if (stage == FrameStage::Tweens) {
    RunPass(_tweens, world.time());
  } else if (stage == FrameStage::DelayedCalls) {
    RunPass(_calls, world.time());
  }
}

// The kinds most tweens are, written straight from the pass: through WriteAt, a general function
// with many paths, each of these costs about half as much again (see bench/TweenBench.cpp).
inline bool TweenSystem::WriteCommon(Record& r, float eased) {
  // Returning false means nothing was written and the caller must use WriteAt, which handles
  // rounding, partial axes, spins and the remaining kinds.
  if (r.snapping) return false;
  switch (r.kind) {
    case Kind::LocalPosition:
      if (r.axisMask != 0x7) return false;
      r.transform->SetLocalPosition(glm::vec3(r.a + (r.b - r.a) * eased));
      return true;
    case Kind::LocalScale:
      r.transform->SetLocalScale(glm::vec3(r.a + (r.b - r.a) * eased));
      return true;
    case Kind::LocalRotation:
      if (r.spin) return false;
      // c holds the axis and the full angle that Begin worked out in the start's own frame, hence
      // the multiplication on the right.
      r.transform->SetLocalRotation(ToQuat(r.a) * glm::angleAxis(r.c.w * eased, glm::vec3(r.c)));
      return true;
    case Kind::PunchPosition:
      r.transform->SetLocalPosition(
          glm::vec3(r.a + r.c * PunchShape(eased, r.vibrato, r.elasticity)));
      return true;
    case Kind::PunchScale:
      r.transform->SetLocalScale(glm::vec3(r.a + r.c * PunchShape(eased, r.vibrato, r.elasticity)));
      return true;
    default:
      return false;
  }
}

void TweenSystem::RunPass(List& list, const Time& time) {
  const std::int64_t frame = time.frameCount();
  const double scaled = time.deltaTime();
  const double unscaled = time.unscaledDeltaTime();
  // Records made during the pass (by callbacks) wait for the next one: a callback that keeps
  // making zero-length tweens cannot hold the frame.
  const std::size_t count = list.items.size();
  // Goes by index because callbacks may append to the list and move its storage. Nothing is
  // removed during the loop, so the first `count` entries stay in place.
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint32_t slot = list.items[i];
    Record& r = _records[slot];
    if (r.state != State::Alive) continue;
    // Made earlier in this frame: its clock starts now.
    const double dt = r.createdFrame == frame ? 0.0 : (r.unscaled ? unscaled : scaled);
    // The common case first: a running tween inside a loop, with no callback to run.
    if (r.begun && !r.hasOnUpdate && r.delayLeft <= 0.0 && r.kind != Kind::Call && dt > 0.0 &&
        r.elapsed + dt < r.duration && TargetAlive(r)) {
      r.elapsed += dt;
      float t = static_cast<float>(r.elapsed * r.inverseDuration);
      if (r.loopType == LoopType::Yoyo && (r.completedLoops & 1) != 0) t = 1.0f - t;
      const float eased = detail::EaseCurve(r.ease, t);
      // A setter run by WriteAt may grow the pool and leave `r` dangling, so nothing may use it
      // after this line.
      if (!WriteCommon(r, eased)) WriteAt(r, eased);
      continue;
    }
    Step(slot, dt);
  }
  // Has to wait until the loop is over, as compacting moves entries to other indices.
  if (list.ended > 0) Compact(list);
}

bool TweenSystem::TargetAlive(const Record& r) const {
  // Slot 0 means the tween is bound to no object and cannot lose its target.
  return r.life.slot == 0 || Object::IsLive(r.life);
}

// Every call that may run user code (a getter, a setter, a callback) is followed by a fresh look
// at the record: the code may have killed it, destroyed its target or grown the pool.
void TweenSystem::Step(std::uint32_t slot, double dt) {
  Record* r = &_records[slot];
  if (!TargetAlive(*r)) {
    Retire(slot);
    return;
  }
  // A tween that has not begun goes on even with dt at 0, so one without a delay reads its start
  // and writes its first value in its first pass.
  if (dt <= 0.0 && r->begun) return;  // paused by a time scale of 0: nothing changes
  if (r->delayLeft > 0.0) {
    r->delayLeft -= dt;
    if (r->delayLeft > 0.0) return;
    // With 0.010 s of delay left and a frame of 0.016 s, delayLeft becomes -0.006 and the tween
    // starts with 0.006 s already played.
    dt = -r->delayLeft;  // the rest of the frame already counts for the tween
    r->delayLeft = 0.0;
  }
  if (!r->begun) {
    if (!Begin(slot)) return;
    r = &_records[slot];
    if (r->hasOnStart) {
      // Flag and hook are cleared before the call so that the callback runs once, from a local
      // copy that stays valid if the hooks change meanwhile.
      r->hasOnStart = false;
      std::function<void()> start = std::move(_hooks[slot].onStart);
      _hooks[slot].onStart = nullptr;
      start();
      r = &_records[slot];
      if (r->state != State::Alive) return;
      if (!TargetAlive(*r)) {
        Retire(slot);
        return;
      }
    }
  }

  r->elapsed += dt;
  if (r->elapsed >= r->duration) {
    // Zero durations finish before the division below, and a delayed call has no loops to count.
    if (r->duration <= 0.0f || r->kind == Kind::Call) {
      Finish(slot);
      return;
    }
    // One long frame may pass several loops: with a duration of 1 and 2.3 elapsed, passed is 2 and
    // 0.3 carries over into the next loop.
    const double passed = std::floor(r->elapsed / r->duration);
    if (r->loops != -1 && r->completedLoops + passed >= r->loops) {
      Finish(slot);
      return;
    }
    const int n = static_cast<int>(passed);
    // Moves the start and end on by the loops just passed, so that the write below already uses
    // the new loop's range.
    if (r->loopType == LoopType::Incremental) ShiftLoops(*r, n);
    // Endless loops keep only the parity that Yoyo needs, so the count never overflows.
    r->completedLoops = r->loops == -1 ? (r->completedLoops + n) & 1 : r->completedLoops + n;
    // The max absorbs a rounding error that could leave the remainder slightly below 0.
    r->elapsed = std::max(0.0, r->elapsed - passed * r->duration);
  }
  if (r->kind == Kind::Call) return;

  float t = static_cast<float>(r->elapsed * r->inverseDuration);
  // Odd loops run backwards: a quarter of the way into the second loop t is 0.75. Mirroring comes
  // before easing, so the way back retraces the same curve.
  if (r->loopType == LoopType::Yoyo && (r->completedLoops & 1) != 0) t = 1.0f - t;
  WriteAt(*r, detail::EaseCurve(r->ease, t));
  // The write may have run a setter, so state and target are checked again before OnUpdate is
  // called.
  r = &_records[slot];
  if (r->state != State::Alive || !r->hasOnUpdate) return;
  if (!TargetAlive(*r)) {
    Retire(slot);
    return;
  }
  CallUpdate(slot);
}

glm::vec4 TweenSystem::ReadValue(std::uint32_t slot) {
  glm::vec4 value(0.0f);
  std::visit(
      [&value](auto& access) {
        using A = std::decay_t<decltype(access)>;
        // Without an accessor or a getter the value stays at zero. Components that a shorter type
        // does not have also stay 0.
        if constexpr (!std::is_same_v<A, std::monostate>) {
          if (!access.get) return;
          const auto read = access.get();
          if constexpr (std::is_same_v<decltype(read), const float>) {
            value.x = read;
          } else {
            for (int i = 0; i < read.length(); ++i)
              value[i] = read[i];
          }
        }
      },
      _hooks[slot].value);
  return value;
}

// Reads the start value now and not at creation, so a delayed tween picks up whatever the value
// has become. It then settles the end from start, relative flag and Euler degrees. Returns false
// if the getter ended the tween or its target; the caller must then stop.
bool TweenSystem::Begin(std::uint32_t slot) {
  Record* r = &_records[slot];
  if (!r->hasFrom) {
    switch (r->kind) {
      case Kind::Position:
        r->a = glm::vec4(r->transform->position(), 0.0f);
        break;
      case Kind::LocalPosition:
      case Kind::PunchPosition:
        r->a = glm::vec4(r->transform->localPosition(), 0.0f);
        break;
      case Kind::LocalScale:
      case Kind::PunchScale:
        r->a = glm::vec4(r->transform->localScale(), 0.0f);
        break;
      case Kind::Rotation:
        r->a = FromQuat(r->transform->rotation());
        break;
      case Kind::LocalRotation:
      case Kind::PunchRotation:
        r->a = FromQuat(r->transform->localRotation());
        break;
      case Kind::Float:
      case Kind::Vec2:
      case Kind::Vec3:
      case Kind::Vec4:
      case Kind::Fade: {
        const glm::vec4 start = ReadValue(slot);  // a getter: user code
        // The getter may have grown the pool, so the old pointer cannot be used.
        r = &_records[slot];
        if (r->state != State::Alive) return false;
        if (!TargetAlive(*r)) {
          Retire(slot);
          return false;
        }
        r->a = start;
        break;
      }
      case Kind::Call:
        break;
    }
  }
  switch (r->kind) {
    case Kind::Position:
    case Kind::LocalPosition:
    case Kind::LocalScale:
    case Kind::Float:
    case Kind::Vec2:
    case Kind::Vec3:
    case Kind::Vec4:
    case Kind::Fade:
      // For example, a start of 2 and a relative end of 3 make b = 5; from here on b is absolute.
      if (r->relative) r->b += r->a;
      break;
    case Kind::Rotation:
    case Kind::LocalRotation:
      if (r->eulerTarget && r->relative) {
        r->spin = true;  // turn by the angles themselves: c stays the Euler degrees
      } else {
        // Reads the degrees from c before c is overwritten with axis and angle two steps below.
        glm::quat end = r->eulerTarget ? Euler(glm::vec3(r->c)) : ToQuat(r->b);
        // Multiplying on the right turns in the start's own frame, matching TurnBetween.
        if (r->relative) end = ToQuat(r->a) * end;
        r->b = FromQuat(end);
        r->c = TurnBetween(ToQuat(r->a), end);
      }
      break;
    case Kind::PunchPosition:
    case Kind::PunchScale:
    case Kind::PunchRotation:
    case Kind::Call:
      break;
  }
  // With no duration, Step would finish the tween at once, so endless cannot apply; the count
  // becomes 1 for WriteFinal.
  if (r->loops == -1 && r->duration <= 0.0f) {
    Log::Error("Tween.SetLoops: endless loops need a duration above 0; playing once");
    r->loops = 1;
  }
  r->begun = true;
  return true;
}

void TweenSystem::WriteAt(Record& r, float eased) {
  switch (r.kind) {
    case Kind::Position:
    case Kind::LocalPosition:
    case Kind::LocalScale:
    case Kind::Float:
    case Kind::Vec2:
    case Kind::Vec3:
    case Kind::Vec4:
    case Kind::Fade:
      Write(r, r.a + (r.b - r.a) * eased);
      break;
    case Kind::Rotation:
    case Kind::LocalRotation:
      if (r.spin) {
        // Scaling the degrees before conversion makes 360 pass through the whole circle: halfway
        // it is 180. The axis and angle form below never turns more than half a circle.
        WriteRotation(r, ToQuat(r.a) * Euler(glm::vec3(r.c) * eased));
      } else {
        WriteRotation(r, ToQuat(r.a) * glm::angleAxis(r.c.w * eased, glm::vec3(r.c)));
      }
      break;
    case Kind::PunchPosition:
    case Kind::PunchScale:
      Write(r, r.a + r.c * PunchShape(eased, r.vibrato, r.elasticity));
      break;
    case Kind::PunchRotation: {
      glm::vec3 degrees = glm::vec3(r.c) * PunchShape(eased, r.vibrato, r.elasticity);
      // Rounds the offset in degrees and not the resulting quaternion, whose components would be
      // meaningless as whole numbers.
      if (r.snapping) degrees = glm::round(degrees);
      WriteRotation(r, ToQuat(r.a) * Euler(degrees));
      break;
    }
    case Kind::Call:
      break;
  }
}

// Writes the stored end itself and not the curve at t = 1, so neither rounding nor the ease shifts
// the resting value. Punches come to rest at their start.
void TweenSystem::WriteFinal(Record& r) {
  switch (r.kind) {
    case Kind::PunchPosition:
    case Kind::PunchScale:
      Write(r, r.a);
      return;
    case Kind::PunchRotation:
      WriteRotation(r, ToQuat(r.a));
      return;
    case Kind::Call:
      return;
    default:
      break;
  }
  bool atEnd = true;  // the end of the last loop is b (Yoyo: a after a way back)
  if (r.loops == -1) {
    // Completed by a kill: the end of the loop under way.
    atEnd = !(r.loopType == LoopType::Yoyo && (r.completedLoops & 1) != 0);
  } else {
    // Moves on to the last loop. With 3 loops from 0 to 10 and none completed, the shift is 2
    // loops, giving a = 20 and b = 30, and 30 is written.
    if (r.loopType == LoopType::Incremental) ShiftLoops(r, r.loops - 1 - r.completedLoops);
    // An even number of Yoyo loops ends on a way back, so 2 loops finish at the start value.
    atEnd = !(r.loopType == LoopType::Yoyo && r.loops % 2 == 0);
  }
  if (r.kind == Kind::Rotation || r.kind == Kind::LocalRotation) {
    const glm::quat a = ToQuat(r.a);
    WriteRotation(r, !atEnd ? a : r.spin ? a * Euler(glm::vec3(r.c)) : ToQuat(r.b));
  } else {
    Write(r, atEnd ? r.b : r.a);
  }
}

void TweenSystem::ShiftLoops(Record& r, int count) {
  if (count <= 0) return;
  switch (r.kind) {
    case Kind::Rotation:
    case Kind::LocalRotation: {
      // The step is the turn of one whole loop, in the same form WriteAt uses, so that each loop
      // starts where the previous one ended.
      const glm::quat step = r.spin ? Euler(glm::vec3(r.c)) : glm::angleAxis(r.c.w, glm::vec3(r.c));
      glm::quat a = ToQuat(r.a);
      for (int i = 0; i < count; ++i)
        a = glm::normalize(a * step);
      r.a = FromQuat(a);
      r.b = FromQuat(a * step);
      break;
    }
    case Kind::PunchPosition:
    case Kind::PunchScale:
    case Kind::PunchRotation:
    case Kind::Call:
      break;
    default: {
      // The distance from a to b stays the same: a = 0, b = 10 shifted by 2 becomes 20 and 30.
      const glm::vec4 shift = (r.b - r.a) * static_cast<float>(count);
      r.a += shift;
      r.b += shift;
      break;
    }
  }
}

// May run a setter: callers look at the record again afterwards. Kept small: it runs for every
// tween in every frame.
void TweenSystem::Write(Record& r, const glm::vec4& value) {
  const glm::vec4 v = r.snapping ? glm::round(value) : value;
  const glm::vec3 v3(v);
  switch (r.kind) {
    case Kind::Position:
      // The unmasked axes are read afresh at each write, so other code or another tween can move
      // them at the same time.
      r.transform->SetPosition(r.axisMask == 0x7 ? v3
                                                 : Masked(r.transform->position(), v3, r.axisMask));
      return;
    case Kind::LocalPosition:
      r.transform->SetLocalPosition(
          r.axisMask == 0x7 ? v3 : Masked(r.transform->localPosition(), v3, r.axisMask));
      return;
    case Kind::PunchPosition:
      r.transform->SetLocalPosition(v3);
      return;
    case Kind::LocalScale:
    case Kind::PunchScale:
      r.transform->SetLocalScale(v3);
      return;
    default:
      // Gets the slot back from the record's address, so `r` must be an element of _records and
      // never a copy.
      WriteValue(static_cast<std::uint32_t>(&r - _records.data()), v);
      return;
  }
}

void TweenSystem::WriteValue(std::uint32_t slot, const glm::vec4& v) {
  detail::AnyValueAccess& value = _hooks[slot].value;
  switch (_records[slot].kind) {
    case Kind::Float:
      // Writes only if the stored accessor has the type that the kind expects; otherwise nothing
      // happens.
      if (auto* access = std::get_if<detail::ValueAccess<float>>(&value)) access->set(v.x);
      break;
    case Kind::Fade:
      if (auto* access = std::get_if<detail::ValueAccess<float>>(&value)) {
        // Keeps a fade within 0 and 1 even when the ease overshoots or the end value lies outside.
        access->set(std::clamp(v.x, 0.0f, 1.0f));
      }
      break;
    case Kind::Vec2:
      if (auto* access = std::get_if<detail::ValueAccess<glm::vec2>>(&value)) {
        access->set(glm::vec2(v));
      }
      break;
    case Kind::Vec3:
      if (auto* access = std::get_if<detail::ValueAccess<glm::vec3>>(&value)) {
        access->set(glm::vec3(v));
      }
      break;
    case Kind::Vec4:
      if (auto* access = std::get_if<detail::ValueAccess<glm::vec4>>(&value)) access->set(v);
      break;
    default:
      break;
  }
}

void TweenSystem::WriteRotation(Record& r, const glm::quat& rotation) {
  if (r.kind == Kind::Rotation) {
    r.transform->SetRotation(rotation);
  } else {
    // PunchRotation comes this way too, in line with Begin, which reads its start from the local
    // rotation.
    r.transform->SetLocalRotation(rotation);
  }
}

// Called out of its slot: the callback may set a new OnUpdate (or clear it) while it runs.
void TweenSystem::CallUpdate(std::uint32_t slot) {
  std::function<void()> update = std::move(_hooks[slot].onUpdate);
  // A moved-from std::function may hold anything, so it is emptied explicitly; the test below
  // relies on that to notice a new callback.
  _hooks[slot].onUpdate = nullptr;
  update();
  const Record& r = _records[slot];
  // Put back only if the tween lives on and the callback neither cleared OnUpdate, which resets
  // the flag, nor set another one.
  if (r.state == State::Alive && r.hasOnUpdate && !_hooks[slot].onUpdate) {
    _hooks[slot].onUpdate = std::move(update);
  }
}

// Marks the record as ended but leaves the slot in its list until Compact, so it cannot be reused
// while a pass still refers to it. Callers make sure the record is alive first, as a second call
// would upset the counts.
void TweenSystem::Retire(std::uint32_t slot) {
  Record& r = _records[slot];
  r.state = State::Ended;
  ++r.generation;  // handles read it as ended from now on
  List& list = r.kind == Kind::Call ? _calls : _tweens;
  --list.alive;
  ++list.ended;
}

// Writes the end value, then runs OnUpdate, then OnComplete. Each step may kill the tween or
// destroy its target, and then the later ones are dropped.
void TweenSystem::Finish(std::uint32_t slot) {
  WriteFinal(_records[slot]);
  Record* r = &_records[slot];
  if (r->state != State::Alive) return;
  if (!TargetAlive(*r)) {
    Retire(slot);
    return;
  }
  if (r->hasOnUpdate) {
    CallUpdate(slot);
    r = &_records[slot];
    if (r->state != State::Alive) return;
    if (!TargetAlive(*r)) {
      Retire(slot);
      return;
    }
  }
  std::function<void()> complete = std::move(_hooks[slot].onComplete);
  _hooks[slot].onComplete = nullptr;
  // Retired before the callback runs, so its handle already reads as inactive and a Kill from
  // inside cannot complete it a second time.
  Retire(slot);
  if (complete) complete();
}

// Returns true when the tween was alive on entry, even if user code ended it along the way.
// Without `complete`, or with the target gone, nothing is written and no callback runs.
bool TweenSystem::KillSlot(std::uint32_t slot, bool complete) {
  Record* r = &_records[slot];
  if (r->state != State::Alive) return false;
  if (!complete || !TargetAlive(*r)) {
    Retire(slot);
    return true;
  }
  // A tween still waiting for its delay has no start or resolved end yet, and WriteFinal needs
  // both.
  if (!r->begun && !Begin(slot)) return true;  // Begin ended it (a getter killed it)
  WriteFinal(_records[slot]);
  r = &_records[slot];
  if (r->state != State::Alive) return true;
  if (!TargetAlive(*r)) {
    Retire(slot);
    return true;
  }
  std::function<void()> done = std::move(_hooks[slot].onComplete);
  _hooks[slot].onComplete = nullptr;
  Retire(slot);
  if (done) done();
  return true;
}

template <class Match>
int TweenSystem::KillMatching(Match match, bool complete) {
  int killed = 0;
  for (List* list : {&_tweens, &_calls}) {
    // Only what exists now: what completions make is left alone. Indexing, as they may grow it.
    const std::size_t count = list->items.size();
    for (std::size_t i = 0; i < count; ++i) {
      const std::uint32_t slot = list->items[i];
      const Record& r = _records[slot];
      // The state is tested at each entry because an earlier completion may have ended this one
      // too. KillSlot may grow the pool, so `r` is not used after it.
      if (r.state == State::Alive && match(r) && KillSlot(slot, complete)) ++killed;
    }
  }
  return killed;
}

int TweenSystem::Kill(const void* target, bool complete) {
  // A null target would otherwise match the records whose own target is null.
  if (target == nullptr) {
    Log::Error("Tween.Kill: no target given; nothing killed");
    return 0;
  }
  return KillMatching([target](const Record& r) { return r.target == target; }, complete);
}

int TweenSystem::KillBoundTo(const Object& object, bool complete) {
  const ObjectHandle handle = object.handle();
  // Matches either binding, so a tween whose lifetime and object differ is found through both.
  return KillMatching([handle](const Record& r) { return r.object == handle || r.life == handle; },
                      complete);
}

// Closes the gaps in place and keeps the order of the survivors: with 7 ended, 4, 7, 2 becomes 4,
// 2 and slot 7 goes to the free list.
void TweenSystem::Compact(List& list) {
  std::size_t out = 0;
  for (std::size_t i = 0; i < list.items.size(); ++i) {
    const std::uint32_t slot = list.items[i];
    if (_records[slot].state == State::Alive) {
      list.items[out++] = slot;
    } else {
      Free(slot);
    }
  }
  list.items.resize(out);
  list.ended = 0;
}

void TweenSystem::Free(std::uint32_t slot) {
  Record& r = _records[slot];
  r.state = State::Free;
  r.transform = nullptr;
  Hooks& hooks = _hooks[slot];
  // Emptying the hooks lets go of whatever the callbacks captured now, and not when the slot is
  // next used.
  hooks.onStart = nullptr;
  hooks.onUpdate = nullptr;
  hooks.onComplete = nullptr;
  hooks.value = std::monostate{};
  _free.push_back(slot);
}

}  // namespace engine
