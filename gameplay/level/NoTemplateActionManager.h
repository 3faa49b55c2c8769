#pragma once
// NoTemplateActionManager: the game's own small event hub for good and bad moments (a gate that
// raises or lowers a nail statistic). Separate from the template's ActionManager; as an action
// source its two events can also be bound by name.
#include <vector>

#include "core/IAction.h"
#include "core/Singleton.h"
#include "engine/core/Event.h"

class NoTemplateActionManager : public Core::Singleton<NoTemplateActionManager>,
                                public Core::Interfaces::IAction {
 public:
  engine::Event<> GoodThingHappened;
  engine::Event<> BadThingHappened;

  /// Raises GoodThingHappened when `isGood`, else BadThingHappened (nothing without handlers).
  void TriggerGoodBad(bool isGood);

  void ListActionMembers(std::vector<Core::Interfaces::ActionMember>& out) override;
};
