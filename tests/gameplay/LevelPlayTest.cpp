// One small level played end to end, headless: the main scene's managers and the player come
// from their templates, the level manager places the level from its LevelData, and scripted
// touches steer the hand through gates, targets and pickups to a win or into an obstacle.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <glm/glm.hpp>

#include "camera/CameraTypes.h"
#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "core/CoreTypes.h"
#include "core/LevelManager.h"
#include "engine/EngineTypes.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/camera/Camera.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/scene/World.h"
#include "gameplay/GameplayTypes.h"
#include "gameplay/nails/NailUpgradeManager.h"
#include "gameplay/nails/NailVisualController.h"
#include "gameplay/player/NailShooter.h"
#include "gameplay/player/PlayerMovement.h"
#include "gameplay/player/PlayerStateController.h"
#include "tests/support/Frame.h"

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;
using Managers::LevelManager;
using PlayerState = PlayerStateController::PlayerState;
namespace fs = std::filesystem;

namespace {

using testsupport::kFrame;
// Far more frames than the level takes (about 13 s): a loop that never ends fails instead.
constexpr int kFrameCap = 60 * 40;
constexpr glm::vec2 kTouch{270.0f, 300.0f};
// The pusher gate template's pickup colour (#FF3B5C).
const glm::vec4 kPickupColor{0xFF / 255.0f, 0x3B / 255.0f, 0x5C / 255.0f, 1.0f};
// Where the level puts the win zone and the obstacle (their boxes are 2 and 1 deep; the hand 1).
constexpr float kWinZoneZ = 62.0f;
constexpr float kObstacleZ = 54.0f;

const fs::path kRepo = fs::path(FINGERFIRE_SOURCE_DIR);

constexpr const char* kMainScene = R"({
  "name": "Main", "buildIndex": 1,
  "objects": [
    { "name": "TouchInput", "components": [ { "type": "TouchInput" } ] },
    { "name": "ActionManager", "components": [ { "type": "ActionManager" } ] },
    { "name": "CoreManager", "components": [ { "type": "CoreManager", "autoSave": true,
                                               "autoStart": true, "allowInputOnlyInGameplay": false } ] },
    { "name": "HapticManager", "components": [ { "type": "HapticManager", "minBreak": 0.1 } ] },
    { "name": "LevelManager", "components": [ { "type": "LevelManager", "AutoLoad": true,
                                                "Levels": ["levels/small.json"],
                                                "AllLevels": ["levels/small.json"] } ] },
    { "name": "Camera", "tag": "MainCamera", "position": [0, 4, 45],
      "components": [ { "type": "Camera", "targetSize": [540, 960] } ] },
    { "name": "Player", "template": "templates/player.json" }
  ] })";

class LevelPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::RegisterEngineTypes(engine::Registry::Get());
    Core::RegisterCoreTypes(engine::Registry::Get());
    RegisterGameplayTypes(engine::Registry::Get());
    RegisterGameCameraTypes(engine::Registry::Get());  // the money template turns on RotateAround
    root = fs::temp_directory_path() /
           ("ff_levelplay_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::create_directories(root / "levels");
    fs::create_directories(root / "scenes");
    // The shipped templates and what they name, with the small level beside the real ones.
    for (const char* folder : {"templates", "materials", "textures", "resources", "models"}) {
      fs::copy(kRepo / "content" / folder, root / folder, fs::copy_options::recursive);
    }
    fs::copy_file(kRepo / "tests/gameplay/fixtures/small_level.json",
                  root / "templates/levels/small_level.json");
    Write("levels/small.json",
          R"({ "type": "LevelData", "levelTemplate": "templates/levels/small_level.json" })");
    Write("scenes/main.json", kMainScene);
    world.Service<engine::AssetStore>().SetRoot(root);

    engine::ObjectBuilder builder(world, world.Service<engine::AssetStore>());
    ASSERT_NE(builder.LoadScene("scenes/main.json"), nullptr) << builder.error();
    player = world.FindObject("Player");
    ASSERT_NE(player, nullptr);
    core = CoreManager::Instance();
    hub = ActionManager::Instance();
    levels = LevelManager::Instance();
    ASSERT_TRUE(core && hub && levels);
    states = player->GetComponent<PlayerStateController>();
    upgrades = player->GetComponent<NailUpgradeManager>();
    looks = player->GetComponent<NailVisualController>();
    shooter = player->GetComponent<NailShooter>();
    ASSERT_TRUE(states && upgrades && looks && shooter);
    hub->AddListenerToAction("OnGameWin", ActionManager::Callback<>([this] { ++wins; }));
    hub->AddListenerToAction("OnGameLost", ActionManager::Callback<>([this] { ++losses; }));

    // Start-up: the level is placed, and the game starts by itself one frame later.
    ASSERT_TRUE(StepUntil([&] { return core->IsGameStarted(); }));
    ASSERT_NE(levels->ActiveLevelObject(), nullptr);
  }
  void TearDown() override { fs::remove_all(root); }

  void Write(const std::string& path, const std::string& text) {
    std::ofstream(root / path) << text;
  }
  glm::vec3 position() const { return player->transform().position(); }
  /// Steps until `done` holds; false once the frame cap is used up.
  bool StepUntil(const std::function<bool()>& done) {
    for (int i = 0; i < kFrameCap; ++i) {
      if (done()) return true;
      world.Step(kFrame);
    }
    return done();
  }
  /// Drags one finger sideways, a frame at a time, until the hand stands at world x `x`.
  bool SteerTo(float x) {
    auto& input = world.Service<engine::InputSystem>();
    const float unitsPerPixel = player->GetComponent<PlayerMovement>()->UnitsPerPixel();
    glm::vec2 at = kTouch;
    input.Enqueue({.kind = engine::InputEventKind::FingerDown, .index = 0, .position = at});
    world.Step(kFrame);
    for (int i = 0; i < kFrameCap && std::abs(position().x - x) > 1e-3f; ++i) {
      at.x += glm::clamp((x - position().x) / unitsPerPixel, -40.0f, 40.0f);
      input.Enqueue({.kind = engine::InputEventKind::FingerMove, .index = 0, .position = at});
      world.Step(kFrame);
    }
    input.Enqueue({.kind = engine::InputEventKind::FingerUp, .index = 0, .position = at});
    world.Step(kFrame);
    return std::abs(position().x - x) <= 1e-3f;
  }
  /// One tap at `screen`: a finger down, held for a frame, and lifted.
  void Touch(glm::vec2 screen) {
    auto& input = world.Service<engine::InputSystem>();
    input.Enqueue({.kind = engine::InputEventKind::FingerDown, .index = 0, .position = screen});
    world.Step(kFrame);
    input.Enqueue({.kind = engine::InputEventKind::FingerUp, .index = 0, .position = screen});
    world.Step(kFrame);
  }
  float Money() { return world.preferences().GetFloat("main_money", 0.0f); }

  engine::LogCapture log;  // from the scene load on: set-up faults show as error lines
  engine::World world;
  fs::path root;
  engine::SceneObject* player = nullptr;
  CoreManager* core = nullptr;
  ActionManager* hub = nullptr;
  LevelManager* levels = nullptr;
  PlayerStateController* states = nullptr;
  NailUpgradeManager* upgrades = nullptr;
  NailVisualController* looks = nullptr;
  NailShooter* shooter = nullptr;
  int wins = 0;
  int losses = 0;
};

