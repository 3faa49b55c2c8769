#pragma once
// CountDownUI: counts whole seconds down from `duration` on its label, then fires its response
// once. A count of 3 shows 3, 2, 1 and 0 on the frame that fires.
#include "engine/core/ResponseEvent.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
template <class C>
class TypeBuilder;
}

namespace UI {

class TextController;

class CountDownUI : public engine::Component {
 public:
  // Designer-set fields.
  /// Length of the count, whole seconds; 0 or less never counts.
  int duration = 0;
  /// Fired once when the count runs out.
  engine::ResponseEvent<> onCountDownFinished;

  /// Seconds left (scaled time).
  float Counter() const { return _counter; }

  static void RegisterFields(engine::TypeBuilder<CountDownUI>& t);

 protected:
  void Start() override;
  void Update() override;

 private:
  float _counter = 0.0f;
  engine::Ref<TextController> _textController;
};

}  // namespace UI
