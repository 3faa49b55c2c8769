/*
 * Both collision callbacks go through Respond, which compares the other object's tag with the list
 * and passes that object to the matching response.
 */
#include "triggers/OnCollision.h"

#include <algorithm>

#include "engine/physics/Collision.h"

namespace Helpers {

void OnCollision::Respond(engine::ResponseEvent<engine::SceneObject&>& response,
                          const engine::Collision& collision) {
  engine::SceneObject& other = collision.sceneObject();
  // An empty list matches nothing, and a tag listed twice still invokes once.
  if (std::find(tags.begin(), tags.end(), other.tag()) != tags.end()) response.Invoke(other);
}

void OnCollision::OnCollisionEnter(const engine::Collision& collision) {
  Respond(collisionEnter, collision);
}

void OnCollision::OnCollisionExit(const engine::Collision& collision) {
  Respond(collisionExit, collision);
}

}  // namespace Helpers
