#pragma once
// Renderer: the base of components that draw (meshes, skinned meshes, sprites). It holds the
// material slots, one per sub-mesh, and puts itself on the world's RendererRegistry while it is
// enabled on an active object.
//
// Shared and own materials: sharedMaterial() is the material the renderer was given (an asset,
// shared with every renderer naming it). material() is the renderer's own copy of it, made on
// the first call; from then on the renderer draws with the copy, and changes to it touch no
// other renderer. Giving the slot another shared material drops the copy.
//
// Shared materials are not owned: they must outlive the renderer (the asset store's do: they
// live as long as the world). Do not hand one renderer's own copy to another as shared.
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Registry.h"
#include "engine/fx/Material.h"
#include "engine/core/Bounds.h"
#include "engine/scene/Component.h"

namespace engine {

class Mesh;
class RendererRegistry;

class Renderer : public Component {
 public:
  bool castShadows = true;
  bool receiveShadows = true;
  /// Inside one render queue, lower orders draw first (sprites, other transparent things).
  int sortingOrder = 0;

  ~Renderer() override;

  // Materials ------------------------------------------------------------------------------------
  /// One per slot; an entry may be nullptr (the slot then draws with the default material).
  const std::vector<Material*>& sharedMaterials() const { return _shared; }
  /// Replaces every slot; own copies of slots whose shared material changes are dropped.
  void SetSharedMaterials(const std::vector<Material*>& materials);
  /// Slot 0's shared material, or nullptr.
  Material* sharedMaterial() const { return _shared.empty() ? nullptr : _shared.front(); }
  void SetSharedMaterial(Material* material);
  /// The renderer's own copy of slot 0, made from the shared material (or the default one) on
  /// the first call; it lives as long as the renderer or until the slot is given another.
  Material& material() { return material(0); }
  /// The own copy of `slot` (0 or more); slots up to it are added when missing.
  Material& material(int slot);
  /// Own copies of every slot (made where missing).
  std::vector<Material*> materials();
  int materialCount() const { return static_cast<int>(_shared.size()); }
  bool hasOwnMaterial(int slot = 0) const;
  /// What `slot` draws with: the own copy, else the shared material, else the default material
  /// of this kind of renderer.
  const Material& drawMaterial(int slot) const;

  // Drawing --------------------------------------------------------------------------------------
  /// The mesh to draw, or nullptr when there is nothing to draw.
  virtual const Mesh* drawMesh() const = 0;
  /// Mesh space to world space for drawing.
  virtual glm::mat4 drawMatrix() const;
  /// The box around what is drawn, in the renderer's own space.
  virtual Bounds localBounds() const = 0;
  /// The box around what is drawn, in world space, as the object stands now.
  virtual Bounds bounds() const;

 protected:
  Renderer() = default;
  void OnEnable() final;
  void OnDisable() final;
  /// The shader of the default material ("Standard"; sprites: "Sprite").
  virtual const char* defaultShader() const { return "Standard"; }

  /// The fields every renderer shows in files: materials (content paths), castShadows,
  /// receiveShadows, sortingOrder.
  template <class T>
  static void RegisterRendererFields(TypeBuilder<T>& t) {
    t.template Property<const std::vector<Material*>&>("materials", &Renderer::sharedMaterials,
                                                       &Renderer::SetSharedMaterials)
        .Field("castShadows", &Renderer::castShadows)
        .Field("receiveShadows", &Renderer::receiveShadows)
        .Field("sortingOrder", &Renderer::sortingOrder);
  }

 private:
  friend class RendererRegistry;

  std::vector<Material*> _shared;
  std::vector<std::unique_ptr<Material>> _own;  // one per slot; empty where none is made
  RendererRegistry* _registry = nullptr;
  std::size_t _registryIndex = 0;
};

}  // namespace engine
