/*
 * Makes the nail enumerations and components known to the engine's registry under fixed text
 * names, in a single call.
 */
#include "gameplay/nails/NailTypes.h"

#include "engine/assets/Registry.h"
#include "gameplay/nails/CollectibleNail.h"
#include "gameplay/nails/DoorScript.h"
#include "gameplay/nails/FingerNail.h"
#include "gameplay/nails/NailLevelsReadout.h"
#include "gameplay/nails/NailStylerController.h"
#include "gameplay/nails/NailUpgradeManager.h"
#include "gameplay/nails/NailVisualController.h"
#include "gameplay/nails/VisualPickup.h"

void RegisterNailTypes(engine::Registry& registry) {
  // The names follow the enumerators' values: damage is 0, range 1, fireRate 2. A new enumerator
  // needs its name at the matching place.
  registry.AddEnum<NailUpgradeManager::NailUpgrades>("NailUpgrades",
                                                     {"damage", "range", "fireRate"});
  // Same order rule as above: color is 0 and layer2, the last, is 3.
  registry.AddEnum<VisualNailUpgrade>("VisualNailUpgrade",
                                      {"color", "baseLayer", "layer1", "layer2"});
  // AddComponent picks up each class's RegisterFields.
  registry.AddComponent<NailUpgradeManager>("NailUpgradeManager");
  // The text name is separate from the C++ class name, so renaming the class does not change it.
  registry.AddComponent<NailLevelsReadout>("NailLevelsReadout");
  registry.AddComponent<DoorScript>("DoorScript");
  registry.AddComponent<FingerNail>("FingerNail");
  registry.AddComponent<NailVisualController>("NailVisualController");
  registry.AddComponent<VisualPickup>("VisualPickup");
  registry.AddComponent<CollectibleNail>("CollectibleNail");
  registry.AddComponent<NailStylerController>("NailStylerController");
}
