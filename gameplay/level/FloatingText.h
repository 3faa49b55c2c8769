#pragma once
// FloatingText: a world text that rises and fades out, then ends: a copy the object pool handed
// out goes back to the pool, any other is destroyed. The "+N" over a money pickup.
#include "engine/assets/Registry.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/WorldText.h"

class FloatingText : public engine::Component {
 public:
  /// World units per second upwards.
  float riseSpeed = 1.5f;
  /// Seconds from appearing to gone.
  float lifetime = 0.8f;

  /// Shows `text` from the start of the rise at the copy's current position.
  void Show(const std::string& text);

  static void RegisterFields(engine::TypeBuilder<FloatingText>& t);

 protected:
  void Awake() override;
  void OnEnable() override;
  void Update() override;

 private:
  void Restart();

  engine::Ref<engine::WorldText> _text;
  glm::vec3 _start{0.0f};
  float _alpha = 1.0f;
  float _age = 0.0f;
};
