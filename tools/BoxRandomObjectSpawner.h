#pragma once
// BoxRandomObjectSpawner: scatters copies of a template at random, non-overlapping places inside
// the box collider of its own object.
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Registry.h"
#include "engine/scene/Component.h"

namespace Tools {

class BoxRandomObjectSpawner : public engine::Component {
 public:
  /// Named "template" in files (a C++ keyword cannot be a member name).
  const engine::ObjectTemplate* template_ = nullptr;
  int numberOfObjects = 0;
  /// Attempts allowed per object.
  int numberOfTrials = 100;

  static void RegisterFields(engine::TypeBuilder<BoxRandomObjectSpawner>& t);

  /// Creates `numberOfObjects` copies, moves each to a free place in the box when one is found
  /// and keeps it under the spawner either way. Nothing while the level is being edited.
  void SpawnTemplatesRuntime();
};

}  // namespace Tools
