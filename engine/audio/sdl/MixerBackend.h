#pragma once
// MixerBackend: the sound system's backend over SDL2_mixer. It opens the audio device SDL picks
// (SDL_AUDIODRIVER chooses the driver: "disk" writes the mix to a file for tests), decodes WAV
// files into the device's format and mixes up to `voices` clips at once.
//
// A pitched clip is the decoded one resampled with SDL's audio stream as if it had been recorded
// at a rate 2^(semitones/12) times the device's: played back at the device rate it is higher
// and shorter.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/AudioBackend.h"

struct Mix_Chunk;

namespace engine {

struct MixerOptions {
  /// Samples per second and channels the device is asked for (it may give others).
  int frequency = 44100;
  int channels = 2;
  /// Samples per channel in each buffer the device asks for: the latency of a play, and the
  /// granularity at which a play can start.
  int bufferSamples = 512;
  /// Clips mixed at once; a play beyond them is dropped.
  int voices = 12;
};

/// The device's format as opened.
struct MixerFormat {
  int frequency = 0;
  int channels = 0;
  /// Bytes per sample of one channel.
  int sampleBytes = 0;
};

class MixerBackend final : public AudioBackend {
 public:
  /// Opens the audio device; nullptr with `error` when none opens (no sound card, no server).
  static std::unique_ptr<MixerBackend> Open(const MixerOptions& options, std::string& error);
  ~MixerBackend() override;
  MixerBackend(const MixerBackend&) = delete;
  MixerBackend& operator=(const MixerBackend&) = delete;

  int Load(const std::filesystem::path& path, int semitones, std::string& error) override;
  bool Play(int clip, float volume) override;
  void StopAll() override;
  void UnloadAll() override;

  /// Waits until no voice plays (at most `maxSeconds`), and for the device to take the last
  /// buffer mixed: for runs that record the mix, whose last sounds would else be cut.
  void Drain(double maxSeconds);

  /// Sample frames the device has been given since it opened: the audio clock (a play starts at
  /// the next buffer mixed, at or after this).
  std::int64_t mixedFrames() const;

  const MixerFormat& format() const { return _format; }
  int voices() const { return _voices; }
  /// The name of the driver SDL opened ("pulseaudio", "alsa", "disk", ...).
  const std::string& driver() const { return _driver; }

 private:
  struct Clip {
    Mix_Chunk* chunk = nullptr;
    // The samples of a resampled clip (the chunk points into them); empty for a decoded one,
    // whose samples the chunk owns.
    std::vector<unsigned char> samples;
  };

  MixerBackend() = default;
  static void FreeClip(Clip& clip);
  static void CountMixed(void* self, unsigned char* stream, int bytes);

  MixerFormat _format;
  unsigned short _sdlFormat = 0;
  int _voices = 0;
  int _bufferSamples = 0;
  bool _open = false;
  std::atomic<std::int64_t> _mixedBytes{0};
  std::string _driver;
  std::vector<std::unique_ptr<Clip>> _clips;
};

}  // namespace engine
