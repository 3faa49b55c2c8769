/*
 * Turns a texture's pixel size, pivot and flips into a placement for a shared quad mesh. Awake
 * fetches the quad, and until then drawMesh returns nullptr. The matrix and the local bounds both
 * build on size() and use the same pivot offset, so a change to one must be made in the other.
 */
#include "engine/fx/SpriteRenderer.h"

#include <glm/gtc/matrix_transform.hpp>

#include "engine/fx/MeshLibrary.h"
#include "engine/scene/World.h"

namespace engine {

void SpriteRenderer::Awake() {
  _quad = world().Service<MeshLibrary>().Builtin("quad");
}

glm::vec2 SpriteRenderer::size() const {
  // Written as a negated test so that NaN is turned away along with zero and negative values.
  if (sprite == nullptr || !(pixelsPerUnit > 0.0f)) return glm::vec2(0.0f);
  return glm::vec2(static_cast<float>(sprite->width()), static_cast<float>(sprite->height())) /
         pixelsPerUnit;
}

const Mesh* SpriteRenderer::drawMesh() const {
  return size() != glm::vec2(0.0f) ? _quad : nullptr;
}

glm::mat4 SpriteRenderer::drawMatrix() const {
  const glm::vec2 s = size();
  // Flips mirror about the pivot: the offset flips with the sprite.
  const glm::vec2 mirror(flipX ? -1.0f : 1.0f, flipY ? -1.0f : 1.0f);
  // A 2 x 1 sprite with pivot (0, 0) has its centre at (1, 0.5); flipX moves that to (-1, 0.5).
  const glm::vec2 offset = (glm::vec2(0.5f) - pivot) * s * mirror;
  return transform().localToWorldMatrix() *
         glm::translate(glm::mat4(1.0f), glm::vec3(offset, 0.0f)) *
         glm::scale(glm::mat4(1.0f), glm::vec3(s * mirror, 1.0f));
}

Bounds SpriteRenderer::localBounds() const {
  const glm::vec2 s = size();
  const glm::vec2 mirror(flipX ? -1.0f : 1.0f, flipY ? -1.0f : 1.0f);
  // Only the centre is mirrored; the half size stays positive.
  return {glm::vec3((glm::vec2(0.5f) - pivot) * s * mirror, 0.0f), glm::vec3(s * 0.5f, 0.0f)};
}

}  // namespace engine
