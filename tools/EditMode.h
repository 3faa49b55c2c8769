#pragma once
// EditMode: whether the world is being edited as a level rather than played. Level-building
// tools that only act in one of the two ask it; a world that never made it is playing.
#include "engine/scene/World.h"

namespace Tools {

class EditMode final : public engine::WorldService {
 public:
  explicit EditMode(engine::World& /*world*/) {}
  bool editing = false;

  /// True unless the world's EditMode says it is being edited.
  static bool IsPlaying(const engine::World& world) {
    const EditMode* mode = world.FindService<EditMode>();
    return mode == nullptr || !mode->editing;
  }
};

}  // namespace Tools
