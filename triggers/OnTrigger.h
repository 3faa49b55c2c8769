#pragma once
// OnTrigger: raises designer responses when an object with one of the listed tags enters or
// leaves this object's trigger volume; optionally destroys this object afterwards.
#include <vector>

#include "engine/assets/Registry.h"
#include "engine/core/ResponseEvent.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"
#include "triggers/Tag.h"

namespace Helpers {

class OnTrigger : public engine::Component {
 public:
  /// Responses, with the entering or leaving object.
  engine::ResponseEvent<engine::SceneObject&> triggerEnter;
  engine::ResponseEvent<engine::SceneObject&> triggerExit;
  bool destroyOnEnter = false;
  bool destroyOnExit = false;
  /// Tags that count (exact, case-sensitive).
  std::vector<Tag> tags;

  static void RegisterFields(engine::TypeBuilder<OnTrigger>& t) {
    t.Field("triggerEnter", &OnTrigger::triggerEnter)
        .Field("triggerExit", &OnTrigger::triggerExit)
        .Field("destroyOnEnter", &OnTrigger::destroyOnEnter)
        .Field("destroyOnExit", &OnTrigger::destroyOnExit)
        .Field("tags", &OnTrigger::tags);
  }

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
  void OnTriggerExit(engine::Collider& other) override;

 private:
  bool Counts(const engine::SceneObject& other) const;
  void Respond(engine::ResponseEvent<engine::SceneObject&>& response, engine::SceneObject& other,
               bool destroy);
  bool _destroyQueued = false;
};

}  // namespace Helpers
