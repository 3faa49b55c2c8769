#pragma once
// Every type the game's files may name: the engine's and the game's. The game, its tools and the
// fuzz targets register the same set, so a file that loads in one loads in all.
#include "camera/CameraTypes.h"
#include "core/CoreTypes.h"
#include "engine/EngineTypes.h"
#include "engine/assets/Registry.h"
#include "gameplay/GameplayTypes.h"
#include "tools/ToolTypes.h"
#include "triggers/TriggerTypes.h"
#include "ui/UiTypes.h"

namespace app {

inline void RegisterGameTypes() {
  engine::Registry& registry = engine::Registry::Get();
  engine::RegisterEngineTypes(registry);
  Core::RegisterCoreTypes(registry);
  RegisterGameplayTypes(registry);
  RegisterGameUiTypes(registry);
  RegisterGameCameraTypes(registry);
  RegisterGameTriggerTypes(registry);
  RegisterGameToolTypes(registry);
}

}  // namespace app
