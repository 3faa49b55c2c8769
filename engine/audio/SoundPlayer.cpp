/*
 * Turns a component's settings into requests to the world's SoundSystem. Awake resolves the name
 * to an id early; Play gets the id from soundId, which resolves again if the name has changed, and
 * sends the current settings with it. RegisterFields ties the fields to their names and a range
 * check.
 */
#include "engine/audio/SoundPlayer.h"

#include <cmath>
#include <cstdlib>

#include "engine/assets/Registry.h"
#include "engine/scene/World.h"

namespace engine {

void SoundPlayer::RegisterFields(TypeBuilder<SoundPlayer>& t) {
  t.Field("sound", &SoundPlayer::sound)
      .Field("volume", &SoundPlayer::volume)
      .Field("minInterval", &SoundPlayer::minInterval)
      .Field("pitchRise", &SoundPlayer::pitchRise)
      .Field("pitchRiseSteps", &SoundPlayer::pitchRiseSteps)
      .Field("pitchRiseWindow", &SoundPlayer::pitchRiseWindow)
      .Check([](const SoundPlayer& p) -> std::string {
        // Written as a negated range test so that NaN, which fails both comparisons, is refused
        // too.
        if (!(p.volume >= 0.0f && p.volume <= 1.0f)) return "volume must be 0 to 1";
        if (!(p.minInterval >= 0.0f) || !std::isfinite(p.minInterval)) {
          return "minInterval must be 0 seconds or more";
        }
        if (p.pitchRiseSteps < 0) return "pitchRiseSteps must be 0 or more";
        if (!(p.pitchRiseWindow >= 0.0f) || !std::isfinite(p.pitchRiseWindow)) {
          return "pitchRiseWindow must be 0 seconds or more";
        }
        // Widened before multiplying so that large values cannot overflow int. Falling runs count
        // by size: -3 x 8 gives 24 and passes, 5 x 5 gives 25 and fails.
        if (std::abs(static_cast<long long>(p.pitchRise) * p.pitchRiseSteps) >
            SoundSystem::kMaxSemitones) {
          return "pitchRise x pitchRiseSteps must stay within 24 semitones";
        }
        return "";
      });
}

void SoundPlayer::Awake() {
  // Code may name the sound after adding the component; the first play loads it then.
  if (!sound.empty()) Resolve();
}

void SoundPlayer::Play() {
  SoundPlay play;
  play.volume = volume;
  play.minInterval = minInterval;
  play.rise = {pitchRise, pitchRiseSteps, pitchRiseWindow};
  world().Service<SoundSystem>().Play(soundId(), play);
}

SoundId SoundPlayer::soundId() {
  if (!_id.valid() || _resolvedName != sound) Resolve();
  return _id;
}

void SoundPlayer::Resolve() {
  SoundSystem& sounds = world().Service<SoundSystem>();
  // Kept even when the sound is refused: Load still returns a valid id, so later plays do not
  // resolve the same name again.
  _resolvedName = sound;
  _id = sounds.Load(sound);
  // Every step of the rise is made now, so that no play has to decode.
  for (int step = 1; step <= pitchRiseSteps && pitchRise != 0; ++step) {
    // A pitchRise of 2 with 3 steps makes 2, 4 and 6 here; Load has already made offset 0.
    sounds.PreparePitch(_id, step * pitchRise);
  }
}

}  // namespace engine
