/*
 * Binds the level classes to the string names the engine's registry knows them by. One function
 * does it in a single pass: first an enum, then the components, with Palette entered as an asset
 * because it derives from engine::Asset. It keeps no state and only writes to the registry it is
 * given, so a new level class needs both an include and a line in that function to be known by
 * name.
 */
#include "gameplay/level/LevelTypes.h"

#include "engine/assets/Registry.h"
#include "gameplay/level/BallonUpgrade.h"
#include "gameplay/level/BalloonPops.h"
#include "gameplay/level/EffectReturn.h"
#include "gameplay/level/FatPusherGate.h"
#include "gameplay/level/FeedbackParticles.h"
#include "gameplay/level/FloatingText.h"
#include "gameplay/level/GoodBadFeedbackGiver.h"
#include "gameplay/level/HeadCollider.h"
#include "gameplay/level/LevelEndBlock.h"
#include "gameplay/level/LevelEndMultiplier.h"
#include "gameplay/level/LevelPalette.h"
#include "gameplay/level/LevelReward.h"
#include "gameplay/level/MoneyFlowController.h"
#include "gameplay/level/MoneyObject.h"
#include "gameplay/level/NoTemplateActionManager.h"
#include "gameplay/level/Obstacle.h"
#include "gameplay/level/Palette.h"
#include "gameplay/level/PalettePainter.h"
#include "gameplay/level/RingDoor.h"
#include "gameplay/level/TrackEdge.h"
#include "gameplay/level/WinTrigger.h"

void RegisterLevelTypes(engine::Registry& registry) {
  // The strings are the spellings of the enum's values, entered before BallonUpgrade itself is
  // added below.
  registry.AddEnum<BallonUpgrade::BallonUpgradeType>("BallonUpgradeType",
                                                     {"powerUp", "moreFinger", "nailUpgrade"});
  // AddComponent picks up each class's RegisterFields.
  registry.AddComponent<BalloonPops>("BalloonPops");
  registry.AddComponent<HeadCollider>("HeadCollider");
  registry.AddComponent<FatPusherGate>("FatPusherGate");
  registry.AddComponent<BallonUpgrade>("BallonUpgrade");
  registry.AddComponent<MoneyObject>("MoneyObject");
  registry.AddComponent<MoneyFlowController>("MoneyFlowController");
  registry.AddComponent<WinTrigger>("WinTrigger");
  registry.AddComponent<LevelEndBlock>("LevelEndBlock");
  registry.AddComponent<LevelEndMultiplier>("LevelEndMultiplier");
  registry.AddComponent<LevelReward>("LevelReward");
  registry.AddComponent<EffectReturn>("EffectReturn");
  registry.AddComponent<FloatingText>("FloatingText");
  registry.AddComponent<FeedbackParticles>("FeedbackParticles");
  registry.AddComponent<Obstacle>("Obstacle");
  // RingDoor declares no fields and no behaviour; registering it is what lets a level template
  // carry the marker.
  registry.AddComponent<RingDoor>("RingDoor");
  registry.AddComponent<TrackEdge>("TrackEdge");
  registry.AddComponent<NoTemplateActionManager>("NoTemplateActionManager");
  registry.AddComponent<GoodBadFeedbackGiver>("GoodBadFeedbackGiver");
  // Data rather than behaviour: PalettePainter is handed a pointer to a Palette and reads its
  // colours from there.
  registry.AddAsset<Palette>("Palette");
  registry.AddComponent<PalettePainter>("PalettePainter");
  registry.AddComponent<LevelPalette>("LevelPalette");
}
