#pragma once
// ScriptedInputSource: plays a list of timed input events (a test's script or a replay file) as
// the world's unscaled clock passes them: an event at time t applies in the first frame whose
// unscaledTime is at least t. Times count from the world's start, so attach it before the first
// frame that matters.
#include <cstddef>
#include <vector>

#include "engine/input/InputSource.h"

namespace engine {

class ScriptedInputSource : public InputSource {
 public:
  /// Plays `events` by time; events with equal times keep their order.
  explicit ScriptedInputSource(std::vector<InputEvent> events = {});

  void Poll(const Time& time, std::vector<InputEvent>& out) override;

  /// Every event has been played.
  bool finished() const { return _next == _events.size(); }
  /// Events played so far (the first ones of events()).
  std::size_t playedCount() const { return _next; }
  /// The whole script, in playing order.
  const std::vector<InputEvent>& events() const { return _events; }

 private:
  std::vector<InputEvent> _events;
  std::size_t _next = 0;
};

}  // namespace engine
