#pragma once
// PlayerRingController: shows one of several rings on the hand, by index.
#include <vector>

#include "engine/assets/Registry.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class PlayerRingController : public engine::Component {
 public:
  /// The rings; at most one is active.
  std::vector<engine::Ref<engine::SceneObject>> rings;

  static void RegisterFields(engine::TypeBuilder<PlayerRingController>& t);

  /// Deactivates every ring, then activates rings[indexToOpen]. An index outside the list is
  /// refused with an error line after the others are hidden.
  void OpenRing(int indexToOpen);
};
