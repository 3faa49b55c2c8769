// Fuzz target: a replay file. It is read whole or refused with one error line, leaving the
// caller's list as it was; an accepted replay writes back to text that reads as the same events.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/ReplayFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::LogCapture log;
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::vector<engine::InputEvent> sentinel(1);
  std::vector<engine::InputEvent> events = sentinel;
  if (!engine::ParseReplay(text, "fuzz.json", events)) {
    if (log.Count(engine::LogLevel::Error) != 1 || events != sentinel) std::abort();
    return 0;
  }
  if (log.Count() != 0) std::abort();
  std::vector<engine::InputEvent> again;
  if (!engine::ParseReplay(engine::FormatReplay(events), "again.json", again)) std::abort();
  if (events != again) std::abort();
  return 0;
}
