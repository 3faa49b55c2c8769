// Transparent items back to front, then particles: whole systems back to front, billboards (or
// mesh instances) within the quality's budget.
#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/camera/Camera.h"
#include "engine/fx/Material.h"
#include "engine/fx/Mesh.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/render/GlesRendererState.h"
#include "engine/scene/Transform.h"

namespace engine::render {

// Gathers live particles into two forms: mesh particles become instanced batches over the shared
// instance list, the rest become billboards in particleInstances. The billboard batches are then
// sorted and merged, so DrawParticles can walk them in order.
void GlesRenderer::Impl::CollectParticles(World& world, const Camera& camera) {
  particleInstances.clear();
  particleBatches.clear();
  particleMeshBatches.clear();
  particleSystems.clear();
  ParticleSystem::GetEnabled(world, particleSystems);
  // The budget is spent in the order the systems were gathered, before any sorting by distance.
  // With 100 left, a system of 150 draws its first 100 and the systems after it draw none.
  int budget = kTiers[tier].particleBudget;
  for (ParticleSystem* system : particleSystems) {
    if (budget <= 0) break;
    if (!system->isActiveAndEnabled() || system->particleCount() == 0) continue;
    const ParticleRenderer& pr = system->renderer;
    const Material* material = pr.material != nullptr ? pr.material : &Material::Default("Sprite");
    const std::span<const Particle> all = system->particles();
    const int count = std::min(static_cast<int>(all.size()), budget);
    budget -= count;
    const glm::mat4 toWorld = system->simulationToWorldMatrix();
    stats.particles += count;
    if (pr.renderMode == ParticleRenderMode::Mesh && pr.mesh != nullptr &&
        !pr.mesh->subMeshes().empty()) {
      Batch b;
      b.mesh = pr.mesh;
      b.material = material;
      // This list is not cleared here: it may hold other instances already, so the batch starts at
      // its present end.
      b.instanceStart = static_cast<int>(instances.size());
      b.instanceCount = count;
      b.transparent = material->renderQueue() >= kRenderQueueTransparent;
      b.castShadows = false;
      for (int i = 0; i < count; ++i) {
        const Particle& p = all[static_cast<std::size_t>(i)];
        const glm::mat4 m = glm::scale(glm::translate(toWorld, p.position), glm::vec3(p.size));
        instances.push_back({m, p.color * pr.tint * material->color()});
      }
      // One flag serves the whole batch: its particles add only a translation and a uniform scale
      // to the same matrix, which leave the handedness alone while sizes are positive.
      b.mirrored = IsMirrored(toWorld);
      particleMeshBatches.push_back(b);
      continue;
    }
    ParticleBatch b;
    b.material = material;
    b.start = static_cast<int>(particleInstances.size());
    b.count = count;
    // Measured from the origin of the simulation space, not from the particles themselves.
    b.distance = glm::distance(glm::vec3(toWorld[3]), camera.transform().position());
    for (int i = 0; i < count; ++i) {
      const Particle& p = all[static_cast<std::size_t>(i)];
      particleInstances.push_back(
          {glm::vec4(glm::vec3(toWorld * glm::vec4(p.position, 1.0f)), p.size), p.color * pr.tint});
    }
    particleBatches.push_back(b);
  }
  // Whole systems back to front; inside a system particles stay in age order.
  std::sort(particleBatches.begin(), particleBatches.end(),
            [](const ParticleBatch& a, const ParticleBatch& b) { return a.distance > b.distance; });
  // Neighbours in that order sharing a material draw as one call: the instances go in the
  // same order, so the picture is the same with fewer draws (a level's bursts share a sprite).
  particleSorted.clear();
  // The count of batches kept, and the next slot to write. It never passes i, so the list is
  // compacted in place. Sorted batches of 10, 5 and 7 particles, the first two sharing a material,
  // become two: start 0 with 15 and start 15 with 7.
  std::size_t merged = 0;
  for (std::size_t i = 0; i < particleBatches.size(); ++i) {
    ParticleBatch b = particleBatches[i];
    // Taken before b.start is rewritten: the old start indexes particleInstances, the new one
    // particleSorted.
    const auto first = particleInstances.begin() + b.start;
    b.start = static_cast<int>(particleSorted.size());
    particleSorted.insert(particleSorted.end(), first, first + b.count);
    if (merged > 0 && particleBatches[merged - 1].material == b.material) {
      // The copied instances directly follow the previous batch's, so a larger count is enough to
      // cover them.
      particleBatches[merged - 1].count += b.count;
    } else {
      particleBatches[merged++] = b;
    }
  }
  particleBatches.resize(merged);
  // The batches' starts now refer to the sorted list. Swapping keeps both allocations for the next
  // frame.
  particleInstances.swap(particleSorted);
}

void GlesRenderer::Impl::DrawTransparent(const Camera& camera) {
  DrawBatches(batches, true);
  DrawParticles(camera);
}

void GlesRenderer::Impl::DrawParticles(const Camera& camera) {
  if (!particleMeshBatches.empty()) {
    DrawBatches(particleMeshBatches, false);
    DrawBatches(particleMeshBatches, true);
  }
  if (particleBatches.empty()) return;
  glBindVertexArray(particleVao);
  Upload(particleBuffer, particleCapacity, particleInstances.data(),
         particleInstances.size() * sizeof(ParticleInstance));
  UseProgram(particleProgram);
  glUniformMatrix4fv(particleProgram.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glUniform3fv(particleProgram.right, 1, glm::value_ptr(camera.transform().right()));
  glUniform3fv(particleProgram.up, 1, glm::value_ptr(camera.transform().up()));
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  // Billboards write no depth, so one cannot cut away another that overlaps it and is drawn later.
  glDepthMask(GL_FALSE);
  static const int kMainTex = Material::PropertyToID("_MainTex");
  for (const ParticleBatch& b : particleBatches) {
    const Texture* main = b.material->GetTexture(kMainTex);
    ApplyMaterial(particleProgram, *b.material, main != nullptr ? main : &particleTexture);
    // ES 3.0 has no base-instance draws, so the per-instance pointers move to the batch's first
    // instance instead: attribute 1 is position and size, attribute 2 the colour one vec4 further
    // on. Both pointers take the buffer bound at the time of the call.
    const std::uintptr_t base = static_cast<std::uintptr_t>(b.start) * sizeof(ParticleInstance);
    glBindBuffer(GL_ARRAY_BUFFER, particleBuffer);
    glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                          reinterpret_cast<const void*>(base));
    glVertexAttribPointer(2, 4, GL_FLOAT, GL_FALSE, sizeof(ParticleInstance),
                          reinterpret_cast<const void*>(base + sizeof(glm::vec4)));
    glDrawArraysInstanced(GL_TRIANGLE_STRIP, 0, 4, b.count);
    ++stats.drawCalls;
  }
  // Depth writes go back on here, since a depth clear also obeys the mask.
  glDepthMask(GL_TRUE);
}
}  // namespace engine::render
