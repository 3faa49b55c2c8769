/*
 * Start loads the counter from the duration and adds the label's controller; Update drains the
 * counter, and the frame that empties it fires the response.
 */
#include "ui/CountDownUI.h"

#include <cmath>
#include <string>

#include "engine/assets/Registry.h"
#include "engine/core/Time.h"
#include "ui/TextController.h"

namespace UI {

void CountDownUI::RegisterFields(engine::TypeBuilder<CountDownUI>& t) {
  t.Field("duration", &CountDownUI::duration)
      .Field("onCountDownFinished", &CountDownUI::onCountDownFinished);
}

void CountDownUI::Start() {
  _textController = sceneObject().AddComponent<TextController>();
  _counter = static_cast<float>(duration);
}

void CountDownUI::Update() {
  // A spent counter stays at 0 and returns here, which keeps the response to one firing.
  if (_counter <= 0.0f) return;
  _counter -= time().deltaTime();
  if (_counter <= 0.0f) {
    // Cuts off the overshoot: a long frame ending at -1.2 would otherwise show -1.
    _counter = 0.0f;
    onCountDownFinished.Invoke();
  }
  if (_textController)
    _textController->UpdateText(std::to_string(static_cast<long long>(std::ceil(_counter))));
}

}  // namespace UI
