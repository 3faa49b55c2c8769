/*
 * Enter and exit contacts share Respond, which filters by tag, invokes the response and may then
 * queue this object's destruction. The queued flag is shared, so an enter that destroys also
 * silences a later exit.
 */
#include "triggers/OnTrigger.h"

#include <algorithm>

#include "engine/physics/Collider.h"
#include "engine/scene/World.h"

namespace Helpers {

// An empty tag list counts nobody.
bool OnTrigger::Counts(const engine::SceneObject& other) const {
  return std::any_of(tags.begin(), tags.end(),
                     [&](const Tag& tag) { return other.CompareTag(tag.value); });
}

void OnTrigger::Respond(engine::ResponseEvent<engine::SceneObject&>& response,
                        engine::SceneObject& other, bool destroy) {
  // Destruction waits for the frame's end; later contacts of this frame must not fire again.
  if (_destroyQueued || !Counts(other)) return;
  // Invoked before destruction is requested, so handlers run first.
  response.Invoke(other);
  if (destroy) {
    _destroyQueued = true;
    world().Destroy(sceneObject());
  }
}

void OnTrigger::OnTriggerEnter(engine::Collider& other) {
  Respond(triggerEnter, other.sceneObject(), destroyOnEnter);
}

void OnTrigger::OnTriggerExit(engine::Collider& other) {
  Respond(triggerExit, other.sceneObject(), destroyOnExit);
}

}  // namespace Helpers
