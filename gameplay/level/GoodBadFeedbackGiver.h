#pragma once
// GoodBadFeedbackGiver: flashes a full-screen image in a good or bad colour when the game's hub
// says something good or bad happened. A flash in progress is never restarted or replaced.
#include <glm/glm.hpp>

#include "engine/assets/Registry.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/UIImage.h"

class NoTemplateActionManager;

class GoodBadFeedbackGiver : public engine::Component {
 public:
  engine::Ref<engine::UIImage> feedBackImage;
  /// Seconds of one fade.
  float fadeTime = 0.5f;
  /// Number of fades; they run back and forth.
  int loopAmount = 2;
  glm::vec4 goodColor{0.0f};
  glm::vec4 badColor{0.0f};
  /// Alpha (0 to 1) that each forward fade reaches.
  float fadeToAmount = 0.0f;
  /// A flash may start; set before the first frame, cleared while flashing.
  bool canPlayFeedBack = true;

  /// Handler of GoodThingHappened: flashes goodColor unless a flash is running.
  void PlayGoodFeedBack();
  /// Handler of BadThingHappened: flashes badColor unless a flash is running.
  void PlayBadFeedBack();

  static void RegisterFields(engine::TypeBuilder<GoodBadFeedbackGiver>& t);

 protected:
  void Start() override;
  void OnDestroy() override;

 private:
  void PlayFeedBack(const glm::vec4& colour);
  engine::Ref<NoTemplateActionManager> _hub;
};
