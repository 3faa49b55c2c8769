#include "engine/services/HapticsPlayer.h"

#include <array>
#include <string>

#include "engine/core/Log.h"

namespace engine {
namespace {
// Strengths and lengths chosen to feel like the phone presets: selections and light impacts are
// taps, notifications are longer, heavy and rigid impacts use the low motor hard.
constexpr std::array<RumblePattern, 10> kRumble = {{
    {0.0f, 0.25f, 0.03f},  // Selection
    {0.3f, 0.6f, 0.15f},   // Success
    {0.5f, 0.5f, 0.20f},   // Warning
    {0.8f, 0.4f, 0.30f},   // Failure
    {0.1f, 0.35f, 0.04f},  // LightImpact
    {0.35f, 0.5f, 0.06f},  // MediumImpact
    {0.8f, 0.6f, 0.08f},   // HeavyImpact
    {1.0f, 1.0f, 0.04f},   // RigidImpact
    {0.4f, 0.1f, 0.10f},   // SoftImpact
    {0.0f, 0.0f, 0.0f},    // None
}};
}  // namespace

HapticsPlayer::HapticsPlayer(World& world) : _world(world) {
  _plays.reserve(kRecordCapacity);
}

void HapticsPlayer::Play(int preset) {
  if (preset == -1) preset = static_cast<int>(HapticPreset::None);
  if (preset < 0 || preset > static_cast<int>(HapticPreset::None)) {
    Log::Error("HapticsPlayer: unknown preset " + std::to_string(preset) +
               " (presets are 0 to 9, or -1 for None); nothing played");
    return;
  }
  if (!enabled) return;
  const auto kind = static_cast<HapticPreset>(preset);
  // Drop the oldest entry rather than grow: a long headless run must not fill memory.
  if (_plays.size() == kRecordCapacity) _plays.erase(_plays.begin());
  _plays.push_back({kind, _world.time().time(), _world.time().frameCount()});
  ++_playCount;
  if (kind != HapticPreset::None && _sink != nullptr && _sink->connected()) {
    _sink->Rumble(RumbleFor(kind));
  }
}

void HapticsPlayer::ClearRecord() {
  _plays.clear();
  _playCount = 0;
}

RumblePattern HapticsPlayer::RumbleFor(HapticPreset preset) {
  const auto i = static_cast<std::size_t>(preset);
  return i < kRumble.size() ? kRumble[i] : RumblePattern{};
}

}  // namespace engine
