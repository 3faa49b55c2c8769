#pragma once
// OnCollision: raises designer responses when a collision with an object carrying one of the
// listed tags begins or ends. The other party is the other body's object when it has one.
#include <string>
#include <vector>

#include "engine/assets/Registry.h"
#include "engine/core/ResponseEvent.h"
#include "engine/scene/Component.h"
#include "engine/scene/SceneObject.h"

namespace Helpers {

class OnCollision : public engine::Component {
 public:
  engine::ResponseEvent<engine::SceneObject&> collisionEnter;
  engine::ResponseEvent<engine::SceneObject&> collisionExit;
  /// Tag names that count (exact, case-sensitive).
  std::vector<std::string> tags;

  static void RegisterFields(engine::TypeBuilder<OnCollision>& t) {
    t.Field("collisionEnter", &OnCollision::collisionEnter)
        .Field("collisionExit", &OnCollision::collisionExit)
        .Field("tags", &OnCollision::tags);
  }

 protected:
  void OnCollisionEnter(const engine::Collision& collision) override;
  void OnCollisionExit(const engine::Collision& collision) override;

 private:
  void Respond(engine::ResponseEvent<engine::SceneObject&>& response,
               const engine::Collision& collision);
};

}  // namespace Helpers
