/*
 * Makes the player's types known by name: each goes into the registry under a string, and one
 * animation event name is bound to a method in the process-wide event table. The registry comes
 * from the caller, while the event table is reached through Get(), so a run with a second registry
 * adds to the same table again.
 */
#include "gameplay/player/PlayerTypes.h"

#include "engine/assets/Registry.h"
#include "engine/fx/Animator.h"
#include "gameplay/player/FingerAdder.h"
#include "gameplay/player/FingerCurl.h"
#include "gameplay/player/FingerOpenKeyEventTrigger.h"
#include "gameplay/player/NailOpener.h"
#include "gameplay/player/NailShooter.h"
#include "gameplay/player/PlayerAnimationController.h"
#include "gameplay/player/PlayerMovement.h"
#include "gameplay/player/PlayerRingController.h"
#include "gameplay/player/PlayerStateController.h"

void RegisterPlayerTypes(engine::Registry& registry) {
  // The names follow the enum's values in order, Waiting 0, Running 1, LevelEnd 2; a new phase
  // needs its name at the matching place.
  registry.AddEnum<PlayerStateController::PlayerState>("PlayerState",
                                                       {"Waiting", "Running", "LevelEnd"});
  registry.AddComponent<PlayerStateController>("PlayerStateController");
  registry.AddComponent<PlayerMovement>("PlayerMovement");
  registry.AddComponent<NailShooter>("NailShooter");
  registry.AddComponent<PlayerAnimationController>("PlayerAnimationController");
  registry.AddComponent<FingerAdder>("FingerAdder");
  registry.AddRecord<CurledFinger>("CurledFinger");
  registry.AddComponent<FingerCurl>("FingerCurl");
  registry.AddComponent<FingerOpenKeyEventTrigger>("FingerOpenKeyEventTrigger");
  registry.AddComponent<NailOpener>("NailOpener");
  registry.AddComponent<PlayerRingController>("PlayerRingController");

  // The hand's animation clips may count a finger by name.
  engine::AnimationEventTable::Get().Add<FingerOpenKeyEventTrigger>(
      "StartShootingFromOtherFinger", &FingerOpenKeyEventTrigger::StartShootingFromOtherFinger);
}
