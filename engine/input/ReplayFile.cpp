/*
 * Stores input events as JSON text and reads them back. LoadReplay reads a file up to a size limit
 * and hands its text to ParseReplay, which checks each event through ReadEvent and fills the
 * caller's list only if the whole text is good. SaveReplay writes the text from FormatReplay to a
 * temporary file and renames it onto the target. Reader and writer both ask FieldsOf which fields
 * a kind has, so the two stay in step. A refused or failed file gives an error line in the log and
 * false.
 */
#include "engine/input/ReplayFile.h"

#include "engine/core/CappedRead.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <fstream>
#include <limits>
#include <span>
#include <sstream>
#include <system_error>

#include <nlohmann/json.hpp>

#include "engine/core/Log.h"

namespace engine {
namespace {
using nlohmann::json;

// The fields each kind takes, besides "time" and "kind".
constexpr std::array<std::string_view, 3> kFingerFields = {"finger", "x", "y"};
constexpr std::array<std::string_view, 1> kKeyFields = {"key"};
constexpr std::array<std::string_view, 2> kPointerFields = {"x", "y"};
constexpr std::array<std::string_view, 3> kButtonFields = {"button", "x", "y"};

// The reader demands each field listed here and refuses others, and the writer writes exactly
// these. A new kind needs a case; a value outside the enum gets an empty span. The spans point at
// constants that live as long as the program, so they may be kept.
std::span<const std::string_view> FieldsOf(InputEventKind kind) {
  switch (kind) {
    case InputEventKind::FingerDown:
    case InputEventKind::FingerMove:
    case InputEventKind::FingerUp:
      return kFingerFields;
    case InputEventKind::KeyDown:
    case InputEventKind::KeyUp:
      return kKeyFields;
    case InputEventKind::MouseMove:
      return kPointerFields;
    case InputEventKind::MouseDown:
    case InputEventKind::MouseUp:
      return kButtonFields;
  }
  return {};
}

// Reads one event; on a fault returns false with `fault` naming the field.
bool ReadEvent(const json& node, const std::string& where, InputEvent& event, std::string& fault) {
  if (!node.is_object()) {
    fault = where + " must be an object";
    return false;
  }
  // Gives a pointer into node, or sets the fault and gives nullptr, so callers only have to return
  // false.
  const auto need = [&](const char* field) -> const json* {
    auto it = node.find(field);
    if (it == node.end()) {
      fault = where + " has no '" + field + "'";
      return nullptr;
    }
    return &*it;
  };
  const json* kind = need("kind");
  if (kind == nullptr) return false;
  // The type is tested before get, which throws on a mismatch. This function runs outside
  // ParseReplay's try block, so such an exception would escape to the caller. The same order is
  // kept for every field below.
  const auto parsedKind =
      kind->is_string() ? InputEventKindFromName(kind->get<std::string>()) : std::nullopt;
  if (!parsedKind) {
    fault = where +
            ".kind must be one of fingerDown, fingerMove, fingerUp, keyDown, keyUp, "
            "mouseMove, mouseDown, mouseUp";
    return false;
  }
  event.kind = *parsedKind;
  const auto fields = FieldsOf(event.kind);
  // Refuses stray fields instead of skipping them, so a misspelt name or an "x" on a keyDown is
  // reported.
  for (const auto& item : node.items()) {
    const std::string& key = item.key();
    if (key == "time" || key == "kind") continue;
    bool known = false;
    for (std::string_view field : fields)
      known = known || key == field;
    if (!known) {
      fault = where + " has a field '" + key + "' that a " + kind->get<std::string>() +
              " event does not take";
      return false;
    }
  }

  const json* time = need("time");
  if (time == nullptr) return false;
  if (!time->is_number() || time->get<double>() < 0.0) {
    fault = where + ".time must be a number of seconds, at least 0";
    return false;
  }
  event.time = time->get<double>();

  for (std::string_view field : fields) {
    const std::string name(field);
    const json* value = need(name.c_str());
    if (value == nullptr) return false;
    if (field == "key") {
      // "None" is in the name table, so KeyFromName finds it; it has to be excluded separately
      // because it is no key to press.
      const auto key = value->is_string() ? KeyFromName(value->get<std::string>()) : std::nullopt;
      if (!key || *key == KeyCode::None) {
        fault = where + ".key must name a key, such as \"Space\" or \"A\"";
        return false;
      }
      event.key = *key;
    } else if (field == "x" || field == "y") {
      // Checked as a double first: a float cannot hold every JSON number.
      if (!value->is_number() ||
          !(std::abs(value->get<double>()) <= std::numeric_limits<float>::max())) {
        fault = where + "." + name + " must be a number of pixels";
        return false;
      }
      // The cast is in range after the check above: 1e39 is a fine double but past the largest
      // float, about 3.4e38, and was refused.
      event.position[field == "x" ? 0 : 1] = static_cast<float>(value->get<double>());
    } else {  // finger or button
      // A number written as 2.0 is not an integer to the JSON library and is refused. The upper
      // bound is tested at 64 bits, before the narrowing to int; an unsigned value too big for
      // int64 turns negative and fails the first test.
      if (!value->is_number_integer() || value->get<std::int64_t>() < 0 ||
          value->get<std::int64_t>() > std::numeric_limits<int>::max()) {
        fault = where + "." + name + " must be a whole number, at least 0";
        return false;
      }
      event.index = value->get<int>();
    }
  }
  // Catches what the field checks let through, such as mouse button 5, by the same rule the input
  // system applies when it plays the event.
  if (const char* problem = InputEventProblem(event)) {
    fault = where + " cannot be played: " + problem;
    return false;
  }
  return true;
}

bool Refuse(std::string_view name, const std::string& fault) {
  Log::Error("Replay file '" + std::string(name) + "' refused: " + fault);
  return false;
}
}  // namespace

bool ParseReplay(std::string_view text, std::string_view name, std::vector<InputEvent>& out) {
  json root;
  try {
    root = json::parse(text);
  } catch (const json::exception& e) {
    // Not only parse errors: a number past the double range ("1e999") throws out_of_range.
    return Refuse(name, std::string("it is not valid JSON (") + e.what() + ")");
  }
  if (!root.is_object()) return Refuse(name, "it must be an object with 'version' and 'events'");
  const auto version = root.find("version");
  if (version == root.end() || !version->is_number_integer() ||
      version->get<std::int64_t>() != kReplayFileVersion) {
    return Refuse(name, "'version' must be " + std::to_string(kReplayFileVersion));
  }
  const auto events = root.find("events");
  if (events == root.end() || !events->is_array()) {
    return Refuse(name, "'events' must be a list");
  }
  // Events gather in a local list and move to out at the end, so a fault in the last event leaves
  // the caller's list as it was.
  std::vector<InputEvent> read;
  read.reserve(events->size());
  for (std::size_t i = 0; i < events->size(); ++i) {
    InputEvent event;
    std::string fault;
    // The index goes into the message, as in "events[3].time must be a number of seconds, at least
    // 0".
    if (!ReadEvent((*events)[i], "events[" + std::to_string(i) + "]", event, fault)) {
      return Refuse(name, fault);
    }
    read.push_back(event);
  }
  out = std::move(read);
  return true;
}

bool LoadReplay(const std::filesystem::path& path, std::vector<InputEvent>& out) {
  // Hours of input are a few megabytes; anything far bigger is not a replay.
  constexpr std::size_t kMaxReplayBytes = 64u << 20;
  std::string text;
  std::string error;
  if (!ReadCapped(path, kMaxReplayBytes, text, error)) {
    Log::Error("Replay file '" + path.string() + "' " + error);
    return false;
  }
  // The path doubles as the name in ParseReplay's error lines.
  return ParseReplay(text, path.string(), out);
}

std::string FormatReplay(const std::vector<InputEvent>& events) {
  // One event per line: replays are read and diffed by people too.
  std::string text =
      "{\n  \"version\": " + std::to_string(kReplayFileVersion) + ",\n  \"events\": [";
  for (std::size_t i = 0; i < events.size(); ++i) {
    const InputEvent& e = events[i];
    // The JSON object sorts its keys, so they come out in alphabetical order, not in the order
    // they are set here.
    json node = json::object();
    node["time"] = e.time;
    node["kind"] = std::string(InputEventKindName(e.kind));
    for (std::string_view field : FieldsOf(e.kind)) {
      if (field == "key") {
        node["key"] = std::string(KeyName(e.key));
      } else if (field == "x") {
        // The float widens to a double without loss, and the library prints enough digits to
        // restore it, so a finite position reads back exactly.
        node["x"] = e.position.x;
      } else if (field == "y") {
        node["y"] = e.position.y;
      } else {
        node[std::string(field)] = e.index;
      }
    }
    // The separator comes before each event, so no comma trails the last one, which JSON would not
    // accept.
    text += (i == 0 ? "\n    " : ",\n    ") + node.dump();
  }
  // An empty list closes on the same line, as "events": [].
  text += events.empty() ? "]\n}\n" : "\n  ]\n}\n";
  return text;
}

bool SaveReplay(const std::filesystem::path& path, const std::vector<InputEvent>& events) {
  // The text goes to a neighbour of the target first, so a write that fails halfway leaves an
  // existing replay untouched. Being in the same directory also lets the rename work without a
  // copy.
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  {
    // Binary mode keeps line ends the same on every platform. The enclosing block closes the
    // stream before the rename.
    std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
    file << FormatReplay(events);
    // Pushes out buffered text so that a failed write, such as on a full disk, shows in the
    // stream's state for the test below.
    file.flush();
    if (!file) {
      Log::Error("Replay file '" + path.string() + "' could not be written");
      std::error_code ignored;
      std::filesystem::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code error;
  std::filesystem::rename(temporary, path, error);
  if (error) {
    Log::Error("Replay file '" + path.string() + "' could not be written: " + error.message());
    // The error code is reused only after its message was logged; this form of remove reports
    // through it instead of throwing.
    std::filesystem::remove(temporary, error);
    return false;
  }
  return true;
}

}  // namespace engine
