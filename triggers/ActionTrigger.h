#pragma once
// ActionTrigger: wires any number of named global events to designer-bound responses of the
// matching argument kind. Only the response that matches a record's eventType is connected, so a
// file that gives calls to another of the record's responses is refused.
#include <string>
#include <vector>

#include "core/ActionManager.h"
#include "engine/assets/Registry.h"
#include "engine/core/ResponseEvent.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "triggers/BaseTrigger.h"

namespace Core::ActionTriggers {

class ActionTrigger : public engine::Component {
 public:
  struct Event {
    std::string eventName;
    Enums::EventTypes eventType = Enums::EventTypes::Void;
    engine::ResponseEvent<> _event;
    engine::ResponseEvent<int> _eventInt;
    engine::ResponseEvent<float> _eventFloat;
    engine::ResponseEvent<bool> _eventBool;
    engine::ResponseEvent<std::string> _eventString;

    /// The same choice list as ActionTrigger::GetEvents.
    std::vector<std::string> GetEvents() const;
    /// Sets eventType to the kind of the event named eventName, as the editor would have; a name
    /// no event has keeps its stored type. False for such a name.
    bool DeriveEventType();

    /// Empty, or the fault of calls bound to a response other than the one eventType connects
    /// (they would never run).
    std::string CheckResponses() const;

    static void RegisterFields(engine::TypeBuilder<Event>& t) {
      // Files may carry a stale or no type: every loaded record derives it from its name.
      t.Field("eventName", &Event::eventName)
          .Field("eventType", &Event::eventType)
          .Field("_event", &Event::_event)
          .Field("_eventInt", &Event::_eventInt)
          .Field("_eventFloat", &Event::_eventFloat)
          .Field("_eventBool", &Event::_eventBool)
          .Field("_eventString", &Event::_eventString)
          .AfterRead([](Event& e) { e.DeriveEventType(); })
          .Check([](const Event& e) { return e.CheckResponses(); });
    }
  };

  /// Designer-set records. Loaded records carry their derived types; records made in code set
  /// eventType themselves or call Reset. Connected responses are referenced in place: don't
  /// resize after Start.
  std::vector<Event> Events;
  /// Shown to the designer only.
  std::string ShowEventDescription;

  /// The hub's event names, or {"No GlobalEventsController found"} while no hub is cached.
  std::vector<std::string> GetEvents() const;
  /// The hub's event descriptions, or nullptr while no hub is cached.
  const DescriptionTable* Descriptions() const;
  /// Editor step (reset and edit): fills the hub cache, then re-derives each record's eventType
  /// from its name. Names the hub does not know keep their stored type and log nothing.
  void Reset();

  static void RegisterFields(engine::TypeBuilder<ActionTrigger>& t) {
    t.Field("Events", &ActionTrigger::Events)
        .Field("ShowEventDescription", &ActionTrigger::ShowEventDescription);
  }

 protected:
  void Start() override;

 private:
  static engine::Ref<Managers::ActionManager> s_hub;
  friend struct Event;
};

}  // namespace Core::ActionTriggers
