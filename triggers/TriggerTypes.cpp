/*
 * Fills the registry with the folder's types in dependency order: enumerations, then the records
 * whose fields use them, then the components that hold those records. The effect triggers follow
 * through their own function.
 */
#include "triggers/TriggerTypes.h"

#include "core/EventTypes.h"
#include "engine/assets/Registry.h"
#include "engine/input/KeyCode.h"
#include "triggers/ActionTrigger.h"
#include "triggers/EffectTriggerTypes.h"
#include "triggers/FeelTrigger.h"
#include "triggers/FingerSimulator.h"
#include "triggers/HapticTrigger.h"
#include "triggers/KeyEvent.h"
#include "triggers/OnCollision.h"
#include "triggers/OnTrigger.h"
#include "triggers/Tag.h"
#include "triggers/TouchEvent.h"
#include "triggers/TouchSwitcher.h"

void RegisterGameTriggerTypes(engine::Registry& registry) {
  using namespace Core::ActionTriggers;
  using namespace Helpers;
  // Enumerations and records first: a field's type name is looked up when the field registers.
  registry.AddEnum<Core::Enums::EventTypes>("EventTypes",
                                            {"Void", "Int", "Float", "Bool", "String"});
  // The names are built by walking the codes from 0 to kKeyCodeCount - 1, so each name's position
  // equals its code.
  std::vector<std::string> keyNames;
  for (std::size_t i = 0; i < engine::kKeyCodeCount; ++i)
    keyNames.emplace_back(engine::KeyName(static_cast<engine::KeyCode>(i)));
  registry.AddEnum<engine::KeyCode>("KeyCode", std::move(keyNames));
  // The names stand in the order of the enumerator values, All = 0, Right = 1, Left = 2; a new
  // enumerator has to keep the two in step.
  registry.AddEnum<ScreenAreas>("ScreenAreas", {"All", "Right", "Left"});
  registry.AddRecord<ActionTrigger::Event>("ActionTriggerEvent");
  registry.AddRecord<Tag>("Tag");
  // This record and the switcher one below have a screenArea field, so ScreenAreas has to be
  // registered by now.
  registry.AddRecord<TouchEvent::Event>("TouchEventEvent");
  registry.AddRecord<TouchSwitcher::Switcher>("TouchSwitcherSwitcher");

  registry.AddComponent<ActionTrigger>("ActionTrigger");
  registry.AddComponent<FeelTrigger>("FeelTrigger").Method("Trigger", &FeelTrigger::Trigger);
  registry.AddComponent<HapticTrigger>("HapticTrigger").Method("Trigger", &HapticTrigger::Trigger);
  registry.AddComponent<OnTrigger>("OnTrigger");
  registry.AddComponent<OnCollision>("OnCollision");
  registry.AddComponent<KeyEvent>("KeyEvent");
  // Its events array holds TouchEvent::Event, registered above; TouchSwitcher depends on its
  // Switcher record in the same way.
  registry.AddComponent<TouchEvent>("TouchEvent");
  registry.AddComponent<TouchSwitcher>("TouchSwitcher");
  registry.AddComponent<FingerSimulator>("FingerSimulator");

  // The material, particle and timing components of the same folder.
  RegisterEffectTriggerTypes(registry);
}
