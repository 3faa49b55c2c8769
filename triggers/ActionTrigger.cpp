/*
 * Connects each record's response to the hub event it names, choosing the response by the record's
 * stored type. That type comes from the name at load (DeriveEventType) or from the live hub in
 * Reset, and has to be right before Start, which does not derive it again. One static hub cache
 * serves all instances: Reset and Start refresh it, while GetEvents and Descriptions only read it.
 */
#include "triggers/ActionTrigger.h"

#include <algorithm>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "triggers/EventCatalog.h"

namespace Core::ActionTriggers {

using Enums::EventTypes;
using Managers::ActionManager;

engine::Ref<ActionManager> ActionTrigger::s_hub;

std::vector<std::string> ActionTrigger::Event::GetEvents() const {
  return EventsOf(s_hub);
}

std::vector<std::string> ActionTrigger::GetEvents() const {
  return EventsOf(s_hub);
}

// Does not consult s_hub, so a record can get its type while it is being read, before a hub is
// cached.
bool ActionTrigger::Event::DeriveEventType() {
  const std::optional<EventTypes> type = KnownEventType(eventName);
  if (type) eventType = *type;
  return type.has_value();
}

std::string ActionTrigger::Event::CheckResponses() const {
  struct Response {
    const char* field;
    EventTypes type;
    const char* typeName;
    std::size_t calls;
  };
  const Response responses[] = {
      {"_event", EventTypes::Void, "Void", _event.calls().size()},
      {"_eventInt", EventTypes::Int, "Int", _eventInt.calls().size()},
      {"_eventFloat", EventTypes::Float, "Float", _eventFloat.calls().size()},
      {"_eventBool", EventTypes::Bool, "Bool", _eventBool.calls().size()},
      {"_eventString", EventTypes::String, "String", _eventString.calls().size()},
  };
  // Stays null if eventType holds a value outside the five kinds. Any response with calls then
  // counts as misplaced, and the message falls back to "Void" and "_event".
  const Response* connected = nullptr;
  for (const Response& r : responses) {
    if (r.type == eventType) connected = &r;
  }
  for (const Response& r : responses) {
    // Addresses can be compared because r refers to the array element itself. With eventType Int
    // and one call on _eventFloat, _eventInt passes as connected, the empty responses pass, and
    // _eventFloat is reported. Only the first misplaced response is named.
    if (&r == connected || r.calls == 0) continue;
    return std::string(r.field) + " has calls, but '" + eventName + "' is a " +
           (connected != nullptr ? connected->typeName : "Void") + " event: only " +
           (connected != nullptr ? connected->field : "_event") + " is connected";
  }
  return "";
}

const DescriptionTable* ActionTrigger::Descriptions() const {
  // Points into the hub itself, so it must not be kept beyond the hub's life.
  return s_hub ? &s_hub->Descriptions : nullptr;
}

void ActionTrigger::Reset() {
  ActionManager* hub = RefreshHubCache(s_hub, world());
  if (hub == nullptr || Events.empty()) return;
  const std::vector<std::string> names = hub->GetActionNames();
  for (Event& record : Events) {
    // Asking for an unknown name would log; an unknown record simply connects nothing later.
    if (std::find(names.begin(), names.end(), record.eventName) == names.end()) continue;
    record.eventType = hub->GetActionType(record.eventName);
  }
}

void ActionTrigger::Start() {
  ActionManager* hub = RefreshHubCache(s_hub, world());
  if (hub == nullptr) {
    engine::Log::Error("GlobalEventsController not found");
    return;
  }
  // The stored types are trusted (loading derived them). A record whose type does not match its
  // event binds nothing, and the hub names the event and both kinds in an error line.
  for (Event& record : Events) {
    // The response is passed by its place in Events, with this trigger as owner; a type outside
    // the five kinds connects nothing.
    switch (record.eventType) {
      case EventTypes::Void:
        hub->ConnectEventToAction(record._event, record.eventName, this);
        break;
      case EventTypes::Int:
        hub->ConnectEventToAction(record._eventInt, record.eventName, this);
        break;
      case EventTypes::Float:
        hub->ConnectEventToAction(record._eventFloat, record.eventName, this);
        break;
      case EventTypes::Bool:
        hub->ConnectEventToAction(record._eventBool, record.eventName, this);
        break;
      case EventTypes::String:
        hub->ConnectEventToAction(record._eventString, record.eventName, this);
        break;
    }
  }
}

}  // namespace Core::ActionTriggers
