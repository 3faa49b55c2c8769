#pragma once
// IOverlayPass: the 2D pass drawn over the finished 3D image (world labels, screen UI).
#include <glm/glm.hpp>

namespace engine {
class World;
}

namespace engine::render {

class IOverlayPass {
 public:
  virtual ~IOverlayPass() = default;
  /// After the 3D pass and before the frame ends: world labels with the camera's
  /// view-projection, then the screen UI. viewport in drawable pixels.
  ///
  /// The renderer has bound its full-size frame target (y up, origin lower left) with the
  /// viewport set to width × height, depth test and culling off: draw into it and leave it
  /// bound. viewProjection is the camera's, y up (identity without a camera).
  virtual void Draw(engine::World& world, const glm::mat4& viewProjection, int width,
                    int height) = 0;
};

}  // namespace engine::render
