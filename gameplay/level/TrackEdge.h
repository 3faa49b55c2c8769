#pragma once
// TrackEdge: marks a rail along the track's side. The hand is steered no farther than the rail's
// inner face, so it never hangs over the border whatever the level's width.
#include "engine/core/Bounds.h"
#include "engine/scene/Component.h"

class TrackEdge : public engine::Component {
 public:
  /// The rail's box in world space: its renderer's bounds, or a point at its position without one.
  engine::Bounds WorldBounds() const;
};
