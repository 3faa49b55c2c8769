/*
 * Binds SoundPlayer and its Play method to names that response calls can use.
 */
#include "engine/audio/AudioTypes.h"

#include "engine/assets/Registry.h"
#include "engine/audio/SoundPlayer.h"

namespace engine {

void RegisterAudioTypes(Registry& registry) {
  registry.AddComponent<SoundPlayer>("SoundPlayer").Method("Play", &SoundPlayer::Play);
}

}  // namespace engine
