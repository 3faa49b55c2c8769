#pragma once
// HapticsPlayer: the world's haptics. Game code plays presets by number; every play is recorded
// (tests and tools read the record) and, where the app has connected a gamepad, felt as rumble.
//
// The player is the platform end: it has no minimum break between plays. Gating bursts of hits
// is the game's business, above this.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/scene/World.h"

namespace engine {

/// The presets, by the numbers game data uses. -1 is accepted as another name for None.
enum class HapticPreset : int {
  Selection = 0,
  Success = 1,
  Warning = 2,
  Failure = 3,
  LightImpact = 4,
  MediumImpact = 5,
  HeavyImpact = 6,
  RigidImpact = 7,
  SoftImpact = 8,
  None = 9,
};

/// One rumble: motor strengths 0 to 1 and how long it lasts.
struct RumblePattern {
  float lowFrequency = 0.0f;
  float highFrequency = 0.0f;
  float seconds = 0.0f;
};

/// Where rumble goes (the app implements it over its gamepad layer).
class RumbleSink {
 public:
  virtual ~RumbleSink() = default;
  /// True while a device that can rumble is connected.
  virtual bool connected() const = 0;
  /// Starts `pattern` now, replacing any rumble still running.
  virtual void Rumble(const RumblePattern& pattern) = 0;
};

/// One recorded play.
struct HapticPlay {
  HapticPreset preset = HapticPreset::None;
  /// Scaled game time (seconds) and frame of the play.
  float time = 0.0f;
  std::int64_t frame = 0;
};

class HapticsPlayer final : public WorldService {
 public:
  explicit HapticsPlayer(World& world);

  /// While false, plays do nothing and are not recorded (the player's "vibration off").
  bool enabled = true;

  /// Plays preset `preset` (0 to 9, or -1 for None). An unknown number is refused with an error
  /// line. None is recorded but not felt.
  void Play(int preset);
  void Play(HapticPreset preset) { Play(static_cast<int>(preset)); }

  /// The most recent plays, oldest first (at most kRecordCapacity; older ones are dropped).
  const std::vector<HapticPlay>& plays() const { return _plays; }
  /// Every play recorded since the world began (or the last ClearRecord), dropped ones included.
  std::size_t playCount() const { return _playCount; }
  void ClearRecord();

  /// Where rumble goes; nullptr for none. The sink must outlive the world or be cleared first.
  void SetRumbleSink(RumbleSink* sink) { _sink = sink; }
  RumbleSink* rumbleSink() const { return _sink; }

  /// The rumble a preset is felt as (None: all zero).
  static RumblePattern RumbleFor(HapticPreset preset);

  static constexpr std::size_t kRecordCapacity = 256;

 private:
  World& _world;
  RumbleSink* _sink = nullptr;
  std::vector<HapticPlay> _plays;
  std::size_t _playCount = 0;
};

}  // namespace engine
