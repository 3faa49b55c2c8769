#pragma once
// IAction: marks a component as an action source whose public events the hub's name lookup finds.
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Event.h"

namespace Core::Interfaces {

/// One public member of an action source, as the name lookup sees it. `event` points to the
/// Event of the given kind; members that are not events have kind Other and no event.
struct ActionMember {
  enum class Kind { Void, Int, Float, Bool, String, Other };
  std::string_view name;
  Kind kind = Kind::Other;
  void* event = nullptr;

  static ActionMember Of(std::string_view name, engine::Event<>& e) {
    return {name, Kind::Void, &e};
  }
  static ActionMember Of(std::string_view name, engine::Event<int>& e) {
    return {name, Kind::Int, &e};
  }
  static ActionMember Of(std::string_view name, engine::Event<float>& e) {
    return {name, Kind::Float, &e};
  }
  static ActionMember Of(std::string_view name, engine::Event<bool>& e) {
    return {name, Kind::Bool, &e};
  }
  static ActionMember Of(std::string_view name, engine::Event<std::string>& e) {
    return {name, Kind::String, &e};
  }
  static ActionMember NotAnEvent(std::string_view name) { return {name, Kind::Other, nullptr}; }
};

class IAction {
 public:
  virtual ~IAction() = default;
  /// Appends this source's public members (events and others) in declaration order. C++ has no
  /// reflection, so each source lists them itself.
  virtual void ListActionMembers(std::vector<ActionMember>& out) = 0;
};

}  // namespace Core::Interfaces
