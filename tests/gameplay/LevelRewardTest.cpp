/*
 * Plays level ends on a bare scene, with a CoreManager, two labels and a LevelReward but no real
 * level, and checks the money paid and the page that counts it up. A round runs in a fixed order:
 * StartGame, EarnMoney, touches on end blocks, WinGame. The win pays into the preferences at once,
 * while the labels catch up over later frames, so the two are checked apart. Stored money carries
 * over between rounds, so checks compare with a total read beforehand.
 */
#include "gameplay/level/LevelReward.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/core/Preferences.h"
#include "engine/input/TouchInput.h"
#include "engine/physics/BoxCollider.h"
#include "engine/ui/UIText.h"
#include "engine/ui/WorldText.h"
#include "gameplay/level/LevelEndBlock.h"
#include "gameplay/level/LevelEndMultiplier.h"
#include "tests/support/Frame.h"
#include "tests/support/ScratchFolder.h"

namespace {

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;

using testsupport::kFrame;

class LevelRewardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A real file, so that the quit case can copy it and read back what reached the disk.
    world.SetPreferences(engine::Preferences::Open(folder.path() / "preferences.db"));
    world.CreateObject("Input").AddComponent<engine::TouchInput>();
    world.CreateObject("Hub").AddComponent<ActionManager>();
    core = world.CreateObject("Core").AddComponentWith<CoreManager>(
        [](CoreManager& c) { c.autoStart = false; });
    coins = world.CreateObject("Coins").AddComponent<engine::UIText>();
    times = world.CreateObject("Times").AddComponent<engine::UIText>();
    reward = world.CreateObject("Reward").AddComponentWith<LevelReward>([&](LevelReward& r) {
      r.coinsLabel = &coins->sceneObject();
      r.multiplierLabel = &times->sceneObject();
      r.countSeconds = 1.0f;
    });
    hand = world.CreateObject("Hand").AddComponent<engine::BoxCollider>();
    hand->sceneObject().SetTag("Player");
    world.Step(kFrame);
  }

  // Builds a trigger block with a child label and steps one frame, after which the label shows the
  // multiplier in force. The label comes first because LevelEndBlock is handed a pointer to it.
  LevelEndMultiplier& Block(float value) {
    auto& object = world.CreateObject("Block");
    object.AddComponentWith<engine::BoxCollider>([](auto& b) { b.isTrigger = true; });
    auto* label =
        world.CreateObject("Label", &object.transform()).AddComponent<engine::WorldText>();
    object.AddComponentWith<LevelEndBlock>([&](LevelEndBlock& b) { b.text = label; });
    auto* block = object.AddComponentWith<LevelEndMultiplier>(
        [&](LevelEndMultiplier& m) { m.multiplier = value; });
    world.Step(kFrame);
    return *block;
  }
  // Calls the trigger hook directly, so the touch lands at this exact point of the test and not in
  // some physics step.
  void Touch(engine::Component& target, engine::Collider& by) {
    engine::ComponentHooks::TriggerEnter(target, by);
  }
  float Stored() { return world.preferences().GetFloat(CoreManager::kMoneyKey); }
  void Play(float seconds) {
    // Rounds to the nearest frame: truncating would lose a step whenever the quotient lands just
    // under a whole number.
    for (int i = 0; i < static_cast<int>(std::lround(seconds / kFrame)); ++i)
      world.Step(kFrame);
  }

  // Declared before the world, so the folder is destroyed after the world that keeps its
  // preferences there.
  testsupport::ScratchFolder folder{"level_reward"};
  engine::World world;
  engine::Scene& main = world.CreateScene("Main", 1);
  CoreManager* core = nullptr;
  engine::UIText* coins = nullptr;
  engine::UIText* times = nullptr;
  LevelReward* reward = nullptr;
  engine::BoxCollider* hand = nullptr;
};

