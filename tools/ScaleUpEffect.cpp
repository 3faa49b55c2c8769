/*
 * Reads the present scale as the tween's target before zeroing it, so the object grows back to it.
 */
#include "tools/ScaleUpEffect.h"

#include "engine/scene/Transform.h"
#include "engine/tween/Tween.h"

namespace Tools {

void ScaleUpEffect::Play(float duration) {
  const glm::vec3 target = transform().localScale();
  transform().SetLocalScale(glm::vec3(0.0f));
  engine::Tween::Scale(transform(), target, duration);
}

}  // namespace Tools
