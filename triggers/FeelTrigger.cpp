#include "triggers/FeelTrigger.h"

#include "engine/core/Log.h"

namespace Core::ActionTriggers {

void FeelTrigger::Trigger() {
  for (const auto& feedback : feedbacks) {
    // An empty or destroyed entry is a set-up fault: skip it rather than play through null.
    if (!feedback) {
      engine::Log::Error("FeelTrigger: feedback player missing");
      continue;
    }
    feedback->PlayFeedbacks();
  }
}

}  // namespace Core::ActionTriggers
