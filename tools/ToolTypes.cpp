#include "tools/ToolTypes.h"

#include "engine/assets/Registry.h"

void RegisterGameToolTypes(engine::Registry& /*registry*/) {}
