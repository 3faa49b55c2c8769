// Opaque items: culled to the view (or the shadow box), sorted so alike materials sit side by
// side, batched into instanced draws and drawn small first; then the debug lines.
#include <algorithm>
#include <cstring>

#include <glm/gtc/type_ptr.hpp>

#include "engine/fx/Material.h"
#include "engine/fx/Mesh.h"
#include "engine/fx/Renderer.h"
#include "engine/fx/SkinnedMeshRenderer.h"
#include "engine/fx/SpriteRenderer.h"
#include "engine/render/GlesRendererState.h"

namespace engine::render {
namespace {

// Instancing across materials: renderers that took their own copy of a material only to
// recolour it draw together, their "_Color" going in as the per-instance tint. Two materials
// draw alike when everything but "_Color" matches; the signature sorts them side by side and
// SameLookExceptColor confirms it (a signature can collide).
std::uint64_t Mix(std::uint64_t h, std::uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ull + (h << 6) + (h >> 2);
  return h;
}

std::uint64_t MixFloats(std::uint64_t h, const float* v, int n) {
  for (int i = 0; i < n; ++i) {
    std::uint32_t bits = 0;
    std::memcpy(&bits, &v[i], sizeof bits);
    h = Mix(h, bits);
  }
  return h;
}

std::uint64_t LookSignature(const Material& m) {
  std::uint64_t h = Mix(0, reinterpret_cast<std::uintptr_t>(&m.shader()));
  h = Mix(h, static_cast<std::uint64_t>(m.renderQueue()));
  for (const std::string& k : m.keywords())
    h = Mix(h, std::hash<std::string>{}(k));
  for (const ShaderProperty& p : m.shader().properties) {
    if (p.id == ColorId()) continue;
    switch (p.kind) {
      case ShaderPropertyKind::Float: {
        const float f = m.GetFloat(p.id);
        h = MixFloats(h, &f, 1);
        break;
      }
      case ShaderPropertyKind::Color:
      case ShaderPropertyKind::Vector: {
        const glm::vec4 v = m.GetVector(p.id);
        h = MixFloats(h, glm::value_ptr(v), 4);
        break;
      }
      case ShaderPropertyKind::Texture:
        h = Mix(h, reinterpret_cast<std::uintptr_t>(m.GetTexture(p.id)));
        break;
      case ShaderPropertyKind::Matrix: {
        const glm::mat4 v = m.GetMatrix(p.id);
        h = MixFloats(h, glm::value_ptr(v), 16);
        break;
      }
    }
  }
  return h;
}

bool SameLookExceptColor(const Material& a, const Material& b) {
  if (&a == &b) return true;
  if (&a.shader() != &b.shader() || a.renderQueue() != b.renderQueue() ||
      a.keywords() != b.keywords())
    return false;
  for (const ShaderProperty& p : a.shader().properties) {
    if (p.id == ColorId()) continue;
    switch (p.kind) {
      case ShaderPropertyKind::Float:
        if (a.GetFloat(p.id) != b.GetFloat(p.id)) return false;
        break;
      case ShaderPropertyKind::Color:
      case ShaderPropertyKind::Vector:
        if (a.GetVector(p.id) != b.GetVector(p.id)) return false;
        break;
      case ShaderPropertyKind::Texture:
        if (a.GetTexture(p.id) != b.GetTexture(p.id)) return false;
        break;
      case ShaderPropertyKind::Matrix:
        if (a.GetMatrix(p.id) != b.GetMatrix(p.id)) return false;
        break;
    }
  }
  return true;
}

}  // namespace

void GlesRenderer::Impl::CullAndSort(const Frustum& view, ShadowKind shadows) {
  // Items outside the view are left out, unless they may throw a shadow into it.
  const Frustum shadowBox(shadowMatrix);
  keyed.clear();
  for (const DrawItem& d : items) {
    const Bounds box =
        d.mesh->hasSkin() ? d.renderer->bounds() : TransformBounds(d.mesh->bounds(), d.matrix);
    const bool casts = shadows == ShadowKind::Map && d.renderer->castShadows &&
                       d.renderQueue < kRenderQueueTransparent;
    if (!view.Touches(box) && !(casts && shadowBox.Touches(box))) continue;
    keyed.push_back({d, d.renderQueue < kRenderQueueTransparent ? LookSignature(*d.material) : 0,
                     glm::length(box.extents), box});
  }
  // Opaque items: alike materials side by side, then by mesh. Transparent items: back to
  // front inside their queue and sorting order.
  const auto firstTransparent = std::partition_point(
      keyed.begin(), keyed.end(),
      [](const KeyedItem& k) { return k.item.renderQueue < kRenderQueueTransparent; });
  transparentStart = static_cast<std::size_t>(firstTransparent - keyed.begin());
  std::sort(keyed.begin(), firstTransparent, [](const KeyedItem& ka, const KeyedItem& kb) {
    const DrawItem& a = ka.item;
    const DrawItem& b = kb.item;
    if (a.renderQueue != b.renderQueue) return a.renderQueue < b.renderQueue;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    if (ka.look != kb.look) return ka.look < kb.look;
    if (a.mesh->uniqueId() != b.mesh->uniqueId()) return a.mesh->uniqueId() < b.mesh->uniqueId();
    if (a.subMesh != b.subMesh) return a.subMesh < b.subMesh;
    return a.material->uniqueId() < b.material->uniqueId();
  });
  const glm::vec3 eye = cameraPos;
  std::sort(firstTransparent, keyed.end(), [eye](const KeyedItem& ka, const KeyedItem& kb) {
    const DrawItem& a = ka.item;
    const DrawItem& b = kb.item;
    if (a.renderQueue != b.renderQueue) return a.renderQueue < b.renderQueue;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    const glm::vec3 da = glm::vec3(a.matrix[3]) - eye;
    const glm::vec3 db = glm::vec3(b.matrix[3]) - eye;
    return glm::dot(da, da) > glm::dot(db, db);
  });
}

void GlesRenderer::Impl::BuildBatches() {
  batches.clear();
  instances.clear();
  for (std::size_t i = 0; i < keyed.size(); ++i) {
    const DrawItem& item = keyed[i].item;
    const auto* sprite = dynamic_cast<const SpriteRenderer*>(item.renderer);
    const auto* skinned = dynamic_cast<const SkinnedMeshRenderer*>(item.renderer);
    const bool transparent = i >= transparentStart;
    const bool mirrored = IsMirrored(item.matrix);
    const bool isSkinned = skinned != nullptr && item.mesh->hasSkin();
    const Texture* spriteTexture = sprite != nullptr ? sprite->sprite : nullptr;
    Batch* last = batches.empty() ? nullptr : &batches.back();
    const bool joins = last != nullptr && !isSkinned && !last->skinned && last->mesh == item.mesh &&
                       last->subMesh == item.subMesh && last->sprite == spriteTexture &&
                       SameLookExceptColor(*last->material, *item.material) &&
                       last->transparent == transparent && last->mirrored == mirrored &&
                       last->castShadows == item.renderer->castShadows &&
                       last->receiveShadows == item.renderer->receiveShadows;
    if (!joins) {
      Batch b;
      b.mesh = item.mesh;
      b.subMesh = item.subMesh;
      b.material = item.material;
      b.renderer = item.renderer;
      b.sprite = spriteTexture;
      b.instanceStart = static_cast<int>(instances.size());
      b.transparent = transparent;
      b.castShadows = item.renderer->castShadows;
      b.receiveShadows = item.renderer->receiveShadows;
      b.mirrored = mirrored;
      b.skinned = isSkinned;
      b.renderQueue = item.renderQueue;
      b.sortingOrder = item.sortingOrder;
      b.index = static_cast<int>(batches.size());
      // A skinned mesh's box is its renderer's, which its pose may outgrow.
      b.bounds = keyed[i].box;
      b.hasBounds = !isSkinned;
      batches.push_back(b);
      last = &batches.back();
    } else {
      last->bounds = Bounds::FromMinMax(glm::min(last->bounds.min(), keyed[i].box.min()),
                                        glm::max(last->bounds.max(), keyed[i].box.max()));
    }
    const glm::vec4 tint = item.material->color();
    instances.push_back({item.matrix, sprite != nullptr ? sprite->color * tint : tint});
    ++last->instanceCount;
    last->size = std::max(last->size, keyed[i].size);
  }
  // Small things first: they stand on and in front of the large ones (ground, backdrop), whose
  // hidden fragments the depth test then turns away before they are shaded. On software GL the
  // ground drawn first and shaded again under everything on it cost a third of the opaque
  // pass. Within a queue and sorting order only; equal sizes keep their batching order (not
  // stable_sort: it takes a scratch buffer every frame).
  const auto opaqueEnd =
      std::find_if(batches.begin(), batches.end(), [](const Batch& b) { return b.transparent; });
  std::sort(batches.begin(), opaqueEnd, [](const Batch& a, const Batch& b) {
    if (a.renderQueue != b.renderQueue) return a.renderQueue < b.renderQueue;
    if (a.sortingOrder != b.sortingOrder) return a.sortingOrder < b.sortingOrder;
    if (a.size != b.size) return a.size < b.size;
    return a.index < b.index;
  });
}

void GlesRenderer::Impl::DrawBatches(const std::vector<Batch>& list, bool transparent) {
  for (const Batch& b : list) {
    if (b.transparent != transparent) continue;
    const bool shaded = ShadeFor(b);
    const ProgramInfo* p = MeshProgram(*b.material, shaded);
    if (p == nullptr) {
      cache.ReportOnce(b.material, [&] {
        return "GlesRenderer: material '" + b.material->name() + "' uses shader " +
               b.material->shader().name + ", which draws only as a full-screen pass; not drawn";
      });
      continue;
    }
    const bool changed = boundProgram != p;
    UseProgram(*p);
    if (changed) SetFrameUniforms(*p, viewProj);
    if (p->blobCount >= 0) {
      glUniform1i(p->blobCount, static_cast<GLint>(batchBlobs.size()));
      glUniform4fv(p->blobs, static_cast<GLsizei>(batchBlobs.size()),
                   glm::value_ptr(batchBlobs[0]));
    }
    ApplyMaterial(*p, *b.material, b.sprite, true);
    SetBlend(*b.material, transparent);
    // Sprites show from both sides (a flipped sprite is a mirrored quad).
    if (b.material->shader().name == "Sprite") {
      glDisable(GL_CULL_FACE);
    } else {
      glEnable(GL_CULL_FACE);
    }
    DrawBatch(b, *p, false, sceneFlipped);
  }
}

void GlesRenderer::Impl::DrawLines() {
  if (lines.empty()) return;
  lineVertices.clear();
  for (const GlesRenderer::Line& l : lines) {
    lineVertices.push_back({l.a, l.color});
    lineVertices.push_back({l.b, l.color});
  }
  glBindVertexArray(lineVao);
  Upload(lineBuffer, lineCapacity, lineVertices.data(), lineVertices.size() * sizeof(LineVertex));
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(LineVertex), nullptr);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(LineVertex),
                        reinterpret_cast<const void*>(offsetof(LineVertex, color)));
  UseProgram(lineProgram);
  glUniformMatrix4fv(lineProgram.viewProj, 1, GL_FALSE, glm::value_ptr(viewProj));
  glEnable(GL_BLEND);
  glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
  glDrawArrays(GL_LINES, 0, static_cast<GLsizei>(lineVertices.size()));
  ++stats.drawCalls;
  glDisable(GL_BLEND);
}
}  // namespace engine::render
