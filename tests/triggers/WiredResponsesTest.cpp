// The seven trigger components with designer-bound responses, wired from one scene file
// (fixtures/wired_responses.json) and driven as a player and the game would drive them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "core/CoreTypes.h"
#include "engine/EngineTypes.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/core/Log.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/World.h"
#include "tests/support/Frame.h"
#include "triggers/TriggerTypes.h"
#include "ui/UiTypes.h"

namespace {

using testsupport::kFrame;

class WiredResponses : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Registry& registry = engine::Registry::Get();
    engine::RegisterEngineTypes(registry);
    Core::RegisterCoreTypes(registry);
    RegisterGameTriggerTypes(registry);
    RegisterGameUiTypes(registry);
    world.Service<engine::AssetStore>().SetRoot(std::filesystem::path(FINGERFIRE_SOURCE_DIR) /
                                                "tests/triggers/fixtures");
  }
  bool Shown(std::string_view marker) {
    engine::Transform* found = world.FindObject("Markers")->transform().Find(marker);
    return found != nullptr && found->sceneObject().activeSelf();
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i)
      world.Step(kFrame);
  }
  void Send(engine::InputEventKind kind, engine::KeyCode key = engine::KeyCode::Space) {
    engine::InputEvent e;
    e.kind = kind;
    e.key = key;
    e.position = {270.0f, 480.0f};
    world.Service<engine::InputSystem>().Enqueue(e);
    world.Step(kFrame);
  }
  void MoveRunner(float z) {
    world.FindObject("Runner")->transform().SetPosition({0.0f, 0.0f, z});
    Steps(3);
  }
  std::string Errors() const {
    std::string text;
    for (const auto& line : log.lines()) {
      if (line.level == engine::LogLevel::Error) text += line.text + "\n";
    }
    return text;
  }

  engine::LogCapture log;
  engine::World world;
};

TEST_F(WiredResponses, EachComponentRunsTheCallsItsFileBinds) {
  engine::ObjectBuilder builder(world, world.Service<engine::AssetStore>());
  ASSERT_NE(builder.LoadScene("wired_responses.json"), nullptr) << Errors();
  world.Step(kFrame);
  for (const char* marker :
       {"GameStarted", "Entered", "Left", "Bumped", "Touched", "Delayed", "CountedDown"}) {
    EXPECT_FALSE(Shown(marker)) << marker;
  }

  // ActionTrigger: a hub event without an argument, and one whose level number is passed on.
  auto* hub = Core::Managers::ActionManager::Instance();
  ASSERT_NE(hub, nullptr);
  hub->OnGameStarted.Raise();
  EXPECT_TRUE(Shown("GameStarted"));
  hub->OnLevelChanged.Raise(3);
  EXPECT_EQ(world.FindObject("Sparks")->GetComponent<engine::ParticleSystem>()->particleCount(), 3);

  // OnTrigger: a body passing into the gate's volume and out again.
  MoveRunner(10.0f);
  EXPECT_TRUE(Shown("Entered"));
  EXPECT_FALSE(Shown("Left"));
  MoveRunner(-10.0f);
  EXPECT_TRUE(Shown("Left"));

  // OnCollision: the body runs into the wall, which removes itself once the body has gone.
  MoveRunner(20.0f);
  EXPECT_TRUE(Shown("Bumped"));
  EXPECT_NE(world.FindObject("Wall"), nullptr);
  MoveRunner(-10.0f);
  EXPECT_EQ(world.FindObject("Wall"), nullptr);

  // KeyEvent: the key let go earns the money its call names.
  auto* core = Core::Managers::CoreManager::Instance();
  ASSERT_NE(core, nullptr);
  Send(engine::InputEventKind::KeyDown);
  EXPECT_EQ(core->GameMoney(), 0.0f);
  Send(engine::InputEventKind::KeyUp);
  EXPECT_EQ(core->GameMoney(), 5.0f);

  // TouchEvent: one finger down anywhere.
  Send(engine::InputEventKind::FingerDown);
  EXPECT_TRUE(Shown("Touched"));
  Send(engine::InputEventKind::FingerUp);

  // DelayedCall after 0.5 s of game time; CountDownUI at 1 s, which also halves the time scale.
  ASSERT_LT(world.time().time(), 0.45f) << "the steps above took too long for the timers";
  EXPECT_FALSE(Shown("Delayed"));
  while (world.time().time() < 0.45f)
    world.Step(kFrame);
  EXPECT_FALSE(Shown("Delayed"));
  Steps(6);
  EXPECT_TRUE(Shown("Delayed"));
  EXPECT_FALSE(Shown("CountedDown"));
  EXPECT_EQ(world.time().timeScale(), 1.0f);
  while (world.time().time() < 1.05f)
    world.Step(kFrame);
  EXPECT_TRUE(Shown("CountedDown"));
  EXPECT_EQ(world.time().timeScale(), 0.5f);

  EXPECT_EQ(Errors(), "");
}

TEST_F(WiredResponses, CallsOnAResponseTheRecordsEventNeverConnectsRefuseTheFile) {
  // OnGameStarted carries nothing: calls on _eventInt would never run.
  const nlohmann::json scene = nlohmann::json::parse(R"({
    "name": "Miswired",
    "objects": [ { "name": "Events", "components": [ { "type": "ActionTrigger", "Events": [
      { "eventName": "OnLevelChanged",
        "_eventInt": [ { "component": "SceneObject", "method": "SetActive", "argument": true } ] },
      { "eventName": "OnGameStarted",
        "_eventInt": [ { "component": "SceneObject", "method": "SetActive", "argument": true } ] }
    ] } ] } ]
  })");
  engine::ObjectBuilder builder(world, world.Service<engine::AssetStore>());
  EXPECT_EQ(builder.LoadScene(scene, "scenes/miswired.json"), nullptr);
  EXPECT_TRUE(log.Has(engine::LogLevel::Error,
                      "scenes/miswired.json: Events: ActionTrigger.Events[1]: _eventInt has calls, "
                      "but 'OnGameStarted' is a Void event: only _event is connected"))
      << Errors();
  EXPECT_EQ(world.FindObject("Events"), nullptr);
}

}  // namespace
