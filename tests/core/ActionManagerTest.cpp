/*
 * Tests the event hub: finding events by name, the types it reports, binding listeners and
 * response events to them, and the singleton lookups. The fixture puts one hub into a world with
 * one scene, and FeedbackSource, added to another object, gives the hub more names to search. A
 * test binds by name, raises the event member directly and compares what the listeners recorded.
 * The singleton tests at the end build their own worlds, because they have to begin without a hub.
 */
#include "core/ActionManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/CoreManager.h"

using Core::Enums::EventTypes;
using Core::Managers::ActionManager;
using engine::LogLevel;

namespace {

// A game event source like the good/bad feedback hub.
class FeedbackSource : public engine::Component, public Core::Interfaces::IAction {
 public:
  engine::Event<> GoodThingHappened;
  engine::Event<> BadThingHappened;
  engine::Event<int> OnLevelChanged;  // shadows the hub's name: the hub must win
  // Appends in the order the names test expects. OnLevelChanged is listed although the hub has
  // that name too, so GetActionNames returns it twice.
  void ListActionMembers(std::vector<Core::Interfaces::ActionMember>& out) override {
    using Core::Interfaces::ActionMember;
    out.push_back(ActionMember::Of("GoodThingHappened", GoodThingHappened));
    out.push_back(ActionMember::Of("BadThingHappened", BadThingHappened));
    out.push_back(ActionMember::Of("OnLevelChanged", OnLevelChanged));
  }
};

// The hub's own names in the order GetActionNames must return them. Vectors compare element by
// element, so a moved or renamed entry fails the names test.
const std::vector<std::string> kHubNames = {
    "OnGameStarted",       "OnGameEnded",          "OnNewLevelLoaded",    "OnGameLost",
    "OnGameWin",           "OnGameRestarted",      "OnLevelChanged",      "OnGameMoneyChanged",
    "OnLevelMoneyChanged", "OnPerformanceDropMid", "OnPerformanceDropLow"};

// Members are initialised in the order they are declared: the world first, then the scene, then
// the hub whose object goes into that scene. Keep this order when adding members.
class ActionManagerTest : public ::testing::Test {
 protected:
  engine::World world;
  engine::Scene& scene = world.CreateScene("Main", 1);
  ActionManager* hub = world.CreateObject("Hub").AddComponent<ActionManager>();
};

// The duplicate marks itself for destruction while it is being added and is gone after the next
// step, so its pointer must not be used after Step. The object Hub2 itself stays, which is why it
// can still be asked for the component.
TEST_F(ActionManagerTest, ASecondHubDestroysItselfAndLookupsUseTheFirst) {
  auto& second = world.CreateObject("Hub2");
  ActionManager* duplicate = second.AddComponent<ActionManager>();
  EXPECT_TRUE(duplicate->isDestroying());
  world.Step(0.016f);
  EXPECT_EQ(second.GetComponent<ActionManager>(), nullptr);
  EXPECT_EQ(ActionManager::Instance(), hub);
  EXPECT_EQ(ActionManager::Request(), hub);
  // No other source is in the scene, so the single entry is the hub's own and the duplicate has
  // left none behind.
  EXPECT_EQ(hub->GetActionComponents().size(), 1u);
}

// The source is added after the first query, so the second one must notice components that arrive
// later. The result has 11 + 3 = 14 names, and the repeated OnLevelChanged is not merged.
TEST_F(ActionManagerTest, NamesAreTheHubsElevenThenEachSourceInOrder) {
  EXPECT_EQ(hub->GetActionNames(), kHubNames);
  world.CreateObject("Feedback").AddComponent<FeedbackSource>();
  std::vector<std::string> expected = kHubNames;
  expected.insert(expected.end(), {"GoodThingHappened", "BadThingHappened", "OnLevelChanged"});
  EXPECT_EQ(hub->GetActionNames(), expected);
}

TEST_F(ActionManagerTest, ActionTypesAndUnknownNames) {
  engine::LogCapture log;
  EXPECT_EQ(hub->GetActionType("OnLevelChanged"), EventTypes::Int);
  EXPECT_EQ(hub->GetActionType("OnGameMoneyChanged"), EventTypes::Float);
  EXPECT_EQ(hub->GetActionType("OnGameWin"), EventTypes::Void);
  EXPECT_TRUE(log.lines().empty());
  // Descriptions is a member of the hub but not an event, so the lookup logs an error and falls
  // back to Void. A result of Void alone therefore does not tell a caller that the action exists.
  EXPECT_EQ(hub->GetActionType("Descriptions"), EventTypes::Void);
  EXPECT_TRUE(log.Has(LogLevel::Error, "Action not found: Descriptions"));
  EXPECT_EQ(hub->Descriptions.size(), 2u);
  EXPECT_EQ(hub->Descriptions.at("OnGameLost"), "Triggered when player lost the game");
}

// Adding through the event member and adding by name feed the same event, and handlers run in the
// order they were added. The same callback is not recognised as a duplicate, so two additions give
// two calls.
TEST_F(ActionManagerTest, ListenersAddedTwiceRunTwiceAfterEarlierHandlers) {
  std::vector<std::string> calls;
  struct Early : engine::Component {
    std::vector<std::string>* calls = nullptr;
    void OnWin() { calls->push_back("early"); }
  };
  auto* early = world.CreateObject("early").AddComponent<Early>();
  early->calls = &calls;
  hub->OnGameWin.Add<&Early::OnWin>(early);
  ActionManager::Callback<> callback = [&] { calls.push_back("named"); };
  hub->AddListenerToAction("OnGameWin", callback);
  hub->AddListenerToAction("OnGameWin", callback);
  hub->OnGameWin.Raise();
  EXPECT_EQ(calls, (std::vector<std::string>{"early", "named", "named"}));
}

TEST_F(ActionManagerTest, ANameOnHubAndSourceBindsTheHubsMemberOnly) {
  auto* source = world.CreateObject("Feedback").AddComponent<FeedbackSource>();
  std::vector<int> levels;
  // The lookup takes the hub's event and leaves the source's alone: the 5 raised on the source
  // reaches nobody, while the 7 raised on the hub arrives.
  hub->AddListenerToAction("OnLevelChanged",
                           ActionManager::Callback<int>([&](int l) { levels.push_back(l); }));
  source->OnLevelChanged.Raise(5);
  hub->OnLevelChanged.Raise(7);
  EXPECT_EQ(levels, std::vector<int>{7});

  // A name the hub does not have itself is found on the source, so the callback counts the
  // source's event.
  int good = 0;
  hub->AddListenerToAction("GoodThingHappened", ActionManager::Callback<>([&] { ++good; }));
  source->GoodThingHappened.Raise();
  EXPECT_EQ(good, 1);
}

TEST_F(ActionManagerTest, RefusedBindingsBindNothing) {
  engine::LogCapture log;
  int calls = 0;
  hub->AddListenerToAction("NoSuchAction", ActionManager::Callback<>([&] { ++calls; }));
  EXPECT_TRUE(log.Has(LogLevel::Error, "Action NoSuchAction not found"));

  // A listener of the wrong kind, and a member that is not an event.
  hub->AddListenerToAction("OnLevelChanged", ActionManager::Callback<>([&] { ++calls; }));
  hub->AddListenerToAction("Descriptions", ActionManager::Callback<>([&] { ++calls; }));
  // One error for the unknown name, one for a callback without arguments on an int event, and one
  // for the member that is not an event.
  EXPECT_EQ(log.Count(LogLevel::Error), 3u);
  hub->OnLevelChanged.Raise(1);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(hub->OnLevelChanged.count(), 0u);

  // Cleared so that the check for an empty log covers the ConnectEventToAction call alone.
  log.Clear();
  engine::ResponseEvent<> response;
  hub->ConnectEventToAction(response, "NoSuchAction");
  EXPECT_TRUE(log.lines().empty());  // silent by design
}

TEST_F(ActionManagerTest, ConnectedResponsesFireWithTheArgument) {
  struct Trigger : engine::Component {
    engine::ResponseEvent<float> response;
  };
  auto& object = world.CreateObject("trigger");
  auto* trigger = object.AddComponent<Trigger>();
  std::vector<float> got;
  trigger->response.AddListener([&](float v) { got.push_back(v); });
  // The response lives inside the Trigger component and dies with it. Passing the trigger as
  // holder ties the binding to that lifetime, which the second half of the test relies on.
  hub->ConnectEventToAction(trigger->response, "OnGameMoneyChanged", trigger);
  hub->OnGameMoneyChanged.Raise(3.5f);
  EXPECT_EQ(got, std::vector<float>{3.5f});

  // Once its holder is gone the binding is skipped instead of reaching a dangling response.
  world.DestroyNow(object);
  hub->OnGameMoneyChanged.Raise(4.0f);
  EXPECT_EQ(got, std::vector<float>{3.5f});
}

TEST(SingletonTest, RequestWarnsAndInstanceIsSilentWithoutAnInstance) {
  engine::World world;
  world.CreateScene("Main", 1);
  engine::LogCapture log;
  EXPECT_EQ(Core::Managers::CoreManager::Request(), nullptr);
  EXPECT_TRUE(log.Has(LogLevel::Warning, "There is no instance of CoreManager in the scene"));
  log.Clear();
  EXPECT_EQ(ActionManager::Instance(), nullptr);
  EXPECT_TRUE(log.lines().empty());
}

TEST(SingletonTest, ForceRequestMakesOneNamedObject) {
  engine::World world;
  world.CreateScene("Main", 1);
  ActionManager* first = ActionManager::ForceRequest();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(ActionManager::ForceRequest(), first);
  EXPECT_EQ(first->sceneObject().name(), "Core.Managers.ActionManager");
  // The scene began empty, so a count of one means that the first ForceRequest made an object and
  // the second reused it.
  int objects = 0;
  world.ForEachObject([&](engine::SceneObject&) { return ++objects, true; });
  EXPECT_EQ(objects, 1);
}

// Instance must not hand out a hub that has been destroyed, so it returns null once the old object
// is gone. Activating the new object is enough to make its hub visible; the component does not
// have to be added again.
TEST(SingletonTest, InstanceFindsAComponentOfANewSceneAfterTheOldOneIsGone) {
  engine::World world;
  world.CreateScene("Main", 1);
  auto& old = world.CreateObject("Hub");
  old.AddComponent<ActionManager>();
  world.DestroyNow(old);
  EXPECT_EQ(ActionManager::Instance(), nullptr);
  auto& fresh = world.CreateObject("Hub");
  fresh.SetActive(false);
  auto* hub = fresh.AddComponent<ActionManager>();  // not awake yet: Instance must search
  EXPECT_EQ(ActionManager::Instance(), nullptr);    // inactive objects are not found
  fresh.SetActive(true);
  EXPECT_EQ(ActionManager::Instance(), hub);
}

}  // namespace
