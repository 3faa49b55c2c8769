#pragma once
// CollectibleNail: a level pickup that gives the nails shape `indexToGive`.
#include <vector>

#include "engine/assets/Registry.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/SceneObject.h"

class CollectibleNail : public engine::Component {
 public:
  static constexpr float kShrinkTime = 0.2f;

  int indexToGive = 2;
  /// One preview model per nail shape, in shape order.
  std::vector<engine::Ref<engine::SceneObject>> nails;

  static void RegisterFields(engine::TypeBuilder<CollectibleNail>& t);

 protected:
  void Start() override;
  void OnTriggerEnter(engine::Collider& other) override;
};
