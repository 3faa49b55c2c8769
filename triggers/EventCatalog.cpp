/*
 * Builds a flat list of event names and argument kinds by asking objects to list their own
 * members, so no running scene is needed. Build asks a temporary hub first, then a temporary
 * instance of each registered component that is an IAction. KnownEvents caches the result and
 * KnownEventType searches it from the front, which makes list order decide between equal names.
 */
#include "triggers/EventCatalog.h"

#include <functional>
#include <memory>
#include <typeindex>

#include "core/ActionManager.h"
#include "engine/assets/Registry.h"

namespace Core::ActionTriggers {
namespace {

using Interfaces::ActionMember;

void Append(const std::vector<ActionMember>& members, std::vector<KnownEvent>& out) {
  for (const ActionMember& m : members) {
    Enums::EventTypes type = Enums::EventTypes::Void;
    switch (m.kind) {
      case ActionMember::Kind::Void:
        break;
      case ActionMember::Kind::Int:
        type = Enums::EventTypes::Int;
        break;
      case ActionMember::Kind::Float:
        type = Enums::EventTypes::Float;
        break;
      case ActionMember::Kind::Bool:
        type = Enums::EventTypes::Bool;
        break;
      case ActionMember::Kind::String:
        type = Enums::EventTypes::String;
        break;
      case ActionMember::Kind::Other:
        // Continues the for loop, not the switch, so a member of an unsupported kind is left out
        // of the list instead of passing as Void.
        continue;
    }
    out.push_back({std::string(m.name), type});
  }
}

std::vector<KnownEvent> Build() {
  std::vector<KnownEvent> events;
  std::vector<ActionMember> members;
  Managers::ActionManager hub;  // never attached: it only lists its members
  hub.ListActionMembers(members);
  Append(members, events);
  for (const auto& type : engine::Registry::Get().types()) {
    // The hub's members were already added above; listing its type again would repeat them.
    if (type->kind != engine::TypeKind::Component ||
        type->cppType == std::type_index(typeid(Managers::ActionManager))) {
      continue;
    }
    // A fresh instance, as the registry makes for initial values; members name its own events.
    std::unique_ptr<void, std::function<void(void*)>> instance(type->create(), type->destroy);
    // A dynamic_cast can't start from void*, so the pointer becomes a Component first and is then
    // cross-cast to the interface.
    auto* source =
        dynamic_cast<Interfaces::IAction*>(static_cast<engine::Component*>(instance.get()));
    if (source == nullptr) continue;
    members.clear();
    source->ListActionMembers(members);
    Append(members, events);
  }
  return events;
}

}  // namespace

const std::vector<KnownEvent>& KnownEvents() {
  static std::vector<KnownEvent> events;
  // The largest size_t serves as "never built", so the first call builds even with no types
  // registered.
  static std::size_t builtForTypes = static_cast<std::size_t>(-1);
  const std::size_t typeCount = engine::Registry::Get().types().size();
  if (builtForTypes != typeCount) {
    // Replaces the contents of the list callers hold by reference, so don't keep element pointers
    // or iterators across a later call.
    events = Build();
    builtForTypes = typeCount;
  }
  return events;
}

std::optional<Enums::EventTypes> KnownEventType(std::string_view name) {
  for (const KnownEvent& event : KnownEvents()) {
    if (event.name == name) return event.type;
  }
  return std::nullopt;
}

}  // namespace Core::ActionTriggers
