#pragma once
// LevelManager: places the levels under its own object and raises OnNewLevelLoaded.
// For now only its presence matters: the game controller's start-up asks for it by class.
#include "core/Singleton.h"

namespace Managers {

class LevelManager : public Core::Singleton<LevelManager> {};

}  // namespace Managers
