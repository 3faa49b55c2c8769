// The full-screen passes (height fog) over the scene image, ping-ponging between two targets,
// and the full-screen copy.
#include <glm/gtc/type_ptr.hpp>

#include "engine/camera/Camera.h"
#include "engine/fx/Material.h"
#include "engine/fx/PostProcess.h"
#include "engine/render/GlesRendererState.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"

namespace engine::render {

/// Runs the full-screen passes of one group over the scene image: those whose material's
/// queue is below the transparent band (`underTransparent`: they see only opaque depth, so the
/// transparent layer goes over them), or the rest. Returns the target holding the result.
const Target* GlesRenderer::Impl::RunPostPasses(World& world, const Camera& camera,
                                                bool underTransparent) {
  const Target* source = &scene;
  PostProcess* passes = world.FindService<PostProcess>();
  if (passes == nullptr || passes->passes().empty()) return source;
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDepthMask(GL_FALSE);
  glBindVertexArray(emptyVao);
  int next = 0;
  for (std::size_t i = 0; i < passes->passes().size(); ++i) {
    const PostProcess::Pass& pass = passes->passes()[i];
    if (pass.material == nullptr) continue;
    if ((pass.material->renderQueue() < kRenderQueueTransparent) != underTransparent) continue;
    if (&pass.material->shader() != fogShader) {
      cache.ReportOnce(pass.material, [&] {
        return "GlesRenderer: full-screen material '" + pass.material->name() + "' uses shader " +
               pass.material->shader().name + ", which has no full-screen pass; skipped";
      });
      continue;
    }
    if (pass.beforeDraw) pass.beforeDraw();
    Target& out = post[next];
    if (!EnsureTarget(out, TargetKind::ColorOnly, scene.width, scene.height)) return source;
    glBindFramebuffer(GL_FRAMEBUFFER, out.fbo);
    glViewport(0, 0, out.width, out.height);
    UseProgram(fogProgram);
    ApplyMaterial(fogProgram, *pass.material, nullptr);
    glUniform3fv(fogProgram.worldCameraPos, 1, glm::value_ptr(camera.transform().position()));
    // The image so far replaces _MainTex (unit 0).
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, source->color);
    glActiveTexture(GL_TEXTURE0 + kDepthUnit);
    glBindTexture(GL_TEXTURE_2D, scene.depth);
    glActiveTexture(GL_TEXTURE0);
    glDrawArrays(GL_TRIANGLES, 0, 3);
    ++stats.drawCalls;
    source = &out;
    next = 1 - next;
  }
  return source;
}

void GlesRenderer::Impl::DrawFullScreenCopy(GLuint texture) {
  glBindVertexArray(emptyVao);
  UseProgram(copyProgram);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, texture);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  ++stats.drawCalls;
}

bool GlesRenderer::Impl::HasPostPasses(World& world) {
  const PostProcess* passes = world.FindService<PostProcess>();
  return passes != nullptr && !passes->passes().empty();
}

}  // namespace engine::render
