#include "gameplay/level/GoodBadFeedbackGiver.h"

#include "engine/core/Log.h"
#include "engine/tween/Tween.h"
#include "gameplay/level/NoTemplateActionManager.h"

void GoodBadFeedbackGiver::RegisterFields(engine::TypeBuilder<GoodBadFeedbackGiver>& t) {
  t.Field("feedBackImage", &GoodBadFeedbackGiver::feedBackImage);
  t.Field("fadeTime", &GoodBadFeedbackGiver::fadeTime);
  t.Field("loopAmount", &GoodBadFeedbackGiver::loopAmount);
  t.Field("goodColor", &GoodBadFeedbackGiver::goodColor);
  t.Field("badColor", &GoodBadFeedbackGiver::badColor);
  t.Field("fadeToAmount", &GoodBadFeedbackGiver::fadeToAmount);
}

void GoodBadFeedbackGiver::Start() {
  canPlayFeedBack = true;
  NoTemplateActionManager* hub = NoTemplateActionManager::Instance();
  if (hub == nullptr) {
    engine::Log::Warning("There is no instance of NoTemplateActionManager in the scene");
    return;
  }
  hub->BadThingHappened.Add<&GoodBadFeedbackGiver::PlayBadFeedBack>(this);
  hub->GoodThingHappened.Add<&GoodBadFeedbackGiver::PlayGoodFeedBack>(this);
  _hub = hub;
}

void GoodBadFeedbackGiver::OnDestroy() {
  // The hub may already be gone when the whole scene unloads.
  if (NoTemplateActionManager* hub = _hub.Get()) {
    hub->BadThingHappened.Remove<&GoodBadFeedbackGiver::PlayBadFeedBack>(this);
    hub->GoodThingHappened.Remove<&GoodBadFeedbackGiver::PlayGoodFeedBack>(this);
  }
}

void GoodBadFeedbackGiver::PlayGoodFeedBack() {
  PlayFeedBack(goodColor);
}

void GoodBadFeedbackGiver::PlayBadFeedBack() {
  PlayFeedBack(badColor);
}

void GoodBadFeedbackGiver::PlayFeedBack(const glm::vec4& colour) {
  if (!canPlayFeedBack) return;
  // Without an image there is nothing to flash: a set-up fault of the screen, reported once per
  // event instead of crashing on the empty reference.
  engine::UIImage* image = feedBackImage.Get();
  if (image == nullptr) {
    engine::Log::Error("GoodBadFeedbackGiver has no feedBackImage to flash");
    return;
  }
  canPlayFeedBack = false;
  image->color = colour;
  engine::Ref<engine::UIImage> target = image;
  engine::Tween::Fade(
      *image, [target] { return target ? target->color.a : 0.0f; },
      [target](float alpha) {
        if (target) target->color.a = alpha;
      },
      fadeToAmount, fadeTime)
      .SetLoops(loopAmount, engine::LoopType::Yoyo);
  // Re-arming runs on real time, so a changed time scale may re-arm before or after the fade ends.
  engine::Tween::DelayedCall(
      *this, fadeTime * static_cast<float>(loopAmount), [this] { canPlayFeedBack = true; }, true);
}
