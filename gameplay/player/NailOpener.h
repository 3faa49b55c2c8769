#pragma once
// NailOpener: shows one of several alternative nail objects on the hand, by index.
#include <vector>

#include "engine/assets/Registry.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

class NailOpener : public engine::Component {
 public:
  /// The alternatives; at most one is active.
  std::vector<engine::Ref<engine::SceneObject>> nails;

  static void RegisterFields(engine::TypeBuilder<NailOpener>& t);

  /// Deactivates every entry, then activates nails[indexToOpen]. An index outside the list is
  /// refused with an error line after the others are hidden.
  void OpenIndexedNail(int indexToOpen);
};
