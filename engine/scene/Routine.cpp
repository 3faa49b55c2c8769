/*
 * Manages ownership of a coroutine frame and records what the coroutine waits for. The timed
 * awaiters turn a duration into an absolute end time, and BeginWait stores it on the promise with
 * the current frame.
 */
#include "engine/scene/Routine.h"

#include "engine/scene/World.h"

namespace engine {

Routine& Routine::operator=(Routine&& other) noexcept {
  if (this != &other) {
    if (_handle) _handle.destroy();
    // Emptying `other` keeps its destructor from destroying the same frame again.
    _handle = std::exchange(other._handle, nullptr);
  }
  return *this;
}

Routine::~Routine() {
  // Only a routine that was never started still owns its frame here.
  if (_handle) _handle.destroy();
}

namespace detail {

void BeginWait(RoutineHandle handle, Wait wait) {
  RoutinePromise& promise = handle.promise();
  World* world = promise.world;
  wait.frame = world != nullptr ? world->time().frameCount() : 0;
  promise.wait = wait;
}

}  // namespace detail

void Seconds::await_suspend(detail::RoutineHandle h) const {
  const World* world = h.promise().world;
  const double now = world != nullptr ? world->time().timeAsDouble() : 0.0;
  // At a clock of 10.0, Seconds(0.5f) ends at 10.5.
  detail::BeginWait(h, {.kind = detail::WaitKind::Seconds, .until = now + seconds});
}

void RealSeconds::await_suspend(detail::RoutineHandle h) const {
  const World* world = h.promise().world;
  const double now = world != nullptr ? world->time().unscaledTimeAsDouble() : 0.0;
  detail::BeginWait(h, {.kind = detail::WaitKind::RealSeconds, .until = now + seconds});
}

}  // namespace engine
