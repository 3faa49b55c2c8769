// The player's phase and movement: running, drag steering within bounds, aiming at the level end
// and the reset on a new level.
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include <nlohmann/json.hpp>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/EngineTypes.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Registry.h"
#include "engine/camera/Camera.h"
#include "engine/core/Log.h"
#include "engine/fx/Animator.h"
#include "engine/fx/MeshLibrary.h"
#include "engine/fx/MeshRenderer.h"
#include "engine/input/InputSystem.h"
#include "engine/input/TouchInput.h"
#include "engine/physics/BoxCollider.h"
#include "engine/scene/World.h"
#include "gameplay/level/TrackEdge.h"
#include "gameplay/nails/NailTypes.h"
#include "gameplay/player/NailShooter.h"
#include "gameplay/player/PlayerAnimationController.h"
#include "gameplay/player/PlayerMovement.h"
#include "gameplay/player/PlayerStateController.h"
#include "gameplay/player/PlayerTypes.h"
#include "tests/support/Frame.h"

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;
using PlayerState = PlayerStateController::PlayerState;

namespace {

using testsupport::kFrame;

// Keeps each announced phase together with the phase the controller held at that moment.
struct PhaseRecorder : engine::Component {
  // Has to be set before the first announcement arrives, since Heard reads the controller through
  // it.
  PlayerStateController* states = nullptr;
  std::vector<std::pair<PlayerState, PlayerState>> seen;
  void Heard(PlayerState state) { seen.emplace_back(state, states->playerState); }
};

class PlayerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.CreateObject("Input").AddComponent<engine::TouchInput>();
    hub = world.CreateObject("Hub").AddComponent<ActionManager>();
    // With autoStart off the first step leaves the game unstarted, and each test chooses when to
    // call StartGame.
    core = world.CreateObject("Core").AddComponentWith<CoreManager>(
        [](CoreManager& c) { c.autoStart = false; });
    engine::SceneObject& player = world.CreateObject("Player");
    player.SetTag("Player");
    states = player.AddComponent<PlayerStateController>();
    movement = player.AddComponentWith<PlayerMovement>([](PlayerMovement& m) {
      m.minSidewaysXMovementAmount = -4.0f;
      m.maxSidewaysXMovementAmount = 4.0f;
    });
    world.Step(kFrame);  // Start: handlers join the hub and the input
  }

  glm::vec3 position() const { return movement->transform().position(); }
  void StartGame() {
    core->StartGame();
    world.Step(kFrame);  // the started flag is set after OnGameStarted: run from the next frame
  }
  // One frame in which finger 0 has moved `dx` pixels sideways (it went down the frame before).
  void Drag(float dx, glm::vec2 from = {270.0f, 480.0f}) {
    // One call takes three frames: down, move, lift. A running hand also goes forward during them,
    // so tests that drag in a started game compare x and y but not z.
    auto& input = world.Service<engine::InputSystem>();
    input.Enqueue({.kind = engine::InputEventKind::FingerDown, .index = 0, .position = from});
    world.Step(kFrame);
    // Steering works on the change since the last frame, so the finger needs the frame before to
    // set its starting point. Here the change is exactly dx.
    input.Enqueue({.kind = engine::InputEventKind::FingerMove,
                   .index = 0,
                   .position = from + glm::vec2(dx, 0)});
    world.Step(kFrame);
    // Lift where it stopped: a lift elsewhere would be one more move.
    input.Enqueue({.kind = engine::InputEventKind::FingerUp,
                   .index = 0,
                   .position = from + glm::vec2(dx, 0)});
    world.Step(kFrame);
  }
  // Moves the hand directly, without the step limit or the x bounds, so a test can also begin
  // outside the bounds. Height and forward distance stay as they were.
  void SetX(float x) {
    glm::vec3 p = position();
    p.x = x;
    movement->transform().SetPosition(p);
  }

  engine::World world;
  // Initialised from `world`, so it has to be declared after it.
  engine::Scene& main = world.CreateScene("Main", 1);
  ActionManager* hub = nullptr;
  CoreManager* core = nullptr;
  PlayerStateController* states = nullptr;
  PlayerMovement* movement = nullptr;
};

