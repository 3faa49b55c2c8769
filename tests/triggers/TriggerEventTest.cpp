/*
 * Tests how triggers find an event by name, connect to it and respond. The hub and a second source
 * offer named events; a trigger looks its name up when it starts and stays connected until it is
 * destroyed, so the tests create, step and then raise. Triggers derived from BaseTrigger run one
 * method whatever the event carries. ActionTrigger instead holds records with a response for each
 * kind of argument, and the type stored in a record selects the one to connect. That type is
 * worked out from the name in the editor step or while a scene loads, not at the start.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include <unistd.h>

#include "core/ActionManager.h"
#include "core/CoreTypes.h"
#include "core/HapticManager.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/core/Log.h"
#include "engine/fx/FeedbackPlayer.h"
#include "engine/scene/World.h"
#include "engine/services/HapticsPlayer.h"
#include "tests/support/Frame.h"
#include "triggers/ActionTrigger.h"
#include "triggers/FeelTrigger.h"
#include "triggers/HapticTrigger.h"
#include "triggers/TriggerTypes.h"

using Core::ActionTriggers::ActionTrigger;
using Core::ActionTriggers::BaseTrigger;
using Core::ActionTriggers::FeelTrigger;
using Core::ActionTriggers::HapticTrigger;
using Core::Enums::EventTypes;
using Core::Managers::ActionManager;
using engine::LogLevel;

namespace {

using testsupport::kFrame;

// Stands in for the game's good/bad hub: an action source with two events.
class GoodBadSource : public engine::Component, public Core::Interfaces::IAction {
 public:
  engine::Event<> GoodThingHappened;
  engine::Event<> BadThingHappened;
  // Adds to the list without clearing it, so entries already there are kept. The strings are the
  // names by which triggers ask for these events.
  void ListActionMembers(std::vector<Core::Interfaces::ActionMember>& out) override {
    using Core::Interfaces::ActionMember;
    out.push_back(ActionMember::Of("GoodThingHappened", GoodThingHappened));
    out.push_back(ActionMember::Of("BadThingHappened", BadThingHappened));
  }
};

// Writes its label into a shared trace on every trigger.
class ProbeTrigger : public BaseTrigger {
 public:
  // Trigger uses this without a check, so it has to be set in the set-up callback, before an event
  // can reach the probe.
  std::vector<std::string>* trace = nullptr;
  std::string label = "probe";
  void Trigger() override { trace->push_back(label); }
};

class TriggerEventTest : public ::testing::Test {
 protected:
  ProbeTrigger& Probe(std::string eventName, std::string label = "probe") {
    // The object gets its name before the callback runs and moves the label away.
    return *world.CreateObject(label).AddComponentWith<ProbeTrigger>([&](ProbeTrigger& t) {
      t.eventName = std::move(eventName);
      t.trace = &trace;
      t.label = std::move(label);
    });
  }

  engine::World world;
  engine::Scene& scene = world.CreateScene("Main", 1);
  ActionManager* hub = world.CreateObject("Hub").AddComponent<ActionManager>();
  GoodBadSource* source = world.CreateObject("GoodBad").AddComponent<GoodBadSource>();
  std::vector<std::string> trace;
};

// Covers an event without argument, one with an int, one with a float, and one that belongs to the
// second source and not to the hub.
TEST_F(TriggerEventTest, BaseTriggerRunsOncePerRaiseWhateverTheArgumentKind) {
  struct Case {
    const char* eventName;
    std::function<void(ActionManager&, GoodBadSource&)> raise;
  };
  const std::vector<Case> cases = {
      {"OnGameWin", [](ActionManager& h, GoodBadSource&) { h.OnGameWin.Raise(); }},
      {"OnLevelChanged", [](ActionManager& h, GoodBadSource&) { h.OnLevelChanged.Raise(7); }},
      {"OnGameMoneyChanged",
       [](ActionManager& h, GoodBadSource&) { h.OnGameMoneyChanged.Raise(2.5f); }},
      {"GoodThingHappened", [](ActionManager&, GoodBadSource& s) { s.GoodThingHappened.Raise(); }},
  };
  for (const Case& c : cases)
    Probe(c.eventName, c.eventName);
  engine::LogCapture log;
  world.Step(kFrame);
  // A name that could not be found would have logged an error, so an empty log means that the four
  // probes are connected.
  EXPECT_TRUE(log.lines().empty());

  for (const Case& c : cases) {
    trace.clear();
    c.raise(*hub, *source);
    c.raise(*hub, *source);
    // The four probes are all listening, so a trace holding two copies of one label also shows
    // that the other three stayed silent.
    EXPECT_EQ(trace, std::vector<std::string>(2, c.eventName)) << c.eventName;
  }
  trace.clear();
  source->BadThingHappened.Raise();
  EXPECT_TRUE(trace.empty());
}

// Handlers run in the order in which they were added. The code's own comes before the first frame,
// "first" connects when it starts in that frame, and "second" is not created until afterwards.
TEST_F(TriggerEventTest, TriggersOnOneEventRunInStartOrderAfterEarlierHandlers) {
  hub->AddListenerToAction("OnGameLost",
                           ActionManager::Callback<>([this] { trace.push_back("code"); }));
  Probe("OnGameLost", "first");
  world.Step(kFrame);
  Probe("OnGameLost", "second");
  world.Step(kFrame);
  hub->OnGameLost.Raise();
  EXPECT_EQ(trace, (std::vector<std::string>{"code", "first", "second"}));
}

TEST_F(TriggerEventTest, UnknownNameLogsTheHubsLinesAndBindsNothing) {
  engine::LogCapture log;
  ProbeTrigger& probe = Probe("OnNothing");
  world.Step(kFrame);
  EXPECT_TRUE(log.Has(LogLevel::Error, "Action not found: OnNothing"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "Action OnNothing not found"));
  // The list offers the names that exist, so a probe's own unknown name must not slip into it.
  for (const std::string& name : probe.GetEvents())
    EXPECT_NE(name, "OnNothing");
  EXPECT_EQ(probe.GetEvents().size(), 13u);  // the hub's eleven and the source's two
  ASSERT_NE(probe.Descriptions(), nullptr);
  EXPECT_EQ(probe.Descriptions()->size(), 2u);
}

// Does without the fixture, which would bring a hub along.
TEST(TriggerWithoutHubTest, StaysInertWithTheErrorLineAndAPlaceholderChoice) {
  engine::World world;
  world.CreateScene("Main", 1);
  std::vector<std::string> trace;
  auto* probe = world.CreateObject("Probe").AddComponentWith<ProbeTrigger>([&](ProbeTrigger& t) {
    t.eventName = "OnGameWin";
    t.trace = &trace;
  });
  // Has no records at all and still reports the missing hub when it starts.
  auto* action = world.CreateObject("Action").AddComponent<ActionTrigger>();
  engine::LogCapture log;
  world.Step(kFrame);
  EXPECT_TRUE(log.Has(LogLevel::Error, "GlobalEventsController not found"));
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);  // one for each kind of trigger
  EXPECT_EQ(probe->GetEvents(), std::vector<std::string>{"No GlobalEventsController found"});
  EXPECT_EQ(action->GetEvents(), std::vector<std::string>{"No GlobalEventsController found"});
  EXPECT_EQ(probe->Descriptions(), nullptr);

  // A hub that comes later is found by the editor step.
  auto* hub = world.CreateObject("Hub").AddComponent<ActionManager>();
  // Refreshes the list of names and connects nothing, as the raise below shows.
  probe->OnValidate();
  EXPECT_EQ(probe->GetEvents(), hub->GetActionNames());
  trace.clear();
  hub->OnGameWin.Raise();
  EXPECT_TRUE(trace.empty());  // still not listening: binding happens at start only
}

// Counts what each of a record's five responses received.
struct ResponseLog {
  std::vector<std::string> calls;
  // Listens on all five responses, so a call that arrives through the wrong one is visible in the
  // text. The listeners hold a pointer to this log, which therefore has to stay where it is while
  // the trigger can still be called.
  void Watch(ActionTrigger::Event& e) {
    e._event.AddListener([this] { calls.push_back("void"); });
    e._eventInt.AddListener([this](int v) { calls.push_back("int " + std::to_string(v)); });
    e._eventFloat.AddListener([this](float v) { calls.push_back("float " + std::to_string(v)); });
    e._eventBool.AddListener([this](bool) { calls.push_back("bool"); });
    e._eventString.AddListener([this](std::string) { calls.push_back("string"); });
  }
};

TEST_F(TriggerEventTest, ActionTriggerConnectsOnlyTheResponseOfTheEventsKind) {
  ResponseLog money, level, good, unknown;
  auto* trigger =
      world.CreateObject("Action").AddComponentWith<ActionTrigger>([](ActionTrigger& t) {
        t.Events.resize(4);
        t.Events[0].eventName = "OnGameMoneyChanged";
        t.Events[1].eventName = "OnLevelChanged";
        t.Events[2].eventName = "GoodThingHappened";
        t.Events[3].eventName = "NoSuchEvent";
        // Differs from the Void that an untouched record has, so the check below can tell a kept
        // type from a reset one.
        t.Events[3].eventType = EventTypes::Bool;
      });
  // Built in code: the editor step derives the types (names it does not know keep theirs).
  trigger->Reset();
  // The listeners sit in the records themselves, so they are added after the list has its final
  // size.
  money.Watch(trigger->Events[0]);
  level.Watch(trigger->Events[1]);
  good.Watch(trigger->Events[2]);
  unknown.Watch(trigger->Events[3]);
  engine::LogCapture log;
  world.Step(kFrame);
  EXPECT_TRUE(log.lines().empty());  // an unknown record connects nothing, silently

  EXPECT_EQ(trigger->Events[0].eventType, EventTypes::Float);
  EXPECT_EQ(trigger->Events[1].eventType, EventTypes::Int);
  EXPECT_EQ(trigger->Events[3].eventType, EventTypes::Bool);
  hub->OnGameMoneyChanged.Raise(12.5f);
  hub->OnLevelChanged.Raise(4);
  source->GoodThingHappened.Raise();
  source->GoodThingHappened.Raise();
  // std::to_string writes a float with six decimals, hence the zeros.
  EXPECT_EQ(money.calls, std::vector<std::string>{"float 12.500000"});
  EXPECT_EQ(level.calls, std::vector<std::string>{"int 4"});
  EXPECT_EQ(good.calls, (std::vector<std::string>{"void", "void"}));
  EXPECT_TRUE(unknown.calls.empty());
}

// Unlike the test before, this one does not call Reset, so the record still has its default type
// when the trigger starts. A known name with the wrong kind is reported, whereas an unknown name
// connects nothing without a line.
TEST_F(TriggerEventTest, StartTrustsTheStoredTypeAndAMismatchBindsNothing) {
  ResponseLog money;
  auto* trigger =
      world.CreateObject("Action").AddComponentWith<ActionTrigger>([](ActionTrigger& t) {
        t.Events.resize(1);
        t.Events[0].eventName = "OnGameMoneyChanged";  // a Float event, left at Void
      });
  money.Watch(trigger->Events[0]);
  engine::LogCapture log;
  world.Step(kFrame);
  EXPECT_EQ(trigger->Events[0].eventType, EventTypes::Void);  // not looked up at run time
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "Action OnGameMoneyChanged is Float, not a Void event: nothing bound"));
  hub->OnGameMoneyChanged.Raise(3.0f);
  EXPECT_TRUE(money.calls.empty());
}

TEST_F(TriggerEventTest, BindingsEndWithTheirTrigger) {
  ResponseLog win;
  auto* trigger =
      world.CreateObject("Action").AddComponentWith<ActionTrigger>([](ActionTrigger& t) {
        t.Events.resize(1);
        t.Events[0].eventName = "OnGameWin";
      });
  win.Watch(trigger->Events[0]);
  ProbeTrigger& probe = Probe("OnGameWin");
  world.Step(kFrame);
  world.Destroy(trigger->sceneObject());
  world.Destroy(probe.sceneObject());
  // Leaves a frame for the removal to be carried out before the event is raised.
  world.Step(kFrame);
  hub->OnGameWin.Raise();  // must not reach the destroyed components
  EXPECT_TRUE(win.calls.empty());
  EXPECT_TRUE(trace.empty());
}

TEST_F(TriggerEventTest, FeelTriggerPlaysEachPlayerAndSkipsMissingOnes) {
  // A haptic step is used because the haptics service counts its plays, which gives the test
  // something to read.
  engine::FeedbackPlayer* player =
      world.CreateObject("Feel").AddComponentWith<engine::FeedbackPlayer>(
          [](engine::FeedbackPlayer& p) {
            engine::FeedbackStep step{.type = engine::FeedbackStepType::Haptic};
            step.haptic = engine::HapticPreset::Success;
            p.steps = {step};
          });
  // A trigger on the same event with an empty list: it must add neither a play nor an error to the
  // counts below.
  world.CreateObject("Empty").AddComponentWith<FeelTrigger>(
      [](FeelTrigger& t) { t.eventName = "OnGameWin"; });
  world.CreateObject("Trigger").AddComponentWith<FeelTrigger>([&](FeelTrigger& t) {
    t.eventName = "OnGameWin";
    // The missing entry comes first, so the test also shows that the players after it still run.
    t.feedbacks = {nullptr, player};
  });
  world.Step(kFrame);
  engine::LogCapture log;
  hub->OnGameWin.Raise();
  EXPECT_EQ(world.Service<engine::HapticsPlayer>().playCount(), 1u);
  EXPECT_TRUE(log.Has(LogLevel::Error, "FeelTrigger: feedback player missing"));
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST_F(TriggerEventTest, HapticTriggerGoesThroughTheGate) {
  world.CreateObject("Haptics").AddComponentWith<Managers::HapticManager>(
      [](Managers::HapticManager& m) { m.minBreak = 0.5f; });
  world.CreateObject("Trigger").AddComponentWith<HapticTrigger>([](HapticTrigger& t) {
    t.eventName = "GoodThingHappened";
    t.presetType = 4;
  });
  world.Step(kFrame);
  source->GoodThingHappened.Raise();
  // No frame is stepped between the two raises, so no time has passed and the break of 0.5 s
  // cannot be over.
  source->GoodThingHappened.Raise();  // within the minimum break: dropped
  const auto& plays = world.Service<engine::HapticsPlayer>().plays();
  ASSERT_EQ(plays.size(), 1u);
  EXPECT_EQ(static_cast<int>(plays[0].preset), 4);
}

// The fixture's hub and source exist before the scene is loaded, so the names can be looked up
// during loading. No frame is stepped until the types have been checked, which shows that they
// come from the loader and not from a trigger's start.
TEST_F(TriggerEventTest, LoadingDerivesEventTypesFromNamesBeforeAnyFrame) {
  const auto root =
      std::filesystem::temp_directory_path() / ("ff_triggers_" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "scenes");
  std::filesystem::create_directories(root / "templates");
  // Unset, wrong and right types; the template's record is overridden by the scene.
  std::ofstream(root / "templates/hud.json") << R"({ "name": "Hud", "components": [
      { "type": "ActionTrigger", "Events": [ { "eventName": "OnGameWin", "eventType": "Int" } ] } ] })";
  // The four records lead to Int for the unset type, Float in place of the wrong Bool, Void as it
  // was, and String kept for the name that is not known. The override replaces the template's
  // record, and its own Void must become Float.
  std::ofstream(root / "scenes/t.json") << R"({
    "name": "T", "buildIndex": 2,
    "objects": [ { "name": "Triggers", "components": [
      { "type": "ActionTrigger", "Events": [ { "eventName": "OnLevelChanged" },
        { "eventName": "OnGameMoneyChanged", "eventType": "Bool" },
        { "eventName": "OnGameLost", "eventType": "Void" },
        { "eventName": "NoSuchEvent", "eventType": "String" } ] },
      { "type": "HapticTrigger", "eventName": "OnGameWin", "presetType": 2 } ] },
      { "template": "templates/hud.json", "override": { "ActionTrigger": {
        "Events": [ { "eventName": "OnLevelMoneyChanged", "eventType": "Void" } ] } } } ] })";
  // The component names in the JSON are looked up in the registry, so both sets of types go in
  // before loading.
  Core::RegisterCoreTypes(engine::Registry::Get());
  RegisterGameTriggerTypes(engine::Registry::Get());
  world.Service<engine::AssetStore>().SetRoot(root);
  engine::ObjectBuilder builder(world, world.Service<engine::AssetStore>());
  engine::LogCapture log;
  engine::Scene* loaded = builder.LoadScene("scenes/t.json");
  // Everything needed has been read by now. Deleting ahead of the assertion leaves no files behind
  // when loading has failed.
  std::filesystem::remove_all(root);
  ASSERT_NE(loaded, nullptr) << builder.error();
  EXPECT_TRUE(log.lines().empty());  // an unknown name keeps its type without a line

  std::vector<ActionTrigger*> triggers;
  world.ForEachObject([&](engine::SceneObject& object) {
    if (auto* t = object.GetComponent<ActionTrigger>()) triggers.push_back(t);
    // Returning true keeps the walk going, so the triggers of both objects are collected.
    return true;
  });
  ASSERT_EQ(triggers.size(), 2u);
  const std::vector<EventTypes> types = {EventTypes::Int, EventTypes::Float, EventTypes::Void,
                                         EventTypes::String};
  ASSERT_EQ(triggers[0]->Events.size(), types.size());
  for (std::size_t i = 0; i < types.size(); ++i)
    EXPECT_EQ(triggers[0]->Events[i].eventType, types[i]) << triggers[0]->Events[i].eventName;
  ASSERT_EQ(triggers[1]->Events.size(), 1u);
  EXPECT_EQ(triggers[1]->Events[0].eventType, EventTypes::Float);

  std::vector<int> levels;
  std::vector<float> money;
  // Added after loading and before the first step: the start then connects the events to responses
  // that already have their listeners.
  triggers[0]->Events[0]._eventInt.AddListener([&](int v) { levels.push_back(v); });
  triggers[0]->Events[1]._eventFloat.AddListener([&](float v) { money.push_back(v); });
  world.Step(kFrame);
  // The loaded HapticTrigger finds no manager in this world. That is a warning and not an error,
  // so the error count below stays at zero.
  EXPECT_TRUE(log.Has(LogLevel::Warning, "There is no instance of HapticManager in the scene"));
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  hub->OnLevelChanged.Raise(3);
  hub->OnGameMoneyChanged.Raise(9.5f);
  EXPECT_EQ(levels, std::vector<int>{3});
  EXPECT_EQ(money, std::vector<float>{9.5f});
  EXPECT_EQ(world.FindFirstObjectByType<HapticTrigger>()->presetType, 2);
}

}  // namespace
