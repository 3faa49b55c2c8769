#include "triggers/TriggerTypes.h"

#include "engine/assets/Registry.h"

void RegisterGameTriggerTypes(engine::Registry& /*registry*/) {}
