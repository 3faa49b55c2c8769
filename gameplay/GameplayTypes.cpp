#include "gameplay/GameplayTypes.h"

#include "engine/assets/Registry.h"

void RegisterGameplayTypes(engine::Registry& /*registry*/) {}
