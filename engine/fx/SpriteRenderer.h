#pragma once
// SpriteRenderer: draws a texture on a quad facing −z, sized by its pixels, tinted and
// flippable. It draws the built-in "quad" mesh, scaled (drawMatrix); the tint and texture are
// per renderer, so sprites of one material still draw together.
//
// In files: { "type": "SpriteRenderer", "sprite": "textures/arrow.png", "color": "#FFFFFFFF",
//             "flipX": false, "flipY": false, "pixelsPerUnit": 100, "pivot": [0.5, 0.5] }
#include <glm/glm.hpp>

#include "engine/fx/Renderer.h"
#include "engine/fx/Texture.h"

namespace engine {

class SpriteRenderer : public Renderer {
 public:
  /// Not owned: a texture from the TextureLibrary (or one that outlives the renderer). Nothing
  /// is drawn without one.
  const Texture* sprite = nullptr;
  glm::vec4 color{1.0f};
  /// Mirror the sprite across its pivot.
  bool flipX = false;
  bool flipY = false;
  /// Texture pixels per world unit; 0 or less draws nothing.
  float pixelsPerUnit = 100.0f;
  /// The point the object stands on, from the sprite's lower left (0, 0) to upper right (1, 1).
  glm::vec2 pivot{0.5f, 0.5f};

  static void RegisterFields(TypeBuilder<SpriteRenderer>& t) {
    t.Field("sprite", &SpriteRenderer::sprite)
        .Field("color", &SpriteRenderer::color)
        .Field("flipX", &SpriteRenderer::flipX)
        .Field("flipY", &SpriteRenderer::flipY)
        .Field("pixelsPerUnit", &SpriteRenderer::pixelsPerUnit)
        .Field("pivot", &SpriteRenderer::pivot);
    RegisterRendererFields(t);
  }

  /// The sprite's size in world units ((0, 0) without a sprite).
  glm::vec2 size() const;

  const Mesh* drawMesh() const override;
  /// The unit quad scaled to size(), mirrored by the flips and moved so the pivot is at the
  /// object's origin.
  glm::mat4 drawMatrix() const override;
  Bounds localBounds() const override;

 protected:
  void Awake() override;
  const char* defaultShader() const override { return "Sprite"; }

 private:
  const Mesh* _quad = nullptr;
};

}  // namespace engine
