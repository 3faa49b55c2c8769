#pragma once
// Finger: the record of one touch (or the mouse's left button) while it is on the screen.
#include <glm/glm.hpp>

namespace engine {

struct Finger {
  /// The source's number for this touch (the mouse is finger 0); unique among fingers down.
  int index = 0;
  /// Screen pixels, origin lower left, y up; as reported, even off the screen's edges.
  glm::vec2 screenPosition{0.0f};
  /// Where it was at the end of the previous frame (its down position in its first frame).
  glm::vec2 lastScreenPosition{0.0f};
  /// screenPosition - lastScreenPosition: pixels moved this frame.
  glm::vec2 screenDelta{0.0f};
  /// Where it went down.
  glm::vec2 startScreenPosition{0.0f};
  /// Unscaled seconds since the frame it went down (0 in that frame).
  float age = 0.0f;
  /// Over a screen control, as the screen UI's test says (false without one).
  bool isOverGui = false;
  /// 1 for a lone tap; 2, 3, ... when it lands soon after and near a previous quick tap.
  int tapCount = 1;
  /// It lifted this frame: this is its last frame on the screen.
  bool up = false;
};

}  // namespace engine
