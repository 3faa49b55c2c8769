#pragma once
// FeedbackParticles: plays designer-chosen particle effects on the game's moments: a good or a
// bad thing happening (a gate raising or lowering a nail level) and a lost game. Each effect plays
// with the systems below its object. A scene without the feedback hub simply has no good or bad
// moments to play.
#include "engine/assets/Registry.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class FeedbackParticles : public engine::Component {
 public:
  engine::Ref<engine::ParticleSystem> goodParticle;
  engine::Ref<engine::ParticleSystem> badParticle;
  engine::Ref<engine::ParticleSystem> lostParticle;

  static void RegisterFields(engine::TypeBuilder<FeedbackParticles>& t);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void PlayGood() { Play(goodParticle); }
  void PlayBad() { Play(badParticle); }
  void PlayLost() { Play(lostParticle); }
  static void Play(const engine::Ref<engine::ParticleSystem>& effect);

  bool _listeningFeedback = false;
  bool _listeningHub = false;
};
