/*
 * Lets code find event members by their text name and attach handlers to them with the argument
 * type checked at run time. Each query rebuilds the component list, has every component append its
 * members to a scratch vector, and works through them in that order, so nothing is cached and the
 * first match wins. The public overloads differ only in argument type and funnel into Bind, which
 * looks the name up, compares kinds and only then casts the event to its typed form. A name or
 * kind that does not fit binds nothing.
 */
#include "core/ActionManager.h"

#include <algorithm>
#include <optional>
#include <utility>

namespace Core::Managers {

using Interfaces::ActionMember;
using Kind = Interfaces::ActionMember::Kind;

namespace {

// The empty pack has to be tested first: a fold with && over no types is true, so Void handlers
// would otherwise come out as Int. The last branch takes whatever is left, which among the
// instantiations below is only std::string.
template <class... T>
constexpr Kind KindOf() {
  if constexpr (sizeof...(T) == 0) {
    return Kind::Void;
  } else if constexpr ((std::is_same_v<T, int> && ...)) {
    return Kind::Int;
  } else if constexpr ((std::is_same_v<T, float> && ...)) {
    return Kind::Float;
  } else if constexpr ((std::is_same_v<T, bool> && ...)) {
    return Kind::Bool;
  } else {
    return Kind::String;
  }
}

// These words complete Bind's error line, so a non-event reads "Action Descriptions is not an
// event, not a Void event: nothing bound".
const char* KindName(Kind kind) {
  switch (kind) {
    case Kind::Void:
      return "Void";
    case Kind::Int:
      return "Int";
    case Kind::Float:
      return "Float";
    case Kind::Bool:
      return "Bool";
    case Kind::String:
      return "String";
    case Kind::Other:
      return "not an event";
  }
  return "not an event";
}

// The component must be the hub or an IAction, because the cast result is used without a null
// check. GetActionComponents yields just these two sorts.
void ListMembersOf(engine::Component& component, ActionManager& hub,
                   std::vector<ActionMember>& out) {
  if (&component == &hub) {
    hub.ListActionMembers(out);
  } else {
    engine::ComponentTypes::Cast<Interfaces::IAction>(&component)->ListActionMembers(out);
  }
}

}  // namespace

// An event missing from this list cannot be found by name, even though code can still use the
// member directly. The text is what lookups compare, so it has to be kept in step with the member
// by hand.
void ActionManager::ListActionMembers(std::vector<ActionMember>& out) {
  out.push_back(ActionMember::Of("OnGameStarted", OnGameStarted));
  out.push_back(ActionMember::Of("OnGameEnded", OnGameEnded));
  out.push_back(ActionMember::Of("OnNewLevelLoaded", OnNewLevelLoaded));
  out.push_back(ActionMember::Of("OnGameLost", OnGameLost));
  out.push_back(ActionMember::Of("OnGameWin", OnGameWin));
  out.push_back(ActionMember::Of("OnGameRestarted", OnGameRestarted));
  out.push_back(ActionMember::Of("OnLevelChanged", OnLevelChanged));
  out.push_back(ActionMember::Of("OnGameMoneyChanged", OnGameMoneyChanged));
  out.push_back(ActionMember::Of("OnLevelMoneyChanged", OnLevelMoneyChanged));
  out.push_back(ActionMember::Of("OnPerformanceDropMid", OnPerformanceDropMid));
  out.push_back(ActionMember::Of("OnPerformanceDropLow", OnPerformanceDropLow));
  // Listed so that FindMember can see it: binding to this name reports a wrong kind instead of an
  // unknown action.
  out.push_back(ActionMember::NotAnEvent("Descriptions"));
}

std::vector<engine::Component*> ActionManager::GetActionComponents() {
  // Starting with the hub keeps the list non-empty, which the begin() + 1 below depends on. For
  // example {hub, A, hub, B} becomes {hub, A, B}.
  std::vector<engine::Component*> result{this};
  world().FindComponentsByType<Interfaces::IAction>(result);
  // The hub leads the list whether or not it is an action source itself.
  result.erase(std::remove(result.begin() + 1, result.end(), this), result.end());
  return result;
}

std::vector<std::string> ActionManager::GetActionNames() {
  std::vector<std::string> names;
  std::vector<ActionMember> members;
  for (engine::Component* component : GetActionComponents()) {
    // ListActionMembers appends, so without the clear the names of earlier components would be
    // added again.
    members.clear();
    ListMembersOf(*component, *this, members);
    for (const ActionMember& m : members) {
      if (m.kind != Kind::Other) names.emplace_back(m.name);
    }
  }
  return names;
}

Enums::EventTypes ActionManager::GetActionType(std::string_view actionName) {
  std::vector<ActionMember> members;
  for (engine::Component* component : GetActionComponents()) {
    members.clear();
    ListMembersOf(*component, *this, members);
    for (const ActionMember& m : members) {
      // Non-events are passed over and the search goes on, whereas FindMember stops at them.
      if (m.name != actionName || m.kind == Kind::Other) continue;
      switch (m.kind) {
        case Kind::Int:
          return Enums::EventTypes::Int;
        case Kind::Float:
          return Enums::EventTypes::Float;
        case Kind::Bool:
          return Enums::EventTypes::Bool;
        case Kind::String:
          return Enums::EventTypes::String;
        // Only Void gets here, since Other was skipped above. Callers get the same value for an
        // unknown name and can tell the two apart only by the error line.
        default:
          return Enums::EventTypes::Void;
      }
    }
  }
  engine::Log::Error("Action not found: " + std::string(actionName));
  return Enums::EventTypes::Void;
}

// Returns a copy, as the vector holding the match ends with this call.
std::optional<ActionMember> ActionManager::FindMember(std::string_view actionName) {
  std::vector<ActionMember> members;
  for (engine::Component* component : GetActionComponents()) {
    members.clear();
    ListMembersOf(*component, *this, members);
    for (const ActionMember& m : members) {
      if (m.name == actionName) return m;
    }
  }
  return std::nullopt;
}

template <class... T>
void ActionManager::Bind(std::string_view actionName, std::function<void(T...)> handler,
                         const engine::Object* owner, bool reportUnknown) {
  const std::optional<ActionMember> member = FindMember(actionName);
  if (!member) {
    if (reportUnknown) engine::Log::Error("Action " + std::string(actionName) + " not found");
    return;
  }
  constexpr Kind wanted = KindOf<T...>();
  // A wrong kind is reported even when reportUnknown is false. A float callback on OnLevelChanged
  // logs "is Int, not a Float event" and is dropped.
  if (member->kind != wanted) {
    engine::Log::Error("Action " + std::string(actionName) + " is " + KindName(member->kind) +
                       ", not a " + KindName(wanted) + " event: nothing bound");
    return;
  }
  // The kind check is what makes this cast valid; the event must have exactly these argument
  // types.
  static_cast<engine::Event<T...>*>(member->event)->Add(std::move(handler), owner);
}

// Pass a Callback of the exact type: a bare lambda taking an int can also be called with a float
// or bool, which makes the overloads ambiguous.
void ActionManager::AddListenerToAction(std::string_view n, Callback<> cb,
                                        const engine::Object* o) {
  Bind<>(n, std::move(cb), o, true);
}
void ActionManager::AddListenerToAction(std::string_view n, Callback<int> cb,
                                        const engine::Object* o) {
  Bind<int>(n, std::move(cb), o, true);
}
void ActionManager::AddListenerToAction(std::string_view n, Callback<float> cb,
                                        const engine::Object* o) {
  Bind<float>(n, std::move(cb), o, true);
}
void ActionManager::AddListenerToAction(std::string_view n, Callback<bool> cb,
                                        const engine::Object* o) {
  Bind<bool>(n, std::move(cb), o, true);
}
void ActionManager::AddListenerToAction(std::string_view n, Callback<std::string> cb,
                                        const engine::Object* o) {
  Bind<std::string>(n, std::move(cb), o, true);
}

void ActionManager::ConnectEventToAction(engine::ResponseEvent<>& r, std::string_view n,
                                         const engine::Object* o) {
  // The explicit Callback is needed because Bind deduces its pack from a std::function and cannot
  // do so from a lambda. The response is captured by reference, not copied.
  Bind<>(n, Callback<>([&r] { r.Invoke(); }), o, false);
}
void ActionManager::ConnectEventToAction(engine::ResponseEvent<int>& r, std::string_view n,
                                         const engine::Object* o) {
  Bind<int>(n, Callback<int>([&r](int v) { r.Invoke(v); }), o, false);
}
void ActionManager::ConnectEventToAction(engine::ResponseEvent<float>& r, std::string_view n,
                                         const engine::Object* o) {
  Bind<float>(n, Callback<float>([&r](float v) { r.Invoke(v); }), o, false);
}
void ActionManager::ConnectEventToAction(engine::ResponseEvent<bool>& r, std::string_view n,
                                         const engine::Object* o) {
  Bind<bool>(n, Callback<bool>([&r](bool v) { r.Invoke(v); }), o, false);
}
void ActionManager::ConnectEventToAction(engine::ResponseEvent<std::string>& r, std::string_view n,
                                         const engine::Object* o) {
  // The string parameter is the lambda's own copy, so it can be moved on.
  Bind<std::string>(n, Callback<std::string>([&r](std::string v) { r.Invoke(std::move(v)); }), o,
                    false);
}

}  // namespace Core::Managers
