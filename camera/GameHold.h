#pragma once
// A level's moving parts hold still until its game starts. On the start panel they would
// otherwise turn for as long as the player looks at it, so that a level met its hazards at
// another phase for every wait before the first tap (the first play waits out the loading screen,
// a retry does not). Once a game has run they move on for good, through its end screen too.
#include "core/CoreManager.h"

namespace Helpers {

/// True while a motion should still wait: a game controller is registered and no game has
/// started since the motion's first frame. `released` latches the first started game.
inline bool HoldsForGame(bool& released) {
  if (released) return false;
  const auto* core = Core::Managers::CoreManager::Registered();
  if (core != nullptr && !core->IsGameStarted()) return true;
  released = true;
  return false;
}

}  // namespace Helpers