// Equal halves in each pair show that a listener which reads playerState during the event already
// sees the new phase. The second entry into the win zone changes nothing but still has to be
// heard.
TEST_F(PlayerTest, PhaseIsSetBeforeItIsAnnouncedAndRepeatsAreAnnouncedAgain) {
  auto* recorder = world.CreateObject("Recorder").AddComponent<PhaseRecorder>();
  recorder->states = states;
  states->OnPlayerStateChanged.Add<&PhaseRecorder::Heard>(recorder);
  EXPECT_EQ(states->playerState, PlayerState::Waiting);

  // No world step is taken in this test: the phase changes and their announcements happen inside
  // these calls.
  core->StartGame();
  states->PlayerEnteredWinZone();
  states->PlayerEnteredWinZone();
  using P = std::pair<PlayerState, PlayerState>;
  EXPECT_EQ(recorder->seen, (std::vector<P>{{PlayerState::Running, PlayerState::Running},
                                            {PlayerState::LevelEnd, PlayerState::LevelEnd},
                                            {PlayerState::LevelEnd, PlayerState::LevelEnd}}));
}

TEST_F(PlayerTest, HandRunsForwardOnlyWhileRunningInAStartedGame) {
  // Tries both kinds of movement before the start, a drag sideways and then half a second in which
  // a running hand would go 2.5 units forward.
  Drag(200.0f);
  world.Step(0.5f);
  EXPECT_EQ(position(), glm::vec3(0.0f)) << "before the first start the hand stands";

  StartGame();
  // Measured from here because the start itself has already used a frame. At 5 units a second, 0.1
  // s gives 0.5.
  const float z0 = position().z;
  world.Step(0.1f);
  EXPECT_NEAR(position().z - z0, 5.0f * 0.1f, 1e-5f);

  core->LostGame();
  const glm::vec3 stopped = position();
  world.Step(0.1f);
  Drag(100.0f);
  // The phase is still Running, so it is the loss of the started game, and not the phase, that
  // holds the hand.
  EXPECT_EQ(states->playerState, PlayerState::Running);
  EXPECT_EQ(position(), stopped) << "a lost game stops running and steering at once";
}

TEST_F(PlayerTest, DragSteersByScreenShareTimesSpeedWithinStepAndBounds) {
  struct Case {
    const char* name;
    float startX, dx, expectedX;
  };
  // Step = dx / 540 px × 9, cut to ±3, then to the x bounds -4..4.
  const Case cases[] = {
      {"small step", 0.0f, 30.0f, 0.5f},
      {"step limit cuts 3.33 to 3", 0.0f, 200.0f, 3.0f},
      {"step limit to the left", 0.0f, -200.0f, -3.0f},
      {"upper bound", 2.0f, 200.0f, 4.0f},
      {"lower bound", -2.0f, -200.0f, -4.0f},
  };
  StartGame();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetX(c.startX);
    const float y = position().y;
    Drag(c.dx);
    EXPECT_NEAR(position().x, c.expectedX, 1e-4f);
    EXPECT_EQ(position().y, y);
  }
}

