#pragma once
// Replay files: a list of timed input events as JSON, written by a recording run and played back
// through a ScriptedInputSource.
//
//   { "version": 1,
//     "events": [
//       { "time": 0.5,  "kind": "fingerDown", "finger": 0, "x": 270, "y": 400 },
//       { "time": 0.55, "kind": "fingerMove", "finger": 0, "x": 300, "y": 400 },
//       { "time": 0.6,  "kind": "fingerUp",   "finger": 0, "x": 300, "y": 400 },
//       { "time": 1.0,  "kind": "keyDown",    "key": "Space" },
//       { "time": 1.2,  "kind": "mouseDown",  "button": 0, "x": 10, "y": 20 } ] }
//
// time: unscaled world seconds, at least 0; x, y: screen pixels (origin lower left). Mouse moves
// take x and y only. A file is read whole or not at all: any fault is one error line naming the
// file, the event and the field, and the caller's list is left as it was.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/input/InputEvent.h"

namespace engine {

/// The replay file format this build writes and reads.
inline constexpr int kReplayFileVersion = 1;

/// Reads the replay file at `path` into `out` (replacing its contents). False, with one error line
/// and `out` untouched, when the file cannot be read or is not a valid replay.
bool LoadReplay(const std::filesystem::path& path, std::vector<InputEvent>& out);
/// Like LoadReplay, from JSON text; `name` stands for the file in the error line.
bool ParseReplay(std::string_view text, std::string_view name, std::vector<InputEvent>& out);

/// Writes `events` to `path` (through a temporary file, so a failed write leaves any old file
/// whole). False with an error line when it cannot be written.
bool SaveReplay(const std::filesystem::path& path, const std::vector<InputEvent>& events);
/// The JSON text SaveReplay writes.
std::string FormatReplay(const std::vector<InputEvent>& events);

}  // namespace engine
