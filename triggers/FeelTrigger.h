#pragma once
// FeelTrigger: plays designer-made feedback sequences on a named global event.
#include <vector>

#include "engine/fx/FeedbackPlayer.h"
#include "engine/scene/Ref.h"
#include "triggers/BaseTrigger.h"

namespace Core::ActionTriggers {

class FeelTrigger : public BaseTrigger {
 public:
  /// Designer-set: played in array order.
  std::vector<engine::Ref<engine::FeedbackPlayer>> feedbacks;

  /// Plays every feedback player; missing entries are refused with an error line.
  void Trigger() override;

  static void RegisterFields(engine::TypeBuilder<FeelTrigger>& t) {
    t.Field("eventName", &FeelTrigger::eventName).Field("feedbacks", &FeelTrigger::feedbacks);
  }
};

}  // namespace Core::ActionTriggers
