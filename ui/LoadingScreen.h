#pragma once
// LoadingScreen: the scene-unique overlay whose screen graphics it makes opaque or transparent.
//
// FadeIn takes the overlay away (to alpha 0), FadeOut brings it back (to alpha 1). `_fadedIn`
// says the overlay is up, as it is when made; each fade runs only from the other state, so a
// repeated call does nothing. A fade takes `fadeDuration` unscaled seconds (the overlay must move
// even with the game clock stopped); 0 or less changes the alpha at once. A fade that starts
// while the other still runs takes over from the alpha reached.
//
// While it is up, `progressFill` (a bar's fill, anchored on its left) is stretched to the
// start-up's progress every frame, so the bar shows the real wait rather than a still picture.
#include <vector>

#include "core/Singleton.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "engine/ui/UIGraphic.h"
#include "engine/ui/UIRect.h"

namespace engine {
template <class C>
class TypeBuilder;
}

namespace UI {

class LoadingScreen : public Core::Singleton<LoadingScreen> {
 public:
  // Designer-set fields.
  /// Seconds (unscaled) that FadeIn and FadeOut take.
  float fadeDuration = 0.0f;
  /// The bar's fill; its right anchor follows the start-up's progress (none: no bar).
  engine::Ref<engine::UIRect> progressFill;

  /// Sets the alpha (0..1) of every collected graphic, keeping its red, green and blue.
  void SetAlpha(float alpha);
  /// Takes the overlay away: alpha to 0 over fadeDuration. Nothing when it is already away.
  void FadeIn();
  /// Brings the overlay back: alpha to 1 over fadeDuration. Nothing when it is already up.
  void FadeOut();
  /// The overlay is up (or on its way up).
  bool IsFadedIn() const { return _fadedIn; }

  static void RegisterFields(engine::TypeBuilder<LoadingScreen>& t);

 protected:
  void Start() override;
  void Update() override;

 private:
  void FadeTo(float alpha);
  engine::Routine Fade(float from, float to);

  bool _fadedIn = true;
  float _alpha = 1.0f;
  engine::RoutineId _fade{};
  std::vector<engine::Ref<engine::UIGraphic>> _graphics;
};

}  // namespace UI
