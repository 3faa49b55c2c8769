#pragma once
// TweenSystem: the world's tweens and delayed calls (made by World::Service<TweenSystem>() on
// first use; game code makes tweens through engine/tween/Tween.h).
//
// Design notes:
// - Records live in a pool and are reused; handles are (system, slot, generation). An ended
//   record stays in its running list until the end of the next pass over that list, so a slot is
//   never reused while a pass could still meet it, and a callback is never destroyed while it runs.
// - Hot data (times, values, target) sits in a plain array; callbacks and value accessors live
//   apart in a deque whose elements never move, so a callback may make new tweens while it runs.
// - Clock: a tween's time starts at the tween stage of the frame it is made in (made after that
//   stage, or in one of its callbacks, it first advances in the next frame). It reads its start
//   value when it first runs after its delay. Delayed calls work the same at their own stage.
// - A tween bound to an object (a transform's object, a component owner) ends silently, without
//   OnComplete, at its first step after that object is deleted.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <variant>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Object.h"
#include "engine/scene/World.h"
#include "engine/tween/Ease.h"
#include "engine/tween/TweenHandle.h"

namespace engine {

class Tween;
class Transform;

namespace detail {
template <class T>
struct ValueAccess {
  std::function<T()> get;  // may be empty when the start is given
  std::function<void(T)> set;
};
using AnyValueAccess = std::variant<std::monostate, ValueAccess<float>, ValueAccess<glm::vec2>,
                                    ValueAccess<glm::vec3>, ValueAccess<glm::vec4>>;
}  // namespace detail

class TweenSystem : public WorldService, public WorldSystem {
 public:
  explicit TweenSystem(World& world);
  ~TweenSystem() override;
  TweenSystem(const TweenSystem&) = delete;
  TweenSystem& operator=(const TweenSystem&) = delete;

  /// Tweens waiting for their delay or running.
  std::size_t tweenCount() const { return _tweens.alive; }
  /// Delayed calls not yet made.
  std::size_t delayedCallCount() const { return _calls.alive; }

  /// Ends every tween and delayed call whose target is `target`; with `complete` each jumps to
  /// its end and completes. Returns how many ended.
  int Kill(const void* target, bool complete = false);
  /// The same for everything bound to `object` (tweens of its transform, tweens and delayed calls
  /// owned by it or by one of its components).
  int KillBoundTo(const Object& object, bool complete = false);

  void RunStage(World& world, FrameStage stage) override;

 private:
  friend class Tween;
  friend class TweenHandle;

  enum class Kind : std::uint8_t {
    Position,  // world
    LocalPosition,
    LocalScale,
    Rotation,  // world
    LocalRotation,
    PunchPosition,  // local
    PunchScale,
    PunchRotation,  // local
    Float,
    Vec2,
    Vec3,
    Vec4,
    Fade,
    Call,
  };
  enum class State : std::uint8_t { Free, Alive, Ended };
  enum class Shape : std::uint8_t { Float, Vec2, Vec3, Vec4, Rotation, None };

  struct Record {
    double elapsed = 0.0;    // in the current loop
    double delayLeft = 0.0;  // seconds still to wait before it begins
    double inverseDuration = 0.0;
    float duration = 0.0f;
    float elasticity = 1.0f;
    std::int64_t createdFrame = 0;
    Transform* transform = nullptr;  // valid while `life` is live
    ObjectHandle life;               // slot 0: bound to nothing
    ObjectHandle object;             // the scene object it belongs to, for KillBoundTo
    const void* target = nullptr;
    // Vectors: a = start, b = end. Rotations: quaternions as (x, y, z, w); c = axis and angle of
    // the turn from a to b, or the Euler degrees of an Euler target. Punches: c = the punch.
    glm::vec4 a{0.0f};
    glm::vec4 b{0.0f};
    glm::vec4 c{0.0f};
    std::uint32_t generation = 1;
    int loops = 1;  // -1: endless
    int completedLoops = 0;
    int vibrato = 10;
    Kind kind = Kind::Call;
    State state = State::Free;
    Ease ease = Ease::OutQuad;
    LoopType loopType = LoopType::Restart;
    std::uint8_t axisMask = 0x7;  // position axes a move writes
    bool unscaled = false;
    bool relative = false;
    bool snapping = false;
    bool hasFrom = false;
    bool eulerTarget = false;  // c holds the target's Euler degrees until it begins
    bool spin = false;         // a relative Euler turn: a * Euler(c * e)
    bool begun = false;
    bool hasOnStart = false;
    bool hasOnUpdate = false;
  };
  struct Hooks {
    std::function<void()> onStart;
    std::function<void()> onUpdate;
    std::function<void()> onComplete;
    detail::AnyValueAccess value;
  };
  struct List {
    std::vector<std::uint32_t> items;  // slots, in creation order
    std::size_t alive = 0;
    std::size_t ended = 0;  // ended records still in `items`
  };

  // Creation (through Tween). An empty handle when refused.
  TweenHandle AddTransformTween(Kind kind, Transform& transform, const glm::vec4& end,
                                float duration, std::uint8_t axisMask = 0x7);
  TweenHandle AddRotation(Kind kind, Transform& transform, const glm::quat& end, float duration);
  TweenHandle AddEulerRotation(Kind kind, Transform& transform, const glm::vec3& degrees,
                               float duration);
  TweenHandle AddPunch(Kind kind, Transform& transform, const glm::vec3& punch, float duration,
                       int vibrato, float elasticity, bool snapping);
  TweenHandle AddValue(Kind kind, ObjectHandle life, ObjectHandle object,
                       detail::AnyValueAccess access, const glm::vec4& end, float duration,
                       bool hasFrom, const glm::vec4& from);
  TweenHandle AddCall(ObjectHandle life, ObjectHandle object, float seconds,
                      std::function<void()> call, bool unscaled);
  std::uint32_t Allocate(Kind kind, float duration);
  TweenHandle HandleOf(std::uint32_t slot) const;

  // Handles and lookups across worlds.
  static TweenSystem* Find(std::uint32_t id);
  static int KillInAll(const void* target, bool complete);
  Record* Live(const TweenHandle& handle);
  void SetFrom(const TweenHandle& handle, Shape shape, const glm::vec4& value);
  static Shape ShapeOf(const Record& r);

  // Running.
  void RunPass(List& list, const Time& time);
  void Step(std::uint32_t slot, double dt);
  bool Begin(std::uint32_t slot);
  glm::vec4 ReadValue(std::uint32_t slot);
  bool WriteCommon(Record& r, float eased);
  void WriteAt(Record& r, float eased);
  void WriteFinal(Record& r);
  void Write(Record& r, const glm::vec4& value);
  void WriteValue(std::uint32_t slot, const glm::vec4& value);
  void WriteRotation(Record& r, const glm::quat& rotation);
  void ShiftLoops(Record& r, int count);
  bool TargetAlive(const Record& r) const;
  void CallUpdate(std::uint32_t slot);
  void Retire(std::uint32_t slot);
  void Finish(std::uint32_t slot);
  bool KillSlot(std::uint32_t slot, bool complete);
  template <class Match>
  int KillMatching(Match match, bool complete);
  void Compact(List& list);
  void Free(std::uint32_t slot);

  World& _world;
  std::uint32_t _id;
  std::vector<Record> _records;
  std::deque<Hooks> _hooks;  // by slot; never moves
  std::vector<std::uint32_t> _free;
  List _tweens;
  List _calls;
};

}  // namespace engine
