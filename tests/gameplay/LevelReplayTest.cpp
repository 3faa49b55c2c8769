// A level played again in the same world plays exactly as it did the first time: the same seed
// and the same inputs give the same game, frame by frame, whatever the game before it left
// behind (the world's clock and physics phase, pooled nails, the hand's aim at a level end).
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "camera/CameraTypes.h"
#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "core/CoreTypes.h"
#include "engine/EngineTypes.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/scene/World.h"
#include "gameplay/GameplayTypes.h"
#include "gameplay/autopilot/Autopilot.h"
#include "gameplay/nails/NailUpgradeManager.h"
#include "gameplay/player/NailShooter.h"
#include "tests/support/Frame.h"
#include "tests/support/MainSceneManagers.h"

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;

namespace {

using testsupport::kFrame;
constexpr int kGameFrameCap = 60 * 90;
// A finger on the end screen: a player aiming the hand at the level end.
constexpr glm::vec2 kEndTouch{150.0f, 500.0f};

/// One frame of a game, as the player sees it.
struct Sample {
  glm::vec3 hand{0.0f};
  glm::vec3 handForward{0.0f};
  int fingers = 0;
  int damage = 0;
  int fireRate = 0;
  int range = 0;
  float money = 0.0f;
};

std::string Describe(const Sample& s, float moneyAtStart) {
  std::ostringstream out;
  out << "hand (" << s.hand.x << ", " << s.hand.z << ") facing (" << s.handForward.x << ", "
      << s.handForward.z << "), " << s.fingers << " fingers, levels " << s.damage << "/"
      << s.fireRate << "/" << s.range << ", money +" << s.money - moneyAtStart;
  return out.str();
}

struct Game {
  std::string result;
  std::vector<Sample> frames;
};

class LevelReplayTest : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    engine::RegisterEngineTypes(engine::Registry::Get());
    Core::RegisterCoreTypes(engine::Registry::Get());
    RegisterGameplayTypes(engine::Registry::Get());
    RegisterGameCameraTypes(engine::Registry::Get());  // the swinging hazards and turning coins
    world.random().InitState(11);
    world.Service<engine::AssetStore>().SetRoot(std::string(FINGERFIRE_SOURCE_DIR) + "/content");
    engine::ObjectBuilder builder(world, world.Service<engine::AssetStore>());
    ASSERT_NE(builder.LoadScene(testsupport::MainSceneManagers(GetParam()), "main.json"), nullptr)
        << builder.error();
    world.CreateObject("Autopilot").AddComponent<Autopilot>();
    player = world.FindObject("Player");
    ASSERT_NE(player, nullptr);
    ActionManager* hub = ActionManager::Instance();
    ASSERT_NE(hub, nullptr);
    hub->AddListenerToAction("OnGameWin", ActionManager::Callback<>([this] { *result = "won"; }));
    hub->AddListenerToAction("OnGameLost", ActionManager::Callback<>([this] { *result = "lost"; }));
  }

  /// Steps until the level's game (which starts by itself) has ended, sampling every frame of it.
  Game Play() {
    Game game;
    result->clear();
    const CoreManager* core = CoreManager::Instance();
    const auto* shooter = player->GetComponent<NailShooter>();
    const auto* upgrades = player->GetComponent<NailUpgradeManager>();
    for (int i = 0; i < kGameFrameCap && result->empty(); ++i) {
      world.Step(kFrame);
      if (!core->IsGameStarted() && result->empty()) continue;
      game.frames.push_back({player->transform().position(), player->transform().forward(),
                             shooter->fingerCount, upgrades->damageLevel, upgrades->fireRateLevel,
                             upgrades->rangeLevel, core->GameMoney()});
    }
    game.result = *result;
    return game;
  }

  /// What a player does between two games: a touch on the end screen, then the level again.
  void PlayAgain() {
    auto& input = world.Service<engine::InputSystem>();
    for (int i = 0; i < 30; ++i)
      world.Step(kFrame);
    input.Enqueue({.kind = engine::InputEventKind::FingerDown, .index = 0, .position = kEndTouch});
    world.Step(kFrame);
    input.Enqueue({.kind = engine::InputEventKind::FingerUp, .index = 0, .position = kEndTouch});
    world.Step(kFrame);
    CoreManager::Instance()->ReloadLevel();
  }

  engine::LogCapture log;
  engine::World world;
  engine::SceneObject* player = nullptr;
  // Shared with the hub's listeners, which outlive no test but are not removed either.
  std::shared_ptr<std::string> result = std::make_shared<std::string>();
};

TEST_P(LevelReplayTest, PlaysAgainFrameForFrameAsTheFirstTime) {
  const Game first = Play();
  ASSERT_FALSE(first.result.empty()) << "the first game never ended";
  for (int replay = 1; replay <= 2; ++replay) {
    SCOPED_TRACE("replay " + std::to_string(replay));
    PlayAgain();
    const Game again = Play();
    // Where the games part first (a whole-vector comparison would print thousands of frames).
    const std::size_t common = std::min(first.frames.size(), again.frames.size());
    for (std::size_t i = 0; i < common; ++i) {
      const Sample& a = first.frames[i];
      const Sample& b = again.frames[i];
      // Money carries over by design: each game's own takings are compared.
      const bool same =
          a.hand == b.hand && a.handForward == b.handForward && a.fingers == b.fingers &&
          a.damage == b.damage && a.fireRate == b.fireRate && a.range == b.range &&
          a.money - first.frames.front().money == b.money - again.frames.front().money;
      ASSERT_TRUE(same) << "frame " << i
                        << " of the game: " << Describe(a, first.frames.front().money) << ", then "
                        << Describe(b, again.frames.front().money);
    }
    EXPECT_EQ(again.frames.size(), first.frames.size());
    EXPECT_EQ(again.result, first.result);
  }
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

// A won level with swinging hazards, and the level a retry once kept losing (orbiting hazards,
// balloons side by side that one nail can touch at once).
INSTANTIATE_TEST_SUITE_P(ShippedLevels, LevelReplayTest,
                         ::testing::Values("levels/level_08.json", "levels/level_29.json"),
                         [](const auto& info) {
                           std::string name = info.param;
                           return name.substr(name.find('_') + 1, 2);
                         });

}  // namespace
