/*
 * Raises the game's own events and lists them by name for binding. Code that holds no hub goes
 * through the static Announce, which looks up the registered one.
 */
#include "gameplay/level/NoTemplateActionManager.h"

void NoTemplateActionManager::TriggerGoodBad(bool isGood) {
  // Raise does nothing without handlers, which is what an unbound hub should do.
  if (isGood) {
    GoodThingHappened.Raise();
  } else {
    BadThingHappened.Raise();
  }
}

// The caller passes a pointer to member, such as &NoTemplateActionManager::MoneyCollected, so it
// can name an event without having a hub.
void NoTemplateActionManager::Announce(engine::Event<> NoTemplateActionManager::*event) {
  if (NoTemplateActionManager* hub = Registered()) (hub->*event).Raise();
}

void NoTemplateActionManager::ListActionMembers(std::vector<Core::Interfaces::ActionMember>& out) {
  using Core::Interfaces::ActionMember;
  out.push_back(ActionMember::Of("GoodThingHappened", GoodThingHappened));
  out.push_back(ActionMember::Of("BadThingHappened", BadThingHappened));
  out.push_back(ActionMember::Of("NailFired", NailFired));
  out.push_back(ActionMember::Of("NailHit", NailHit));
  out.push_back(ActionMember::Of("BalloonPopped", BalloonPopped));
  out.push_back(ActionMember::Of("MoneyCollected", MoneyCollected));
  out.push_back(ActionMember::Of("FingerOpened", FingerOpened));
}
