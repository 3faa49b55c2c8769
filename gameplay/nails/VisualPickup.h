#pragma once
// VisualPickup: a level pickup that changes the nails' colour or one texture layer. A pusher gate
// configures it (SetValues, then SetTexture) before its first frame.
#include <glm/glm.hpp>

#include "engine/assets/Registry.h"
#include "engine/fx/MeshRenderer.h"
#include "engine/fx/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"
#include "gameplay/nails/NailVisual.h"

class VisualPickup : public engine::Component {
 public:
  static constexpr float kShrinkTime = 0.2f;

  VisualNailUpgrade _visualNailUpgrade = VisualNailUpgrade::color;
  glm::vec4 color{0.0f};
  const engine::Texture* _texture = nullptr;
  engine::Ref<engine::MeshRenderer> fillingMesh;
  engine::Ref<engine::MeshRenderer> layer1Mesh;
  engine::Ref<engine::MeshRenderer> Layer2Mesh;
  engine::Ref<engine::MeshRenderer> stickerMesh;
  engine::Ref<engine::SceneObject> stickerBase;
  glm::vec4 stickerBaseColor{0.0f};

  /// Stores the colour and kind; for the colour kind also shows the colour on the pickup.
  void SetValues(const glm::vec4& newColor, VisualNailUpgrade kind);
  /// Stores the texture and shows it on the pickup by the stored kind.
  void SetTexture(const engine::Texture* texture);

  static void RegisterFields(engine::TypeBuilder<VisualPickup>& t);

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
};
