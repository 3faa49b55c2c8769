#include "ui/UiTypes.h"

#include "engine/assets/Registry.h"

void RegisterGameUiTypes(engine::Registry& /*registry*/) {}
