#pragma once
// NoTemplateActionManager: the game's own small event hub for good and bad moments (a gate that
// raises or lowers a nail statistic) and for the moments of play that designers hang sounds and
// effects on. Separate from the template's ActionManager; as an action source its events can also
// be bound by name (an ActionTrigger record's eventName).
#include <vector>

#include "core/IAction.h"
#include "core/Singleton.h"
#include "engine/core/Event.h"

class NoTemplateActionManager : public Core::Singleton<NoTemplateActionManager>,
                                public Core::Interfaces::IAction {
 public:
  engine::Event<> GoodThingHappened;
  engine::Event<> BadThingHappened;
  /// A volley of nails left the fingers.
  engine::Event<> NailFired;
  /// A nail struck a balloon, a pusher gate or a head.
  engine::Event<> NailHit;
  engine::Event<> BalloonPopped;
  /// The hand picked up money.
  engine::Event<> MoneyCollected;
  /// One more finger opened.
  engine::Event<> FingerOpened;

  /// Raises GoodThingHappened when `isGood`, else BadThingHappened (nothing without handlers).
  void TriggerGoodBad(bool isGood);
  /// Raises `event` of the registered hub; nothing without one. No scene search: hits call it.
  static void Announce(engine::Event<> NoTemplateActionManager::*event);

  void ListActionMembers(std::vector<Core::Interfaces::ActionMember>& out) override;
};
