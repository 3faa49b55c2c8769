/*
 * Checks how a run ends: the win zone, the obstacles that lose the game, and the end blocks with
 * their multiplier labels. The fixture records lost games and player state changes in one list, in
 * the order they happen, so a test can prove both what was raised and that nothing else was. Most
 * contacts are made by calling the trigger hook with either the player's or the nail's collider;
 * the obstacle loss goes through real physics steps. Tests clear the list after starting the game,
 * so that only later events count.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/core/Log.h"
#include "engine/input/TouchInput.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "gameplay/level/LevelEndBlock.h"
#include "gameplay/level/Obstacle.h"
#include "gameplay/level/WinTrigger.h"
#include "gameplay/player/PlayerStateController.h"
#include "tests/support/Frame.h"

namespace {

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;
using State = PlayerStateController::PlayerState;

using testsupport::kFrame;

class LevelEndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.CreateObject("Input").AddComponent<engine::TouchInput>();
    hub = world.CreateObject("Hub").AddComponent<ActionManager>();
    core = world.CreateObject("Core").AddComponentWith<CoreManager>(
        [](CoreManager& c) { c.autoStart = false; });
    hub->OnGameLost.Add([this] { heard.push_back("lost"); });
    // The player as the main scene has it: a moving contact volume tagged "Player".
    player = &world.CreateObject("Player");
    player->SetTag("Player");
    player->AddComponentWith<engine::Rigidbody>([](auto& b) { b.isKinematic = true; });
    playerVolume = player->AddComponent<engine::BoxCollider>();
    state = player->AddComponent<PlayerStateController>();
    // The state is written as its number, so LevelEnd appears in the list as "state 2".
    state->OnPlayerStateChanged.Add(
        [this](State s) { heard.push_back("state " + std::to_string(static_cast<int>(s))); });
    // A second collider with a tag of its own, used to show which reactions belong to the player
    // alone.
    nail = world.CreateObject("Nail").AddComponent<engine::BoxCollider>();
    nail->sceneObject().SetTag("FingerNail");
    world.Step(kFrame);
  }
  template <class T>
  T& Place(const char* name, glm::vec3 at) {
    auto& object = world.CreateObject(name);
    object.transform().SetPosition(at);
    object.AddComponentWith<engine::BoxCollider>([](auto& b) { b.isTrigger = true; });
    return *object.AddComponent<T>();
  }
  // Skips the physics step, so the reaction runs at once, whatever the positions of the two
  // objects.
  void Touch(engine::Component& target, engine::Collider& by) {
    engine::ComponentHooks::TriggerEnter(target, by);
  }

  engine::World world;
  engine::Scene& main = world.CreateScene("Main", 1);
  ActionManager* hub = nullptr;
  CoreManager* core = nullptr;
  engine::SceneObject* player = nullptr;
  engine::BoxCollider* playerVolume = nullptr;
  PlayerStateController* state = nullptr;
  engine::BoxCollider* nail = nullptr;
  std::vector<std::string> heard;
};

TEST_F(LevelEndTest, RunningIntoTheWinZoneSetsLevelEndOnEveryEntry) {
  auto& zone = Place<WinTrigger>("Win", {0, 0, 50});
  core->StartGame();
  heard.clear();
  Touch(zone, *nail);
  EXPECT_TRUE(heard.empty());
  Touch(zone, *playerVolume);
  Touch(zone, *playerVolume);
  EXPECT_EQ(state->playerState, State::LevelEnd);
  // The second entry is announced although the state is already LevelEnd, so listeners must cope
  // with hearing it twice.
  EXPECT_EQ(heard, (std::vector<std::string>{"state 2", "state 2"}));
}

TEST_F(LevelEndTest, TheHandRunningIntoAnObstacleLosesOnceAndLaterStrikesDoNothing) {
  Place<Obstacle>("Rock", {0, 0, 3});
  engine::LogCapture log;
  // Moved through the physics step, as in play: in before any game, out, and in and out again
  // while one runs and once it is lost.
  const auto enterAndLeave = [&] {
    // The rock is at z = 3, so the first position overlaps it and the second is well clear.
    // Leaving matters because a new enter is reported only after the contact has ended.
    for (float z : {3.0f, 20.0f}) {
      player->transform().SetPosition({0, 0, z});
      world.Step(kFrame);
      world.Step(kFrame);
    }
  };
  enterAndLeave();
  EXPECT_TRUE(heard.empty()) << "no game yet";
  core->StartGame();
  heard.clear();
  enterAndLeave();
  enterAndLeave();
  // The first strike loses the game and the second falls on a game already lost. The whole list is
  // compared, so a state change would fail here too.
  EXPECT_EQ(heard, std::vector<std::string>{"lost"});
  EXPECT_FALSE(core->IsGameStarted());
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << "a strike on a game over is no wrong call";
}

TEST_F(LevelEndTest, NailsPassObstaclesWithoutEffect) {
  auto& rock = Place<Obstacle>("Rock", {0, 0, 30});
  core->StartGame();
  Touch(rock, *nail);
  EXPECT_TRUE(core->IsGameStarted());
}

TEST_F(LevelEndTest, ATouchedBlockSwellsToAnAbsoluteScale) {
  // The three sizes cover growing, staying and shrinking: 1.0 goes up to 1.2, 1.2 stays, and 2.0
  // comes down to 1.2.
  for (float designed : {1.0f, 1.2f, 2.0f}) {
    SCOPED_TRACE(designed);
    auto& block = Place<LevelEndBlock>("Block", {0, 0, 60});
    block.transform().SetLocalScale(glm::vec3(designed));
    Touch(block, *nail);
    // A second touch must not add to the first: a relative swell of 1.2 applied twice would end at
    // 1.44.
    Touch(block, *playerVolume);
    // Gives the swell thirty frames to finish before the exact comparison.
    for (int i = 0; i < 30; ++i)
      world.Step(kFrame);
    EXPECT_EQ(block.transform().localScale(), glm::vec3(1.2f));
    world.DestroyNow(block.sceneObject());
  }
}

TEST_F(LevelEndTest, TheMultiplierLabelReadsAsAPlayerWritesIt) {
  auto& block = Place<LevelEndBlock>("Block", {0, 0, 60});
  block.text = world.CreateObject("Label").AddComponent<engine::WorldText>();
  // No fixed decimals, and no exponent however large or small.
  for (auto [multiplier, label] : {std::pair{2.0f, "x2"},
                                   {1.5f, "x1.5"},
                                   {10.0f, "x10"},
                                   {0.25f, "x0.25"},
                                   {100000.0f, "x100000"},
                                   {1.0e7f, "x10000000"},
                                   {0.1f, "x0.1"},
                                   {1.0e-4f, "x0.0001"},
                                   {-2.0f, "x-2"},
                                   {-0.0f, "x0"}}) {
    SCOPED_TRACE(label);
    // The same label is rewritten for each value. Default stream formatting would give 1e+07 for
    // ten million and keep the minus sign of -0.
    block.SetText(multiplier);
    EXPECT_EQ(block.text->text(), label);
  }
  // Not a number: refused with a line, and the label keeps its last good text.
  for (float bad : {NAN, INFINITY}) {
    // A new capture for each value, so infinity has to log its own line and cannot pass on the one
    // for NaN.
    engine::LogCapture log;
    block.SetText(bad);
    EXPECT_TRUE(log.Has(engine::LogLevel::Error,
                        "LevelEndBlock Block: a multiplier must be a finite number; the label "
                        "stays \"x0\""));
    // "x0" is left from the last row of the table above, so a new row added after it changes what
    // is expected here.
    EXPECT_EQ(block.text->text(), "x0");
  }
}

}  // namespace
