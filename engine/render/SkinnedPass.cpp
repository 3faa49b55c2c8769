// Skinned meshes: each draws alone (never batched), its bones uploaded before the draw.
#include <algorithm>

#include <glm/gtc/type_ptr.hpp>

#include "engine/fx/SkinnedMeshRenderer.h"
#include "engine/render/GlesRendererState.h"

namespace engine::render {

void GlesRenderer::Impl::SetSkin(const Batch& b, const ProgramInfo& p, const GpuMesh& mesh) {
  const bool skin = b.skinned && mesh.skinned;
  glUniform1i(p.skinned, skin ? 1 : 0);
  if (!skin) return;
  static_cast<const SkinnedMeshRenderer*>(b.renderer)->GetSkinMatrices(skinMatrices);
  const std::size_t n = std::min<std::size_t>(skinMatrices.size(), kMaxBones);
  if (n > 0)
    glUniformMatrix4fv(p.bones, static_cast<GLsizei>(n), GL_FALSE, glm::value_ptr(skinMatrices[0]));
}

}  // namespace engine::render
