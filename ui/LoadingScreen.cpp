/*
 * Drives the alpha of a set of graphics and stretches a bar with the start-up's progress. Start
 * collects the graphics that SetAlpha writes to. FadeIn and FadeOut flip `_fadedIn` and hand a
 * target to FadeTo, which sets it at once or runs Fade as a routine. `_alpha` holds the last value
 * written, so a new fade can begin there.
 */
#include "ui/LoadingScreen.h"

#include <algorithm>

#include "core/RemoteConfig.h"
#include "engine/assets/Registry.h"
#include "engine/core/Time.h"

namespace UI {

void LoadingScreen::RegisterFields(engine::TypeBuilder<LoadingScreen>& t) {
  t.Field("fadeDuration", &LoadingScreen::fadeDuration)
      .Field("progressFill", &LoadingScreen::progressFill);
}

void LoadingScreen::Start() {
  std::vector<engine::UIGraphic*> found;
  sceneObject().GetComponentsInChildren<engine::UIGraphic>(found);
  _graphics.assign(found.begin(), found.end());
  SetAlpha(1.0f);
  Update();  // the first frame already shows where the start-up stands
}

void LoadingScreen::Update() {
  engine::UIRect* fill = progressFill.Get();
  const RemoteConfig* config = RemoteConfig::Instance();
  if (fill == nullptr || config == nullptr) return;
  // Progress is spread over the room right of the left anchor: with anchorMin.x at 0.2 and
  // progress 0.5, the right anchor becomes 0.2 + 0.8 * 0.5 = 0.6.
  fill->anchorMax.x = fill->anchorMin.x + (1.0f - fill->anchorMin.x) * config->LoadingProgress();
}

void LoadingScreen::SetAlpha(float alpha) {
  _alpha = alpha;
  for (const engine::Ref<engine::UIGraphic>& graphic : _graphics) {
    if (graphic) graphic->color.a = alpha;
  }
}

void LoadingScreen::FadeIn() {
  if (!_fadedIn) return;
  _fadedIn = false;
  FadeTo(0.0f);
}

void LoadingScreen::FadeOut() {
  if (_fadedIn) return;
  _fadedIn = true;
  FadeTo(1.0f);
}

void LoadingScreen::FadeTo(float alpha) {
  // The running fade ends first, or two routines would write different alphas in the same frames.
  StopRoutine(_fade);
  _fade = {};
  // An inactive overlay cannot run a routine; it simply takes the end state.
  if (fadeDuration <= 0.0f || !sceneObject().activeInHierarchy()) {
    SetAlpha(alpha);
    return;
  }
  _fade = StartRoutine(Fade(_alpha, alpha));
}

engine::Routine LoadingScreen::Fade(float from, float to) {
  float elapsed = 0.0f;
  while (elapsed < fadeDuration) {
    co_await engine::NextFrame();
    elapsed += time().unscaledDeltaTime();
    // The cap makes the last step land on `to`: 0.55 s elapsed of 0.5 s would give 1.1 and
    // overshoot.
    SetAlpha(from + (to - from) * std::min(elapsed / fadeDuration, 1.0f));
  }
}

}  // namespace UI
