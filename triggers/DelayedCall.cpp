/*
 * Start launches a single routine that sleeps for `delay` and then invokes `call`; nothing here
 * repeats or restarts it.
 */
#include "triggers/DelayedCall.h"

namespace Helpers {

void DelayedCall::RegisterFields(engine::TypeBuilder<DelayedCall>& t) {
  t.Field("call", &DelayedCall::call).Field("delay", &DelayedCall::delay);
}

void DelayedCall::Start() {
  StartRoutine(Wait());
}

engine::Routine DelayedCall::Wait() {
  co_await engine::Seconds(delay);
  call.Invoke();
}

}  // namespace Helpers
