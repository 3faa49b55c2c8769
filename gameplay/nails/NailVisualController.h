#pragma once
// NailVisualController: holds the live nail look for the level (one record, never copied out),
// changed by pickups and pushed at once to the cosmetic nails on the hand.
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Registry.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "gameplay/nails/NailVisual.h"

class FingerNail;

class NailVisualController : public engine::Component {
 public:
  /// The nail colour at the start of every level.
  glm::vec4 baseColor{0.0f};
  /// The live look. Nails read it at spawn; it stays the same object for the controller's life.
  NailVisual currentNailVisual;
  std::vector<engine::Ref<FingerNail>> cosmeticNails;
  /// Optional; played after each change a pickup makes.
  engine::Ref<engine::ParticleSystem> upgradeParticle;

  /// Sets the shape index, reapplies the look and plays the particle.
  void ChangeNailIndex(int index);
  /// Sets the colour, reapplies the look and plays the particle.
  void UpdateNailColor(const glm::vec4& color);
  /// Stores `texture` in the layer `kind` names (`color` stores nothing), reapplies the look and
  /// plays the particle.
  void UpdateTexture(VisualNailUpgrade kind, const engine::Texture* texture);
  /// The live record itself.
  NailVisual& ReturnNailVisual() { return currentNailVisual; }
  /// Handler of ActionManager.OnNewLevelLoaded: back to shape 0, no textures, baseColor.
  void OnNewLevelLoaded();

  static void RegisterFields(engine::TypeBuilder<NailVisualController>& t);

 protected:
  void Start() override;

 private:
  void ApplyLook();
  void PlayParticle();
};