// Steering has to depend on the share of the screen that the finger crosses, not on pixels or
// frames. A quarter of the width is 135 px on the narrow screen and 270 px on the wide one, and
// both have to move the hand 0.25 × 9 = 2.25 units.
TEST_F(PlayerTest, TheSameSwipeMovesTheHandAlikeAtAnyFrameRateAndScreenWidth) {
  struct Case {
    int fps, screenWidth;
  };
  const Case cases[] = {{30, 540}, {60, 540}, {120, 540}, {30, 1080}, {60, 1080}, {120, 1080}};
  // A quarter of the screen's width in half a second, then held still.
  constexpr float kShare = 0.25f;
  constexpr float kSeconds = 0.5f;
  StartGame();
  auto& input = world.Service<engine::InputSystem>();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.fps << " fps, " << c.screenWidth << " px wide");
    // Set before the finger goes down, so that the whole swipe is measured against one width.
    world.settings().screenWidth = c.screenWidth;
    SetX(0.0f);
    const float dt = 1.0f / static_cast<float>(c.fps);
    // Half a second is 15, 30 or 60 frames. Even at 30 fps a frame moves the hand only 2.25 / 15 =
    // 0.15 units, far below the step limit of 3, so the limit plays no part here.
    const int frames = static_cast<int>(std::lround(kSeconds * static_cast<float>(c.fps)));
    const float width = static_cast<float>(c.screenWidth);
    const glm::vec2 from{0.3f * width, 400.0f};
    input.Enqueue({.kind = engine::InputEventKind::FingerDown, .index = 0, .position = from});
    world.Step(dt);
    glm::vec2 at = from;
    for (int i = 1; i <= frames; ++i) {
      // Worked out from the starting point each time and not summed up, so rounding does not grow
      // with the frame count and the last frame lands on the full quarter.
      at.x = from.x + kShare * width * static_cast<float>(i) / static_cast<float>(frames);
      input.Enqueue({.kind = engine::InputEventKind::FingerMove, .index = 0, .position = at});
      world.Step(dt);
    }
    for (int i = 0; i < 5; ++i)
      world.Step(dt);  // held still: no drift
    input.Enqueue({.kind = engine::InputEventKind::FingerUp, .index = 0, .position = at});
    world.Step(dt);
    // The total of 2.25 also lies inside the x bounds of ±4, so no clamp hides a difference
    // between the cases. The tolerance of 2 % is 0.045 units.
    const float expected = kShare * movement->sideWaysMoveSpeed;
    EXPECT_NEAR(position().x, expected, 0.02f * expected);
  }
}

TEST_F(PlayerTest, RailsKeepTheWholeHandOnTheTrack) {
  // Rails 0.25 wide centred at ±3 (inner faces at ±2.875), as the shipped levels have them.
  for (float x : {-3.0f, 3.0f}) {
    engine::SceneObject& rail = world.CreateObject(x < 0 ? "EdgeL" : "EdgeR");
    rail.transform().SetPosition({x, 0.05f, 50.0f});
    rail.transform().SetLocalScale({0.25f, 0.3f, 100.0f});
    // A cube one unit wide scaled by 0.25 gives the rail its width, so its inner face lies 0.125
    // from its centre.
    rail.AddComponent<engine::MeshRenderer>()->mesh =
        world.Service<engine::MeshLibrary>().Builtin("cube");
    rail.AddComponent<TrackEdge>();
  }
  // The band is the inner faces less half a hand: 2.875 - 0.6 = 2.275 on each side. It limits the
  // centre of the hand, so that its outer edge stops at the rail.
  movement->handHalfWidth = 0.6f;
  const auto [low, high] = movement->SteeringBand();
  EXPECT_NEAR(low, -2.275f, 1e-4f);
  EXPECT_NEAR(high, 2.275f, 1e-4f);
  StartGame();
  // 400 px would be a step of 6.67, cut to 3. That still passes 2.275, so the hand ends at the
  // rail and not at the step limit.
  for (float dx : {400.0f, -400.0f}) {
    SetX(0.0f);
    Drag(dx);
    EXPECT_NEAR(std::abs(position().x), 2.275f, 1e-4f) << dx;
  }

  // A narrower designer bound still wins; without rails only the designer's bounds hold.
  movement->maxSidewaysXMovementAmount = 1.0f;
  // The tighter limit of each side holds: the designer's 1.0 lies inside the rail's 2.275. With
  // 4.0 the rail would decide again.
  EXPECT_NEAR(movement->SteeringBand().second, 1.0f, 1e-6f);
  movement->maxSidewaysXMovementAmount = 4.0f;
  for (const char* rail : {"EdgeL", "EdgeR"})
    world.DestroyNow(*world.FindObject(rail));
  movement->ResetOnGameStart();  // a new level: its rails are looked up again
  EXPECT_EQ(movement->SteeringBand(), std::make_pair(-4.0f, 4.0f));
}

// The bounds apply to the resulting position and not to the step. From 0 a drag of -50 px asks for
// -0.83 and one of 5 px for 0.08, yet both end at 3. That jump may be longer than the step limit,
// which cuts only the step taken from the drag.
TEST_F(PlayerTest, EqualBoundsPinEverySteeringStepToThem) {
  movement->minSidewaysXMovementAmount = 3.0f;
  movement->maxSidewaysXMovementAmount = 3.0f;
  StartGame();
  for (float dx : {-50.0f, 5.0f}) {
    SetX(0.0f);
    Drag(dx);
    EXPECT_EQ(position().x, 3.0f);
  }
}

