#pragma once
// PostProcess: the full-screen passes of one world, drawn by the renderer over the finished 3D
// image, in the order they were added. A pass whose material's render queue lies below the
// transparent band draws before transparent things and particles (the depth it reads holds only
// opaque surfaces, so they go over it); the rest draw over everything. An effect adds its material
// while it is enabled and removes it when disabled, so the list never names a material that is
// gone.
//
// A pass's shader reads the image so far as "_MainTex" and the scene's depth as
// "_CameraDepthTexture", both bound by the renderer (effects that read depth still set
// Camera::kDepthTextureDepth, to say so). `beforeDraw` runs right before the pass draws, after
// cameras have moved for the frame: the place to refresh camera matrices in the material (it must
// not add or remove passes).
#include <cstdint>
#include <functional>
#include <vector>

#include "engine/scene/World.h"

namespace engine {

class Material;

class PostProcess final : public WorldService {
 public:
  struct Pass {
    std::uint32_t id = 0;
    /// Shared, not owned: the effect that added it keeps it alive until it removes it.
    Material* material = nullptr;
    std::function<void()> beforeDraw;
  };

  explicit PostProcess(World& /*world*/) {}

  /// Adds a pass drawn after those added before it; returns its id for Remove (never 0).
  std::uint32_t Add(Material& material, std::function<void()> beforeDraw = {});
  /// Removes the pass; an id that is not (or no longer) listed is ignored.
  void Remove(std::uint32_t id);
  /// In draw order. Valid until the next Add or Remove.
  const std::vector<Pass>& passes() const { return _passes; }

 private:
  std::vector<Pass> _passes;
  std::uint32_t _nextId = 1;
};

}  // namespace engine
