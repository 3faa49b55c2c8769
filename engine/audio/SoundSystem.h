#pragma once
// SoundSystem: the world's sounds. Code and SoundPlayer components load sounds by name (the file
// sounds/<name>.wav of the content folder, read once) and play them through the backend the app
// attached: SDL2_mixer where a device opened, silence otherwise (the default).
//
// Design notes:
// - A sound that cannot be had (a bad name, no such file, a file the backend cannot decode)
//   writes one error line and stays silent; playing it again writes nothing more.
// - Rate limit: a play sooner than its minInterval after the sound's last play is dropped.
//   Pitch rise: a play within the rise window of the sound's last play goes one step higher, up
//   to the top step; a longer gap starts again at the bottom. Both run on unscaled time, so a
//   paused game's buttons still click.
// - Pitches are clips of their own, one per semitone offset (the mixer has no pitch control).
//   SoundPlayer makes its steps when it loads; a step made on first play is a one-off.
// - Steady-state plays allocate nothing: the table is looked up by index and the record is a
//   fixed-capacity list.
// - Mute stops every voice at once and drops plays until it is lifted.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/audio/AudioBackend.h"
#include "engine/scene/World.h"

namespace engine {

/// A sound of the table (loaded or refused); the default one names nothing.
struct SoundId {
  int index = -1;
  bool valid() const { return index >= 0; }
  bool operator==(const SoundId&) const = default;
};

/// How a quick run of plays climbs in pitch.
struct PitchRise {
  /// Semitones each step adds; 0: no rise.
  int semitonesPerStep = 0;
  /// The top step of a run.
  int steps = 0;
  /// The longest gap (unscaled seconds) between two plays that keeps a run going.
  float window = 0.0f;
};

/// One play's settings.
struct SoundPlay {
  /// 0 to 1 (clamped).
  float volume = 1.0f;
  /// The shortest time (unscaled seconds) from the sound's last play; sooner plays are dropped.
  float minInterval = 0.0f;
  PitchRise rise{};
};

enum class SoundOutcome { Played, Muted, TooSoon, NoVoice, Silent };

/// One play asked for, with what became of it.
struct SoundPlayRecord {
  SoundId sound{};
  SoundOutcome outcome = SoundOutcome::Silent;
  /// The pitch it played at (or would have).
  int semitones = 0;
  float volume = 0.0f;
  /// Unscaled time and frame of the request.
  double time = 0.0;
  std::int64_t frame = 0;
};

class SoundSystem final : public WorldService {
 public:
  /// The widest pitch offset, either way: two octaves.
  static constexpr int kMaxSemitones = 24;
  static constexpr std::size_t kRecordCapacity = 256;
  static constexpr std::size_t kMaxNameLength = 64;

  explicit SoundSystem(World& world);
  ~SoundSystem() override;
  SoundSystem(const SoundSystem&) = delete;
  SoundSystem& operator=(const SoundSystem&) = delete;

  /// Plays go to `backend` from now on (nullptr: silence). The sounds loaded so far are loaded
  /// into it again. It must outlive the world or be replaced first.
  void SetBackend(AudioBackend* backend);
  AudioBackend* backend() const { return _backend; }
  /// True while a real backend (not the silent default) is attached.
  bool hasDevice() const { return _backend != &_silence; }

  /// The sound named `name` (letters, digits, '_' and '-'), loaded on the first ask. A bad or
  /// missing one writes one error line and comes back as a silent sound, never as an invalid id.
  SoundId Load(std::string_view name);
  /// Makes the clip of `sound` at `semitones` (clamped to +-kMaxSemitones) if it is not made yet.
  void PreparePitch(SoundId sound, int semitones);
  /// Plays `sound` (see the top of this file) and records the request.
  SoundOutcome Play(SoundId sound, const SoundPlay& play = {});

  /// The name `sound` was loaded by; empty for an id that names nothing.
  std::string_view NameOf(SoundId sound) const;
  /// False for a sound that was refused (and for an id that names nothing).
  bool IsLoaded(SoundId sound) const;

  /// Muting stops every voice at once; plays are dropped (recorded as Muted) until unmuted.
  void SetMuted(bool muted);
  bool muted() const { return _muted; }

  /// The most recent requests, oldest first (at most kRecordCapacity).
  const std::vector<SoundPlayRecord>& plays() const { return _plays; }
  /// Requests recorded since the world began or the last ClearRecord, dropped ones included.
  std::size_t requestCount() const { return _requestCount; }
  void ClearRecord();

  /// Where sound files are looked for: "sounds" in the content folder (AssetStore's root).
  std::filesystem::path folder() const;

 private:
  struct Sound {
    std::string name;
    std::filesystem::path path;
    bool loaded = false;
    // Clips by semitone offset: (semitones, backend handle), few per sound.
    std::vector<std::pair<int, int>> clips;
    double lastPlayed = 0.0;
    bool playedBefore = false;
    int runStep = 0;
  };

  int ClipFor(Sound& sound, int semitones);
  bool LoadClip(Sound& sound, int semitones);
  void Record(SoundId id, SoundOutcome outcome, int semitones, float volume);

  World& _world;
  NullAudioBackend _silence;
  AudioBackend* _backend = &_silence;
  std::vector<Sound> _sounds;
  std::vector<SoundPlayRecord> _plays;
  std::size_t _requestCount = 0;
  bool _muted = false;
};

}  // namespace engine
