// Shadows: High draws a shadow map from the light over the track ahead; Mid shades soft blobs
// under the casters nearest the view's focus.
#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/camera/Camera.h"
#include "engine/fx/Renderer.h"
#include "engine/render/GlesRendererState.h"
#include "engine/scene/Transform.h"

namespace engine::render {

void GlesRenderer::Impl::CollectBlobs(const RendererRegistry* registry, const Camera& camera,
                                      const Frustum& view) {
  blobs.clear();
  blobShades.clear();
  blobCandidates.clear();
  if (registry == nullptr) return;
  const glm::vec3 focus =
      camera.transform().position() + camera.transform().forward() * kShadowFocusDistance;
  for (const Renderer* r : registry->renderers()) {
    if (!r->castShadows || r->drawMesh() == nullptr) continue;
    const Bounds b = r->bounds();
    const float radius = std::max(b.extents.x, b.extents.z) * 1.2f;
    if (radius <= 0.0f || radius > kMaxBlobRadius) continue;
    // Every fragment pays for every blob: one that shades nothing in view is left out. The
    // shade reaches the radius across and fades out four radii below the caster.
    const float bottom = b.min().y;
    Bounds shade;
    shade.center = {b.center.x, bottom - 2.0f * radius + 0.01f, b.center.z};
    shade.extents = {radius, 2.0f * radius + 0.01f, radius};
    if (!view.Touches(shade)) continue;
    // The shader takes the inverse radius: multiplies instead of divisions per fragment.
    blobCandidates.push_back({glm::vec4(b.center.x, bottom, b.center.z, 1.0f / radius), shade,
                              glm::distance(b.center, focus)});
  }
  const std::size_t keep = std::min<std::size_t>(blobCandidates.size(), kMaxBlobs);
  std::partial_sort(blobCandidates.begin(), blobCandidates.begin() + static_cast<long>(keep),
                    blobCandidates.end(), [](const BlobCandidate& a, const BlobCandidate& b) {
                      return a.distance < b.distance;
                    });
  for (std::size_t i = 0; i < keep; ++i) {
    blobs.push_back(blobCandidates[i].blob);
    blobShades.push_back(blobCandidates[i].shade);
  }
}

bool GlesRenderer::Impl::ShadeFor(const Batch& b) {
  const ShadowKind kind = kTiers[tier].shadows;
  if (kind == ShadowKind::None || !b.receiveShadows) return false;
  // A little wider than the batch: its fragments' interpolated positions may stray past the
  // box by a rounding error.
  Bounds box = b.bounds;
  box.extents += glm::vec3(0.01f);
  if (kind == ShadowKind::Map) {
    // Outside the map's box the lookup says lit.
    return !shadowMapFailed && (!b.hasBounds || Frustum(shadowMatrix).Touches(box));
  }
  // Blobs whose shade cannot reach the batch multiply its fragments by exactly one.
  batchBlobs.clear();
  for (std::size_t i = 0; i < blobs.size(); ++i) {
    if (!b.hasBounds || blobShades[i].Intersects(box)) batchBlobs.push_back(blobs[i]);
  }
  return !batchBlobs.empty();
}

void GlesRenderer::Impl::ComputeShadowMatrix(const Camera& camera) {
  const glm::vec3 focus =
      camera.transform().position() + camera.transform().forward() * kShadowFocusDistance;
  glm::vec3 dir = owner->lighting.lightDirection;
  dir = glm::length(dir) > 1e-6f ? glm::normalize(dir) : glm::vec3(0.0f, -1.0f, 0.0f);
  const glm::vec3 up = std::abs(dir.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  const glm::mat4 view = glm::lookAtLH(focus - dir * (kShadowDepth * 0.5f), focus, up);
  const glm::mat4 proj = glm::orthoLH_NO(-kShadowHalfSize, kShadowHalfSize, -kShadowHalfSize,
                                         kShadowHalfSize, 0.0f, kShadowDepth);
  shadowMatrix = proj * view;
  // Snap the map to whole texels so shadow edges hold still while the camera glides.
  const float halfTexels = kShadowMapSize * 0.5f;
  const glm::vec4 origin = shadowMatrix * glm::vec4(0.0f, 0.0f, 0.0f, 1.0f) * halfTexels;
  const glm::vec2 snap = (glm::round(glm::vec2(origin)) - glm::vec2(origin)) / halfTexels;
  shadowMatrix = glm::translate(glm::mat4(1.0f), glm::vec3(snap, 0.0f)) * shadowMatrix;
}

void GlesRenderer::Impl::RenderShadowMap() {
  if (shadowMapFailed) return;
  // A driver that cannot make the map draws High without shadows (said once, by MakeTarget).
  if (!EnsureTarget(shadow, TargetKind::Shadow, kShadowMapSize, kShadowMapSize)) {
    shadowMapFailed = true;
    return;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, shadow.fbo);
  glViewport(0, 0, kShadowMapSize, kShadowMapSize);
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  // Both faces: thin and open meshes cast too; the offset keeps lit faces out of their own
  // shadow.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  UseProgram(depthProgram);
  glUniformMatrix4fv(depthProgram.viewProj, 1, GL_FALSE, glm::value_ptr(shadowMatrix));
  for (const Batch& b : batches) {
    if (b.transparent || !b.castShadows) continue;
    DrawBatch(b, depthProgram, true, false);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}
}  // namespace engine::render
