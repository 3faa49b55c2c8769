#pragma once
// LevelEndBlock: a multiplier block of the end zone. It carries an "x<multiplier>" label and
// swells to 1.2 when the player touches it.
#include <string>

#include "engine/assets/Registry.h"
#include "engine/fx/Material.h"
#include "engine/fx/MeshRenderer.h"
#include "engine/physics/Collider.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/ui/WorldText.h"

class LevelEndBlock : public engine::Component {
 public:
  engine::Ref<engine::WorldText> text;
  engine::Ref<engine::MeshRenderer> cube;

  /// Absolute scale a touched block swells to, on each axis.
  static constexpr float kTouchedScale = 1.2f;
  static constexpr float kSwellSeconds = 0.3f;

  /// Shows "x" and `multiplier` without fixed decimals or an exponent (2 -> "x2", 1.5 -> "x1.5",
  /// 100000 -> "x100000"). A multiplier that is not a finite number is refused with an error line.
  void SetText(float multiplier);
  /// Gives the block's body `material` (shared, not copied).
  void SetMaterial(engine::Material* material);

  /// The label SetText shows for `multiplier`; "" for one that is not finite.
  static std::string MultiplierLabel(float multiplier);

  static void RegisterFields(engine::TypeBuilder<LevelEndBlock>& t);

 protected:
  void OnTriggerEnter(engine::Collider& other) override;
};