// A camera behind the origin looking down +z, and a wall facing it.
class PlayerAimTest : public PlayerTest {
 protected:
  void SetUp() override {
    // The base fixture has to run first, as it builds the input, the game and the hand that the
    // camera looks at.
    PlayerTest::SetUp();
    engine::SceneObject& cam = world.CreateObject("Camera");
    cam.SetTag("MainCamera");
    cam.transform().SetPosition({0.0f, 0.0f, -10.0f});
    cam.AddComponent<engine::Camera>();
  }
  // The wall is 1 unit thick and centred on z, so the face towards the camera lies at z - 0.5.
  // Each call replaces `wall`, so a test that needs several has to destroy the old one first.
  void Wall(int layer, float z) {
    wall = &world.CreateObject("Wall");
    wall->SetLayer(layer);
    wall->transform().SetPosition({0.0f, 0.0f, z});
    wall->AddComponentWith<engine::BoxCollider>([](engine::BoxCollider& b) {
      b.size = {40, 40, 1};
    });
  }
  engine::SceneObject* wall = nullptr;
  // Only presses, without a move or a lift: a single frame of touch has to be enough to aim.
  void Touch(glm::vec2 screen) {
    auto& input = world.Service<engine::InputSystem>();
    input.Enqueue({.kind = engine::InputEventKind::FingerDown, .index = 0, .position = screen});
    world.Step(kFrame);
  }
};

TEST_F(PlayerAimTest, AtTheLevelEndAHitOnTheAimLayerTurnsTheHandAtOnce) {
  Wall(PlayerMovement::kAimLayer, 20.0f);
  StartGame();
  // Aiming belongs to the LevelEnd phase, which is entered here before the touch arrives.
  states->PlayerEnteredWinZone();
  core->WinGame();  // aiming does not need a started game
  const glm::vec3 at = position();
  // Right of centre: the wall is hit right of the hand, so the hand turns right.
  Touch({400.0f, 480.0f});
  const glm::vec3 forward = movement->transform().forward();
  // The hand has to turn right, stay level and still face mainly forward. The limits are loose
  // because the exact angle depends on the camera's view.
  EXPECT_GT(forward.x, 0.05f);
  EXPECT_NEAR(forward.y, 0.0f, 1e-3f);
  EXPECT_GT(forward.z, 0.5f);
  EXPECT_EQ(position(), at) << "aiming turns, it does not move";
}

TEST_F(PlayerAimTest, MissesLeaveTheHandAsItWas) {
  struct Case {
    const char* name;
    int layer;
    float z;
    PlayerState phase;
  };
  // Each case breaks one condition and keeps the other two. In the second the near face is at 94.5
  // and the camera at -10, so even a straight ray would need 104.5 units.
  const Case cases[] = {
      {"wall on another layer", 0, 20.0f, PlayerState::LevelEnd},
      {"wall beyond 100 units of ray", PlayerMovement::kAimLayer, 95.0f, PlayerState::LevelEnd},
      {"not at the level end", PlayerMovement::kAimLayer, 20.0f, PlayerState::Waiting},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wall(c.layer, c.z);
    // Set directly and without an announcement, so the case changes the phase and nothing else.
    // The game is not started in this test, so the hand also stays at the origin.
    states->playerState = c.phase;
    const glm::quat before = movement->transform().rotation();
    Touch({400.0f, 480.0f});
    EXPECT_EQ(movement->transform().rotation(), before);
    EXPECT_EQ(position(), glm::vec3(0.0f));
    world.DestroyNow(*wall);  // the next case stands its own wall
  }
}

// The rotation is noted before the hand is turned, because the reset has to restore the one the
// object was placed with. Position goes back on all three axes, from (2, 1, 30) to the origin.
TEST_F(PlayerTest, NewLevelPutsTheHandAtTheOriginFacingAsPlaced) {
  const glm::quat placed = movement->transform().rotation();
  // Turned as aiming at a level end turns it: the next level's nails must not fly from there.
  const glm::quat turned = glm::angleAxis(glm::radians(30.0f), glm::vec3(0, 1, 0));
  movement->transform().SetPositionAndRotation({2.0f, 1.0f, 30.0f}, turned);
  states->playerState = PlayerState::LevelEnd;
  hub->OnNewLevelLoaded.Raise();
  EXPECT_EQ(position(), glm::vec3(0.0f));
  EXPECT_EQ(movement->transform().rotation(), placed);
  EXPECT_EQ(states->playerState, PlayerState::LevelEnd) << "the phase waits for the next start";
}

}  // namespace

