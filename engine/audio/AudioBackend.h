#pragma once
// AudioBackend: where the sound system's clips are decoded and mixed. The sound system keeps the
// names, the limits and the record of plays; a backend only loads files and starts voices, so
// headless runs swap in the silent NullAudioBackend and never touch an audio device.
#include <filesystem>
#include <string>

namespace engine {

class AudioBackend {
 public:
  virtual ~AudioBackend() = default;
  /// Decodes the sound file at `path`, pitched by `semitones` (positive: higher and shorter). A
  /// clip handle of 0 or more, or -1 with `error` set.
  virtual int Load(const std::filesystem::path& path, int semitones, std::string& error) = 0;
  /// Starts `clip` on a free voice at `volume` (0 to 1); false when every voice is busy.
  virtual bool Play(int clip, float volume) = 0;
  /// Silences every voice now.
  virtual void StopAll() = 0;
  /// Frees every clip; the handles given out so far mean nothing after it.
  virtual void UnloadAll() = 0;
};

/// Silence: every load succeeds without reading the file and every play finds a voice.
class NullAudioBackend final : public AudioBackend {
 public:
  int Load(const std::filesystem::path&, int, std::string&) override { return _clips++; }
  bool Play(int, float) override { return true; }
  void StopAll() override {}
  void UnloadAll() override { _clips = 0; }

 private:
  int _clips = 0;
};

}  // namespace engine
