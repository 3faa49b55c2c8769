#pragma once
// SoundPlayer: one sound of the content's sounds folder with how it plays, for designers to
// attach to events. Files play it through any response, e.g. a button's
//   "calls": [{"component": "SoundPlayer", "method": "Play"}]
// or an ActionTrigger's record naming a game event. The sound is loaded (and its pitch steps
// made) when the component wakes; a sound that cannot be had is one error line and silence.
#include <string>

#include "engine/audio/SoundSystem.h"
#include "engine/scene/Component.h"

namespace engine {

template <class C>
class TypeBuilder;

class SoundPlayer : public Component {
 public:
  /// The file sounds/<sound>.wav of the content folder, named without the extension.
  std::string sound{};
  /// 0 to 1.
  float volume = 1.0f;
  /// Unscaled seconds: a play sooner than this after the sound's last play is dropped (for
  /// sounds that come in bursts, such as every nail fired).
  float minInterval = 0.0f;
  /// Semitones each play of a quick run goes up (0: always the same pitch), up to
  /// pitchRiseSteps steps; a gap longer than pitchRiseWindow seconds starts again at the bottom.
  int pitchRise = 0;
  int pitchRiseSteps = 0;
  float pitchRiseWindow = 0.5f;

  static void RegisterFields(TypeBuilder<SoundPlayer>& t);

  /// Plays the sound with the settings above (unless the rate limit or mute drops it).
  void Play();
  /// The sound as loaded (loaded again when `sound` has changed since).
  SoundId soundId();

 protected:
  void Awake() override;

 private:
  void Resolve();

  SoundId _id{};
  std::string _resolvedName{};
};

}  // namespace engine
