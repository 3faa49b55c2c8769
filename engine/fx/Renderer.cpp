/*
 * Draws each slot from `_own` first, then `_shared`, then the default material. The two arrays
 * keep equal length, so an index checked against one holds for the other. material() fills `_own`
 * on demand, and the setters empty a slot there when its shared pointer changes.
 */
#include "engine/fx/Renderer.h"

#include <cassert>

#include "engine/fx/Mesh.h"
#include "engine/fx/RendererRegistry.h"
#include "engine/scene/World.h"

namespace engine {

Renderer::~Renderer() {
  // Destroying the object runs OnDisable first; this covers a renderer deleted without it.
  if (_registry != nullptr) _registry->Remove(*this);
}

void Renderer::OnEnable() {
  _registry = &world().Service<RendererRegistry>();
  _registry->Add(*this);
}

void Renderer::OnDisable() {
  if (_registry != nullptr) _registry->Remove(*this);
  // Null marks the renderer as unlisted, so the destructor does not remove it a second time.
  _registry = nullptr;
}

void Renderer::SetSharedMaterials(const std::vector<Material*>& materials) {
  _own.resize(materials.size());
  for (std::size_t i = 0; i < materials.size(); ++i) {
    // Replacing {A, B} by {A, C} keeps slot 0's own copy and drops slot 1's, which would otherwise
    // still be drawn instead of C.
    if (i >= _shared.size() || _shared[i] != materials[i]) _own[i].reset();
  }
  _shared = materials;
}

void Renderer::SetSharedMaterial(Material* material) {
  if (_shared.empty()) {
    _shared.push_back(material);
    _own.resize(1);
    return;
  }
  if (_shared.front() != material) _own.front().reset();
  _shared.front() = material;
}

Material& Renderer::material(int slot) {
  assert(slot >= 0 && "material slots start at 0");
  const auto index = static_cast<std::size_t>(slot < 0 ? 0 : slot);
  if (index >= _shared.size()) {
    _shared.resize(index + 1, nullptr);
    // Growing moves only the owning pointers, so references returned earlier for other slots stay
    // valid.
    _own.resize(index + 1);
  }
  if (!_own[index]) {
    const Material& source =
        _shared[index] != nullptr ? *_shared[index] : Material::Default(defaultShader());
    _own[index] = std::make_unique<Material>(source);
  }
  return *_own[index];
}

std::vector<Material*> Renderer::materials() {
  std::vector<Material*> out;
  out.reserve(_shared.size());
  for (std::size_t i = 0; i < _shared.size(); ++i)
    out.push_back(&material(static_cast<int>(i)));
  return out;
}

bool Renderer::hasOwnMaterial(int slot) const {
  return slot >= 0 && static_cast<std::size_t>(slot) < _own.size() &&
         _own[static_cast<std::size_t>(slot)] != nullptr;
}

const Material& Renderer::drawMaterial(int slot) const {
  if (slot >= 0 && static_cast<std::size_t>(slot) < _shared.size()) {
    const auto i = static_cast<std::size_t>(slot);
    if (_own[i]) return *_own[i];
    if (_shared[i] != nullptr) return *_shared[i];
  }
  return Material::Default(defaultShader());
}

glm::mat4 Renderer::drawMatrix() const {
  return transform().localToWorldMatrix();
}

Bounds Renderer::bounds() const {
  // An override of drawMatrix() does not affect this box, which follows the transform alone.
  return TransformBounds(localBounds(), transform().localToWorldMatrix());
}

}  // namespace engine
