/*
 * Ties three particle effects to the events of two hubs. Start subscribes to whichever hubs exist
 * and notes each one in its own flag; OnDestroy uses the flags to undo just those subscriptions.
 */
#include "gameplay/level/FeedbackParticles.h"

#include "core/ActionManager.h"
#include "gameplay/level/NoTemplateActionManager.h"

using Core::Managers::ActionManager;

void FeedbackParticles::RegisterFields(engine::TypeBuilder<FeedbackParticles>& t) {
  t.Field("goodParticle", &FeedbackParticles::goodParticle)
      .Field("badParticle", &FeedbackParticles::badParticle)
      .Field("lostParticle", &FeedbackParticles::lostParticle);
}

void FeedbackParticles::Start() {
  if (auto* feedback = NoTemplateActionManager::Instance()) {
    feedback->GoodThingHappened.Add<&FeedbackParticles::PlayGood>(this);
    feedback->BadThingHappened.Add<&FeedbackParticles::PlayBad>(this);
    // Set only after the handlers are added, so a hub that appears after Start is not asked to
    // remove them.
    _listeningFeedback = true;
  }
  if (auto* hub = ActionManager::Instance()) {
    hub->OnGameLost.Add<&FeedbackParticles::PlayLost>(this);
    _listeningHub = true;
  }
}

void FeedbackParticles::OnDestroy() {
  if (_listeningFeedback) {
    // The hub is looked up again because it may have gone before this component.
    if (auto* feedback = NoTemplateActionManager::Instance()) {
      feedback->GoodThingHappened.Remove<&FeedbackParticles::PlayGood>(this);
      feedback->BadThingHappened.Remove<&FeedbackParticles::PlayBad>(this);
    }
  }
  if (_listeningHub) {
    if (auto* hub = ActionManager::Instance())
      hub->OnGameLost.Remove<&FeedbackParticles::PlayLost>(this);
  }
}

void FeedbackParticles::Play(const engine::Ref<engine::ParticleSystem>& effect) {
  // An effect left unset is skipped, so a scene may fill in just some of the three.
  if (engine::ParticleSystem* system = effect.Get()) system->PlayWithChildren();
}