// Only the highest touch counts: 12 earned with touches 2, 5 and 3 pays 12 * 5 = 60. Summing the
// multipliers would give 120, and keeping the last one 36.
TEST_F(LevelRewardTest, AWinPaysTheLevelsMoneyTimesTheHighestBlockTouched) {
  struct Case {
    const char* name;
    std::vector<float> touched;
    float earned;
    float multiplier;
    const char* label;
  };
  const Case cases[] = {
      {"no block", {}, 12, 1, "x1"},
      {"highest of several, in any order", {2, 5, 3}, 12, 5, "x5"},
      {"a fraction", {1.5f}, 10, 1.5f, "x1.5"},
      {"nothing earned", {4}, 0, 4, "x4"},
  };
  core->EarnMoney(100.0f);  // money from before: never multiplied
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LevelEndMultiplier*> blocks;
    // Block steps the world, so the blocks are built before StartGame and no frame passes between
    // the start and the win.
    for (float value : c.touched)
      blocks.push_back(&Block(value));
    // A touch before the game started counts for nothing.
    auto& stray = Block(9);
    // Its 9 would beat the other multipliers here if the early touch were remembered.
    Touch(stray, *hand);
    const float before = Stored();
    core->StartGame();
    core->EarnMoney(c.earned);
    for (LevelEndMultiplier* block : blocks)
      Touch(*block, *hand);
    core->WinGame();
    EXPECT_FLOAT_EQ(Stored(), before + c.earned * c.multiplier) << "paid at the win, at once";
    EXPECT_FLOAT_EQ(reward->coins(), c.earned * c.multiplier);
    EXPECT_EQ(times->text(), c.label);
    // Longer than the one-second count-up, so the label has reached the total.
    Play(1.2f);
    EXPECT_EQ(coins->text(), "+" + engine::NumberText(c.earned * c.multiplier));
    EXPECT_FLOAT_EQ(Stored(), before + c.earned * c.multiplier) << "the count-up pays nothing";
    for (LevelEndMultiplier* block : blocks)
      world.DestroyNow(block->sceneObject());
    world.DestroyNow(stray.sceneObject());
  }
}

TEST_F(LevelRewardTest, TheCountUpRisesOnRealTimeToTheTotal) {
  core->StartGame();
  core->EarnMoney(30.0f);
  Touch(Block(2), *hand);
  core->WinGame();
  world.time().SetTimeScale(0.0f);  // a paused game still counts its page
  EXPECT_TRUE(reward->isCounting());
  EXPECT_EQ(coins->text(), "+0");
  float last = 0.0f;
  for (int i = 0; i < 70; ++i) {
    world.Step(kFrame);
    EXPECT_GE(reward->shownCoins(), last);
    last = reward->shownCoins();
    // The thirtieth frame, half of the one-second count: 30 of the 60 coins. At about one coin a
    // frame, the tolerance is two frames.
    if (i == 29) {
      EXPECT_NEAR(last, 30.0f, 2.0f) << "half way at half the time";
    }
  }
  EXPECT_FALSE(reward->isCounting());
  EXPECT_EQ(last, 60.0f);
}

// The money is in the store from the win on: leaving the page early keeps it, and it is paid
// once whatever comes next.
TEST_F(LevelRewardTest, RetryOrQuitDuringTheCountUpNeitherLosesNorDoublesTheMoney) {
  // Quit comes last because both cases share one world and no round follows it.
  for (const char* leave : {"retry", "quit"}) {
    SCOPED_TRACE(leave);
    const float before = Stored();
    core->StartGame();
    core->EarnMoney(10.0f);
    Touch(Block(3), *hand);
    {
      engine::LogCapture log;
      core->WinGame();
      core->WinGame();  // refused: the game is over
    }
    // Leaves part way through the one-second count, which is the moment under test.
    Play(0.3f);
    ASSERT_TRUE(reward->isCounting());
    if (std::string(leave) == "retry") {
      core->ReloadLevel();
      Play(0.2f);
      core->StartGame();
      // By now the old count would have run out, so a payment tied to its end would show up in the
      // store.
      Play(1.0f);
      EXPECT_FLOAT_EQ(Stored(), before + 30.0f);
      EXPECT_EQ(coins->text(), "+0") << "the new game's page starts from nothing";
      engine::LogCapture log;
      core->LostGame();
    } else {
      world.Quit();
      // The copy is taken only after pending writes are on disk, and opening the copy reads the
      // file instead of the values held in memory.
      ASSERT_TRUE(world.preferences().WaitForFlush());
      const auto copy = folder.path() / "after_quit.db";
      std::filesystem::copy_file(folder.path() / "preferences.db", copy);
      EXPECT_FLOAT_EQ(engine::Preferences::Open(copy)->GetFloat(CoreManager::kMoneyKey),
                      before + 30.0f);
    }
    EXPECT_FLOAT_EQ(Stored(), before + 30.0f);
  }
}

TEST_F(LevelRewardTest, ABlockWithABadMultiplierSaysSoAndPaysOnce) {
  for (float bad : {0.0f, -2.0f, std::numeric_limits<float>::quiet_NaN(),
                    std::numeric_limits<float>::infinity()}) {
    SCOPED_TRACE(bad);
    // Opened before the block is built, because the error is logged while Block runs. The bad
    // value is then replaced by 1, so 8 earned pays 8.
    engine::LogCapture log;
    LevelEndMultiplier& block = Block(bad);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
    EXPECT_EQ(block.multiplier, 1.0f);
    EXPECT_EQ(block.GetComponent<LevelEndBlock>()->text->text(), "x1");
    const float before = Stored();
    core->StartGame();
    core->EarnMoney(8.0f);
    Touch(block, *hand);
    core->WinGame();
    EXPECT_FLOAT_EQ(Stored(), before + 8.0f);
    world.DestroyNow(block.sceneObject());
  }
}

}  // namespace
