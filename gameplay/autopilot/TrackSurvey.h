#pragma once
// TrackSurvey: what the autopilot sees. Reads the hand (speeds, bounds, nail statistics, fingers)
// and the level objects ahead of it into the planner's plain records: where each thing will be
// while the hand is level with it, when that is, and what touching or shooting it is worth.
//
// Moving hazards (swinging, orbiting, spinning arms) are predicted from their motion component's
// designer fields, read by name through the type registry so the motion helpers' library stays
// out of this one. A swing whose direction is not a field is taken both ways.
#include <vector>

#include "gameplay/autopilot/LanePlanner.h"

namespace engine {
class SceneObject;
class World;
}  // namespace engine

class TrackSurvey {
 public:
  /// How far ahead of the hand (world units along +z) things are looked at.
  float horizon = 25.0f;
  /// Sideways speed the autopilot steers at, world units per second.
  float steerSpeed = 6.0f;

  /// Fills `hand` from the player object and `things` (cleared first, sorted by tIn) from the
  /// world; false when `player` lacks the movement component that makes steering possible.
  bool Survey(engine::World& world, engine::SceneObject& player, HandState& hand,
              std::vector<TrackThing>& things) const;
};
