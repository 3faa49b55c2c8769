/*
 * Sorts the script by time once, then plays it through a cursor that only moves forward, so one
 * poll may deliver several due events but never the same one twice.
 */
#include "engine/input/ScriptedInputSource.h"

#include <algorithm>

#include "engine/core/Time.h"

namespace engine {

ScriptedInputSource::ScriptedInputSource(std::vector<InputEvent> events)
    : _events(std::move(events)) {
  std::stable_sort(_events.begin(), _events.end(),
                   [](const InputEvent& a, const InputEvent& b) { return a.time < b.time; });
}

void ScriptedInputSource::Poll(const Time& time, std::vector<InputEvent>& out) {
  const double now = time.unscaledTimeAsDouble();
  while (_next < _events.size() && _events[_next].time <= now) {
    out.push_back(_events[_next]);
    ++_next;
  }
}

}  // namespace engine
