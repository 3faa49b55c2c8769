/*
 * Hands the caller's registry to the nail, player and level registrars in turn, adding no type
 * itself.
 */
#include "gameplay/GameplayTypes.h"

#include "engine/assets/Registry.h"
#include "gameplay/level/LevelTypes.h"
#include "gameplay/nails/NailTypes.h"
#include "gameplay/player/PlayerTypes.h"

void RegisterGameplayTypes(engine::Registry& registry) {
  RegisterNailTypes(registry);
  RegisterPlayerTypes(registry);
  RegisterLevelTypes(registry);
}
