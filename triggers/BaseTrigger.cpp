/*
 * Start finds the world's hub, asks it for the kind of the named event and adds a listener of that
 * signature, which drops any argument and ends in the derived class's Trigger. RefreshHubCache and
 * EventsOf take the cache as a parameter so that ActionTrigger can use them with its own. Start
 * and OnValidate refresh the cache; GetEvents and Descriptions only read it.
 */
#include "triggers/BaseTrigger.h"

#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace Core::ActionTriggers {

using Enums::EventTypes;
using Managers::ActionManager;

engine::Ref<ActionManager> BaseTrigger::s_hub;

// Searches the world only when the cache is empty or belongs to another world. A search that finds
// no hub leaves the cache empty, so the result is null and the next call searches again.
ActionManager* RefreshHubCache(engine::Ref<ActionManager>& cache, engine::World& world) {
  // A hub of another (older) world counts as gone: tests and tools make several worlds.
  if (!cache || &cache->world() != &world) cache = world.FindFirstObjectByType<ActionManager>();
  return cache.Get();
}

std::vector<std::string> EventsOf(const engine::Ref<ActionManager>& cache) {
  if (!cache) return {"No GlobalEventsController found"};
  return cache->GetActionNames();
}

std::vector<std::string> BaseTrigger::GetEvents() const {
  return EventsOf(s_hub);
}

const DescriptionTable* BaseTrigger::Descriptions() const {
  return s_hub ? &s_hub->Descriptions : nullptr;
}

void BaseTrigger::OnValidate() {
  RefreshHubCache(s_hub, world());
}

void BaseTrigger::Start() {
  ActionManager* hub = RefreshHubCache(s_hub, world());
  if (hub == nullptr) {
    engine::Log::Error("GlobalEventsController not found");
    return;
  }
  // `this` as owner: the hub drops the listener if the trigger goes before it.
  switch (hub->GetActionType(eventName)) {
    // The callback's argument type has to match the event's kind, hence one case for each kind.
    case EventTypes::Void:
      hub->AddListenerToAction(eventName, ActionManager::Callback<>([this] { Trigger(); }), this);
      break;
    case EventTypes::Int:
      hub->AddListenerToAction(
          eventName, ActionManager::Callback<int>([this](int v) { Trigger_int(v); }), this);
      break;
    case EventTypes::Float:
      hub->AddListenerToAction(
          eventName, ActionManager::Callback<float>([this](float v) { Trigger_float(v); }), this);
      break;
    case EventTypes::Bool:
      hub->AddListenerToAction(
          eventName, ActionManager::Callback<bool>([this](bool v) { Trigger_bool(v); }), this);
      break;
    case EventTypes::String:
      hub->AddListenerToAction(
          eventName,
          ActionManager::Callback<std::string>([this](std::string v) { Trigger_string(v); }), this);
      break;
  }
}

}  // namespace Core::ActionTriggers
