/*
 * Dresses a pickup to show what it gives, then hands that over to the player who touches it.
 * SetValues must come before SetTexture, because it stores the kind that SetTexture and
 * OnTriggerEnter branch on. On contact the colour or texture goes to the player's
 * NailVisualController, and the pickup shrinks and is destroyed.
 */
#include "gameplay/nails/VisualPickup.h"

#include "core/HapticManager.h"
#include "engine/fx/Material.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/services/HapticsPlayer.h"
#include "engine/tween/Tween.h"
#include "gameplay/nails/NailVisualController.h"

namespace {
const glm::vec4 kWhite{1.0f};

void SetObjectActive(const engine::Ref<engine::MeshRenderer>& renderer, bool active) {
  if (renderer) renderer->sceneObject().SetActive(active);
}
void SetMainTex(const engine::Ref<engine::MeshRenderer>& renderer, const engine::Texture* tex) {
  if (renderer) renderer->material().SetMainTexture(tex);
}
void SetTint(const engine::Ref<engine::MeshRenderer>& renderer, const glm::vec4& colour) {
  if (renderer) renderer->material().SetColor(colour);
}
}  // namespace

void VisualPickup::RegisterFields(engine::TypeBuilder<VisualPickup>& t) {
  t.Field("fillingMesh", &VisualPickup::fillingMesh);
  t.Field("layer1Mesh", &VisualPickup::layer1Mesh);
  t.Field("Layer2Mesh", &VisualPickup::Layer2Mesh);
  t.Field("stickerMesh", &VisualPickup::stickerMesh);
  t.Field("stickerBase", &VisualPickup::stickerBase);
  t.Field("stickerBaseColor", &VisualPickup::stickerBaseColor);
}

void VisualPickup::SetValues(const glm::vec4& newColor, VisualNailUpgrade kind) {
  color = newColor;
  _visualNailUpgrade = kind;
  // For the texture kinds only the values are stored; their meshes are painted once SetTexture
  // brings the texture.
  if (kind != VisualNailUpgrade::color) return;
  SetMainTex(fillingMesh, nullptr);
  SetTint(fillingMesh, color);
  SetTint(stickerMesh, color);
  SetMainTex(stickerMesh, nullptr);
  SetObjectActive(layer1Mesh, false);
  SetObjectActive(Layer2Mesh, false);
}

void VisualPickup::SetTexture(const engine::Texture* texture) {
  // Stored for the colour kind as well, though OnTriggerEnter then sends the colour and ignores
  // it.
  _texture = texture;
  switch (_visualNailUpgrade) {
    case VisualNailUpgrade::layer2:
      SetObjectActive(Layer2Mesh, true);
      SetObjectActive(layer1Mesh, false);
      SetMainTex(Layer2Mesh, texture);
      // The sticker goes without a texture for an overlay and shows stickerBaseColor; only a base
      // layer puts its texture on the sticker too.
      SetMainTex(stickerMesh, nullptr);
      SetTint(stickerMesh, stickerBaseColor);
      break;
    case VisualNailUpgrade::layer1:
      if (stickerBase) stickerBase->SetActive(true);
      SetObjectActive(Layer2Mesh, false);
      SetMainTex(layer1Mesh, texture);
      SetMainTex(stickerMesh, nullptr);
      SetTint(stickerMesh, stickerBaseColor);
      break;
    case VisualNailUpgrade::baseLayer:
      SetObjectActive(layer1Mesh, false);
      SetObjectActive(Layer2Mesh, false);
      SetMainTex(fillingMesh, texture);
      // White replaces any tint set earlier, which would otherwise stay on the sticker together
      // with the texture.
      SetTint(stickerMesh, kWhite);
      SetMainTex(stickerMesh, texture);
      break;
    // Nothing to paint: SetValues has already coloured the meshes.
    case VisualNailUpgrade::color:
      break;
  }
}

void VisualPickup::OnTriggerEnter(engine::Collider& other) {
  if (!other.sceneObject().CompareTag("Player")) return;
  if (auto* haptics = Managers::HapticManager::Instance()) {
    haptics->Haptic(static_cast<int>(engine::HapticPreset::SoftImpact));
  }
  // The controller is looked up on the rigid body the collider belongs to, so the touching
  // collider's own object need not carry it.
  engine::Rigidbody* body = other.attachedRigidbody();
  NailVisualController* looks =
      body != nullptr ? body->GetComponent<NailVisualController>() : nullptr;
  if (looks == nullptr) {
    // A player without a rigid body or look controller is a set-up fault: nothing to change.
    engine::Log::Error("VisualPickup: the entering Player has no NailVisualController");
  } else if (_visualNailUpgrade != VisualNailUpgrade::color) {
    looks->UpdateTexture(_visualNailUpgrade, _texture);
  } else {
    looks->UpdateNailColor(color);
  }
  // Switched off before the shrink, so another of the player's colliders cannot apply the pickup
  // again while it is still visible. This also happens when no controller was found: the pickup is
  // used up either way.
  if (auto* box = GetComponent<engine::BoxCollider>()) box->SetEnabled(false);
  // The object may be destroyed by something else before the shrink ends, so the callback tests a
  // Ref rather than using this.
  engine::Ref<engine::SceneObject> self = &sceneObject();
  engine::Tween::Scale(transform(), 0.0f, kShrinkTime).OnComplete([self] {
    if (self) self->world().Destroy(*self);
  });
}
