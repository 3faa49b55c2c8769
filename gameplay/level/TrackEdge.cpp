/*
 * Looks up the renderer on every call and keeps no box between calls.
 */
#include "gameplay/level/TrackEdge.h"

#include "engine/fx/Renderer.h"

engine::Bounds TrackEdge::WorldBounds() const {
  if (const engine::Renderer* renderer = GetComponent<engine::Renderer>())
    return renderer->bounds();
  return {transform().position(), glm::vec3(0.0f)};
}
