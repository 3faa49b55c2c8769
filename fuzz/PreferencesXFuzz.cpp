// Fuzz target: arbitrary stored text through every PreferencesX reader. Whatever is stored, a
// reader ends in an array or one refusal, never a crash or a read past the decoded block; an
// accepted string or bool array must store back to the same text.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/PreferencesX.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/scene/World.h"

using Helpers::PreferencesX;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::LogCapture quiet;
  static engine::World* world = new engine::World();  // one world: its set-up dominates a run
  const std::string text(reinterpret_cast<const char*>(data), size);
  engine::Preferences& prefs = world->preferences();
  prefs.SetString("k", text);

  (void)PreferencesX::DecodeBase64(text);
  (void)PreferencesX::GetFloatArray("k");
  (void)PreferencesX::GetIntArray("k");
  (void)PreferencesX::GetVector2Array("k");
  (void)PreferencesX::GetVector3Array("k");
  (void)PreferencesX::GetQuaternionArray("k");
  (void)PreferencesX::GetColorArray("k");
  (void)PreferencesX::GetVector2("k");
  (void)PreferencesX::GetVector3("k");
  (void)PreferencesX::GetQuaternion("k");
  (void)PreferencesX::GetColor("k");

  const std::vector<bool> bools = PreferencesX::GetBoolArray("k");
  if (!bools.empty()) {
    PreferencesX::SetBoolArray("again", bools);
    if (PreferencesX::GetBoolArray("again") != bools) std::abort();
  }
  const std::vector<std::string> strings = PreferencesX::GetStringArray("k");
  if (!strings.empty()) {
    PreferencesX::SetStringArray("again", strings);
    if (PreferencesX::GetStringArray("again") != strings) std::abort();
  }
  return 0;
}
