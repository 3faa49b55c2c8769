/*
 * Each update first makes sure a usable camera is cached, then turns the object towards it;
 * without one, the rotation stays.
 */
#include "camera/Billboard.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"

namespace Helpers {

void Billboard::Update() {
  if (!main || main->isDestroying()) main = engine::Camera::main(world());
  if (!main) return;
  transform().LookAt(main->transform().position(), glm::vec3(0.0f, 1.0f, 0.0f));
}

}  // namespace Helpers
