#pragma once
// InputSource: where the input system gets its raw input from, once per frame. The app feeds one
// from the platform's window events; tests and replays use a ScriptedInputSource.
#include <vector>

#include "engine/input/InputEvent.h"

namespace engine {

class Time;

class InputSource {
 public:
  virtual ~InputSource() = default;
  /// Appends, in order, what happened since the last call up to this frame's `time` (the world's
  /// clock, already advanced for the frame). Called at the start of every frame's input stage.
  virtual void Poll(const Time& time, std::vector<InputEvent>& out) = 0;
};

}  // namespace engine