TEST_F(LevelPlayTest, SteeringThroughTheLevelWinsItAndTheNextLevelStartsFresh) {
  // Left through the damage gate; its neighbour, the range gate, goes with it.
  ASSERT_TRUE(SteerTo(-1.25f));
  ASSERT_TRUE(StepUntil([&] { return upgrades->damageLevel == 2; }));
  EXPECT_EQ(upgrades->rangeLevel, 1);
  // Back to the middle: the nails pop the balloon and break the pusher gate; the hand collects
  // what they release, then the finger adder, the money and the win zone.
  ASSERT_TRUE(SteerTo(0.0f));
  ASSERT_TRUE(StepUntil([&] { return wins > 0 || losses > 0; }));

  EXPECT_EQ(wins, 1);
  EXPECT_EQ(losses, 0);
  EXPECT_FALSE(core->IsGameStarted());
  EXPECT_EQ(states->playerState, PlayerState::LevelEnd);
  EXPECT_EQ(looks->currentNailVisual.index, 1) << "the upgrade balloon inside the balloon";
  EXPECT_EQ(looks->currentNailVisual.color, kPickupColor) << "the pusher gate's look pickup";
  EXPECT_EQ(shooter->fingerCount, 2) << "the finger adder";
  EXPECT_EQ(Money(), 25.0f);
  EXPECT_NEAR(position().z, kWinZoneZ - 1.5f, 0.2f) << "the hand stops where it entered the zone";

  // At the level end the finger aims the hand at the end zone's surface on layer 6.
  const glm::vec2 aim{400.0f, 520.0f};
  engine::Camera* camera = engine::Camera::main(world);
  ASSERT_NE(camera, nullptr);
  const engine::Ray ray = camera->ScreenPointToRay(glm::vec3(aim, 0.0f));
  engine::RaycastHit hit;
  ASSERT_TRUE(world.Service<engine::PhysicsWorld>().Raycast(ray.origin, ray.direction,
                                                            PlayerMovement::kAimMaxDistance,
                                                            1u << PlayerMovement::kAimLayer, hit));
  EXPECT_EQ(hit.collider->sceneObject().name(), "AimSurface");
  Touch(aim);
  const glm::vec3 toPoint = glm::normalize(hit.point - position());
  EXPECT_GT(glm::dot(player->transform().forward(), toPoint), 0.999f);

  // The next level: placed anew, and everything the last one changed is back at its start.
  core->IncreaseLevel();
  ASSERT_NE(levels->ActiveLevelObject(), nullptr);
  const engine::Transform& level = levels->ActiveLevelObject()->transform();
  EXPECT_EQ(level.childCount(), 9) << "a fresh copy: what the last run took is back";
  for (const char* taken : {"DamageGate", "RangeGate", "Balloon", "PusherGate", "Money"})
    EXPECT_NE(level.Find(taken), nullptr) << taken;
  EXPECT_EQ(position(), glm::vec3(0.0f));
  EXPECT_EQ(upgrades->damageLevel, 1);
  EXPECT_EQ(upgrades->rangeLevel, 1);
  EXPECT_EQ(upgrades->fireRateLevel, 1);
  EXPECT_EQ(shooter->fingerCount, 1);
  EXPECT_EQ(looks->currentNailVisual.index, 0);
  EXPECT_EQ(looks->currentNailVisual.color, looks->baseColor);
  EXPECT_EQ(world.preferences().GetInt("game_level", 0), 1);
  EXPECT_EQ(Money(), 25.0f) << "money is kept across levels";
  // It starts by itself and the hand runs again.
  ASSERT_TRUE(StepUntil([&] { return core->IsGameStarted(); }));
  EXPECT_EQ(states->playerState, PlayerState::Running);
  for (int i = 0; i < 30; ++i)
    world.Step(kFrame);
  EXPECT_GT(position().z, 1.0f);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << "no set-up fault in the level or player";
}

TEST_F(LevelPlayTest, SteeringIntoTheObstacleLosesAndTheHandGoesNoFurther) {
  ASSERT_TRUE(SteerTo(-1.25f));
  ASSERT_TRUE(StepUntil([&] { return upgrades->damageLevel == 2; }));
  ASSERT_TRUE(SteerTo(0.0f));
  ASSERT_TRUE(StepUntil([&] { return Money() > 0.0f || losses > 0; }));
  ASSERT_EQ(losses, 0) << "the run up to the money is safe";
  // Right, into the obstacle beside the track's end.
  ASSERT_TRUE(SteerTo(2.0f));
  ASSERT_TRUE(StepUntil([&] { return wins > 0 || losses > 0; }));

  EXPECT_EQ(losses, 1);
  EXPECT_EQ(wins, 0);
  EXPECT_FALSE(core->IsGameStarted());
  EXPECT_NE(states->playerState, PlayerState::LevelEnd);
  const glm::vec3 stopped = position();
  EXPECT_NEAR(stopped.z, kObstacleZ - 1.0f, 0.2f) << "stopped where the hand met the obstacle";
  for (int i = 0; i < 120; ++i)
    world.Step(kFrame);
  EXPECT_LT(position().z, kWinZoneZ - 2.0f);
  EXPECT_NEAR(position().z, stopped.z, 0.1f) << "movement stops at its next check";
  EXPECT_EQ(wins, 0);
  EXPECT_EQ(world.preferences().GetInt("game_level", 0), 0) << "the level is not passed";
}

}  // namespace
