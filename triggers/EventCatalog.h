#pragma once
// EventCatalog: the argument kind of every global event a trigger may name, known without a
// running hub: the hub's own events, then those of every registered action source (IAction), in
// registration order. Loaders and the designer's tools use it to derive stored event types from
// names while no main scene is playing. Like the hub's lookup, the first event of a name wins.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/EventTypes.h"

namespace Core::ActionTriggers {

struct KnownEvent {
  std::string name;
  Enums::EventTypes type = Enums::EventTypes::Void;
};

/// Every known event, hub first (rebuilt when more types have been registered since).
const std::vector<KnownEvent>& KnownEvents();
/// The kind of the first known event named `name`; nothing for a name no source declares.
std::optional<Enums::EventTypes> KnownEventType(std::string_view name);

}  // namespace Core::ActionTriggers