namespace {

// A player object as the main scene file gives it: every designer field by its name.
TEST(PlayerDataTest, APlayerObjectFromAFileCarriesItsDesignerFields) {
  // All three sets of types have to be registered before Instantiate, since the template names its
  // components as strings.
  engine::RegisterEngineTypes(engine::Registry::Get());
  RegisterNailTypes(engine::Registry::Get());
  RegisterPlayerTypes(engine::Registry::Get());
  const engine::ObjectTemplate player{nlohmann::json::parse(R"({
    "name": "Player", "tag": "Player",
    "components": [
      { "type": "PlayerStateController" },
      { "type": "PlayerMovement", "moveSpeed": 7, "sideWaysMoveSpeed": 1.5,
        "maxSidewaysMovementSpeed": 2, "maxSidewaysXMovementAmount": 4,
        "minSidewaysXMovementAmount": -4, "handHalfWidth": 0.7 },
      { "type": "NailShooter", "spawnPos": ["Hand/Tip0", "Hand/Tip1"], "nailGrowTime": 0.3,
        "timeBetweenFullGrowAndShoot": 0.4, "fireRateMultiplier": 0.8, "fingerScale": 1.2,
        "shootHand": "Hand", "backMultiplier": 0.5 },
      { "type": "PlayerAnimationController", "shootHandAnimator": "Hand",
        "fingerOpenDuration": 0.7 }
    ],
    "children": [ { "name": "Hand", "components": [ { "type": "Animator" } ],
                    "children": [ { "name": "Tip0" }, { "name": "Tip1" } ] } ]
  })")};
  engine::World world;
  world.CreateScene("Main", 1);
  // Opened before Instantiate, so that if the object is refused the first logged line can serve as
  // the failure message.
  engine::LogCapture log;
  engine::SceneObject* object = player.Instantiate(world);
  ASSERT_NE(object, nullptr) << (log.Count() > 0 ? log.lines().front().text : "");

  const auto* movement = object->GetComponent<PlayerMovement>();
  // 7 and 1.5 differ from the 5 and 9 that the movement tests run with, so a field that was not
  // read from the template would show here.
  EXPECT_EQ(movement->moveSpeed, 7.0f);
  EXPECT_EQ(movement->sideWaysMoveSpeed, 1.5f);
  EXPECT_EQ(movement->maxSidewaysMovementSpeed, 2.0f);
  EXPECT_EQ(movement->handHalfWidth, 0.7f);
  EXPECT_EQ(movement->minSidewaysXMovementAmount, -4.0f);
  EXPECT_EQ(movement->maxSidewaysXMovementAmount, 4.0f);
  const auto* shooter = object->GetComponent<NailShooter>();
  // Paths in the template start below the player object, so "Hand/Tip1" is the child Tip1 of this
  // Hand. The references have to point into this very copy, hence the comparison by address.
  engine::Transform* hand = object->transform().Find("Hand");
  ASSERT_EQ(shooter->spawnPos.size(), 2u);
  EXPECT_EQ(shooter->spawnPos[1].Get(), &hand->Find("Tip1")->sceneObject());
  EXPECT_EQ(shooter->shootHand.Get(), &hand->sceneObject());
  EXPECT_EQ(shooter->fireRateMultiplier, 0.8f);
  EXPECT_EQ(shooter->backMultiplier, 0.5f);
  const auto* fingers = object->GetComponent<PlayerAnimationController>();
  // The template gives the path of an object, but the field holds a component, so the path "Hand"
  // has to lead to the Animator on that object.
  EXPECT_EQ(fingers->shootHandAnimator.Get(), hand->sceneObject().GetComponent<engine::Animator>());
  EXPECT_EQ(fingers->fingerOpenDuration, 0.7f);
}

}  // namespace
