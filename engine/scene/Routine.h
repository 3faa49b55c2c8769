#pragma once
// Routines: C++20 coroutines owned by a component, resumed by the world once per frame.
//
//   engine::Routine Blink() {
//     while (true) { Toggle(); co_await engine::Seconds(0.5f); }
//   }
//   StartRoutine(Blink());
//
// A routine runs at once up to its first wait. Every wait lasts at least one frame. A routine
// stops when its component is destroyed or its object is deactivated (not when only the
// component is disabled). Waiting and resuming never allocate; starting one allocates its frame.
#include <cstdint>
#include <exception>
#include <utility>

#include "engine/core/Portability.h"

namespace engine {

class World;

/// Names a started routine, for StopRoutine. Stale ids are ignored.
struct RoutineId {
  std::uint32_t index = 0;
  std::uint32_t serial = 0;  // 0: none
  explicit operator bool() const { return serial != 0; }
};

namespace detail {

enum class WaitKind : std::uint8_t { None, NextFrame, Seconds, RealSeconds, Until };

struct Wait {
  WaitKind kind = WaitKind::None;
  std::int64_t frame = 0;  // frame in which the wait began
  double until = 0.0;      // Seconds / RealSeconds: clock value at which it ends
  const void* context = nullptr;
  bool (*condition)(const void*) = nullptr;  // Until
};

struct RoutinePromise;
using RoutineHandle = CoroutineHandle<RoutinePromise>;

}  // namespace detail

class [[nodiscard]] Routine {
 public:
  using promise_type = detail::RoutinePromise;

  Routine(Routine&& other) noexcept : _handle(std::exchange(other._handle, nullptr)) {}
  Routine& operator=(Routine&& other) noexcept;
  Routine(const Routine&) = delete;
  ~Routine();

 private:
  friend struct detail::RoutinePromise;
  friend class World;
  explicit Routine(detail::RoutineHandle handle) : _handle(handle) {}
  detail::RoutineHandle Release() { return std::exchange(_handle, nullptr); }
  detail::RoutineHandle _handle;
};

namespace detail {

struct RoutinePromise {
  Wait wait;
  World* world = nullptr;

  Routine get_return_object() { return Routine(RoutineHandle::from_promise(*this)); }
  SuspendAlways initial_suspend() noexcept { return {}; }
  SuspendAlways final_suspend() noexcept { return {}; }
  void return_void() {}
  void unhandled_exception() { std::terminate(); }
};

/// Records a wait on the awaiting routine's promise (the world reads it each frame).
void BeginWait(RoutineHandle handle, Wait wait);

template <class Derived>
struct WaitAwaiter {
  bool await_ready() const noexcept { return false; }
  void await_resume() const noexcept {}
};

}  // namespace detail

/// Resumes in the next frame.
struct NextFrame : detail::WaitAwaiter<NextFrame> {
  void await_suspend(detail::RoutineHandle h) const {
    detail::BeginWait(h, {.kind = detail::WaitKind::NextFrame});
  }
};

/// Resumes once `seconds` of scaled game time have passed (and at least one frame).
struct Seconds : detail::WaitAwaiter<Seconds> {
  explicit Seconds(float s) : seconds(s) {}
  float seconds;
  void await_suspend(detail::RoutineHandle h) const;
};

/// Resumes once `seconds` of unscaled (real) time have passed (and at least one frame).
struct RealSeconds : detail::WaitAwaiter<RealSeconds> {
  explicit RealSeconds(float s) : seconds(s) {}
  float seconds;
  void await_suspend(detail::RoutineHandle h) const;
};

/// Resumes in the first later frame in which `condition()` is true. The condition is checked
/// once per frame from the next frame on.
template <class F>
struct Until : detail::WaitAwaiter<Until<F>> {
  explicit Until(F f) : condition(std::move(f)) {}
  F condition;
  void await_suspend(detail::RoutineHandle h) const {
    detail::BeginWait(
        h, {.kind = detail::WaitKind::Until, .context = this, .condition = [](const void* self) {
              return static_cast<bool>(static_cast<const Until*>(self)->condition());
            }});
  }
};

}  // namespace engine
