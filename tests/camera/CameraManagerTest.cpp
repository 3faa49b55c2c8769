/*
 * Runs the camera manager and the ratio aligner in a small live scene: tests raise game events,
 * step frames and read back rig priorities, offsets and the brain's live camera. CameraSceneTest
 * builds the shared scene, and the two fixtures derived from it add the rigs and the component
 * under test. Tests that play a game step one frame before StartGame, so that the components have
 * started by then. In the level cycle the status is read straight after each event, the brain's
 * choice only after a further frame.
 */
#include "camera/CameraManager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "camera/CameraRatioAligner.h"
#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Log.h"
#include "engine/input/TouchInput.h"
#include "engine/scene/World.h"
#include "tests/support/Frame.h"

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;
using engine::LogLevel;
using Helpers::CameraRatioAligner;
using Managers::CameraManager;
using Managers::CameraStatus;

namespace {

using testsupport::kFrame;

// A main scene with the hub, a game controller that waits for StartGame, and a main camera with
// a brain.
class CameraSceneTest : public ::testing::Test {
 public:
  CameraSceneTest() {
    world.CreateObject("Input").AddComponent<engine::TouchInput>();
    hub = world.CreateObject("Hub").AddComponent<ActionManager>();
    // With autoStart off, the game phase changes only when a test calls StartGame, WinGame or
    // LostGame.
    core = world.CreateObject("Core").AddComponentWith<CoreManager>(
        [](CoreManager& c) { c.autoStart = false; });
    engine::SceneObject& cameraObject = world.CreateObject("Main Camera");
    cameraObject.SetTag("MainCamera");
    camera = cameraObject.AddComponent<engine::Camera>();
    brain = cameraObject.AddComponent<engine::CameraBrain>();
  }
  // The priority of 5 differs from both values the tests expect of the manager, 10 and 1, so
  // reading either of those proves that the manager wrote it.
  engine::VirtualCamera* Rig(const std::string& name) {
    return world.CreateObject(name).AddComponentWith<engine::VirtualCamera>(
        [](engine::VirtualCamera& rig) { rig.priority = 5; });
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i)
      world.Step(kFrame);
  }

  // Declared before main, which is initialised from it. The pointers below refer to components
  // inside this world, so they are usable only while it lives.
  engine::World world;
  // Member initialisers run before the constructor body, so this scene already exists when the
  // first object is created.
  engine::Scene& main = world.CreateScene("Main", 1);
  ActionManager* hub = nullptr;
  CoreManager* core = nullptr;
  engine::Camera* camera = nullptr;
  engine::CameraBrain* brain = nullptr;
};

class CameraManagerTest : public CameraSceneTest {
 public:
  CameraManagerTest() {
    start = Rig("Start");
    inGame = Rig("InGame");
    win = Rig("Win");
    lost = Rig("Lost");
    // The rigs have to exist by now, because the list stores their pointers. It is filled in the
    // setup callback, before the first frame is stepped.
    manager = world.CreateObject("Cameras").AddComponentWith<CameraManager>([&](CameraManager& m) {
      m.virtualCameras = {{CameraStatus::StartCamera, start},
                          {CameraStatus::InGameCamera, inGame},
                          {CameraStatus::WinCamera, win},
                          {CameraStatus::LostCamera, lost}};
    });
  }
  // The order is start, in-game, win, lost; the expected vectors in the tests depend on it.
  std::vector<int> Priorities() const {
    return {start->priority, inGame->priority, win->priority, lost->priority};
  }

  CameraManager* manager = nullptr;
  engine::VirtualCamera* start = nullptr;
  engine::VirtualCamera* inGame = nullptr;
  engine::VirtualCamera* win = nullptr;
  engine::VirtualCamera* lost = nullptr;
};

TEST_F(CameraManagerTest, FirstFrameShowsTheStartViewAndFindsTheBrain) {
  Frames(1);
  EXPECT_EQ(manager->CurrentStatus(), CameraStatus::StartCamera);
  // All four rigs began at 5, so the first frame has to raise the start rig and also lower the
  // other three.
  EXPECT_EQ(Priorities(), (std::vector<int>{10, 1, 1, 1}));
  EXPECT_EQ(manager->MainCamera(), camera);
  EXPECT_EQ(manager->brain.Get(), brain);
  EXPECT_EQ(brain->liveCamera(), start);
}

TEST_F(CameraManagerTest, PhaseFollowsTheHubEventsThroughALevelCycle) {
  // One row of the level cycle: the event to raise, then the status and the live rig it must lead
  // to.
  struct Step {
    const char* what;
    // A plain function pointer accepts only lambdas without captures, which is why the fixture is
    // passed in as an argument.
    void (*act)(CameraManagerTest&);
    CameraStatus status;
    // A pointer to member lets a row name a rig of the fixture; the loop resolves it with this->*.
    engine::VirtualCamera* CameraManagerTest::*live;
  };
  // The order of rows matters, because each starts from the phase the previous one left. Both a
  // won and a lost game return to the start view through the level-loaded event.
  const Step steps[] = {
      {"start", [](CameraManagerTest& t) { t.core->StartGame(); }, CameraStatus::InGameCamera,
       &CameraManagerTest::inGame},
      {"win", [](CameraManagerTest& t) { t.core->WinGame(); }, CameraStatus::WinCamera,
       &CameraManagerTest::win},
      {"next level", [](CameraManagerTest& t) { t.hub->OnNewLevelLoaded.Raise(); },
       CameraStatus::StartCamera, &CameraManagerTest::start},
      {"restart", [](CameraManagerTest& t) { t.core->StartGame(); }, CameraStatus::InGameCamera,
       &CameraManagerTest::inGame},
      {"lose", [](CameraManagerTest& t) { t.core->LostGame(); }, CameraStatus::LostCamera,
       &CameraManagerTest::lost},
      {"reload", [](CameraManagerTest& t) { t.hub->OnNewLevelLoaded.Raise(); },
       CameraStatus::StartCamera, &CameraManagerTest::start},
  };
  Frames(1);
  for (const Step& step : steps) {
    SCOPED_TRACE(step.what);
    step.act(*this);
    // Checked before the next frame, so the status has to change inside the event call itself.
    EXPECT_EQ(manager->CurrentStatus(), step.status);
    Frames(1);
    EXPECT_EQ(brain->liveCamera(), this->*step.live);
    int active = 0;
    // Counting the raised rigs catches a previous one that was not lowered, which the live camera
    // alone might hide.
    for (int priority : Priorities())
      active += priority == CameraManager::ACTIVE_VALUE ? 1 : 0;
    EXPECT_EQ(active, 1);
  }
}

TEST_F(CameraManagerTest, ANewLevelCutsToTheStartViewWhileGameChangesBlend) {
  // Rigs on a player that ends its level far down the track; the lost rig lags behind it.
  engine::SceneObject& player = world.CreateObject("Player");
  for (engine::VirtualCamera* rig : {start, inGame, win, lost})
    rig->follow = &player;
  start->followOffset = {0, 3, 4};
  inGame->followOffset = {0, 5, -7};
  lost->followOffset = {0, 8, -13};
  lost->positionDamping = glm::vec3(0.8f);
  // Changes blend over one second by default, so an immediate arrival at the start view has to be
  // a deliberate cut.
  brain->defaultBlend = {engine::CameraBlend::Style::EaseInOut, 1.0f};
  Frames(1);
  core->StartGame();
  Frames(1);
  EXPECT_TRUE(brain->isBlending()) << "the game start blends as set";
  player.transform().SetPosition({2, 0, 60});
  // This wait has to outlast the one-second blend of the game start; otherwise the blending
  // asserted after LostGame could still be the earlier one.
  Frames(90);
  core->LostGame();
  Frames(3);
  ASSERT_TRUE(brain->isBlending()) << "the lost view blends in";

  // Retry: the level is placed anew and the player is back at the origin in the same frame.
  player.transform().SetPosition(glm::vec3(0.0f));
  hub->OnNewLevelLoaded.Raise();
  Frames(1);
  EXPECT_EQ(brain->liveCamera(), start);
  EXPECT_FALSE(brain->isBlending());
  // The player is at the origin, so the camera must sit at the start offset itself. A blend still
  // running would leave it between the lost view and this point, and the exact comparison would
  // fail.
  EXPECT_EQ(camera->transform().position(), glm::vec3(0, 3, 4));
  // The lost rig had been trailing a player at z = 60. With its damping still in effect it could
  // not reach z = -13 in one frame.
  EXPECT_EQ(lost->transform().position(), glm::vec3(0, 8, -13)) << "rigs drop their lag";
}

// Entries are matched by status, not by position in the list, so two rigs with the same status
// rise together.
TEST_F(CameraManagerTest, SharedStatusRaisesAllItsCamerasAndNoneLowersEveryCamera) {
  engine::VirtualCamera* secondWin = Rig("Win 2");
  manager->virtualCameras.push_back({CameraStatus::WinCamera, secondWin});
  Frames(1);

  manager->SetCameraStatus(CameraStatus::WinCamera);
  EXPECT_EQ(Priorities(), (std::vector<int>{1, 1, 10, 1}));
  EXPECT_EQ(secondWin->priority, 10);

  // No entry in the list carries None, so every rig is lowered and none is raised in its place.
  manager->SetCameraStatus(CameraStatus::None);
  EXPECT_EQ(Priorities(), (std::vector<int>{1, 1, 1, 1}));
  EXPECT_EQ(secondWin->priority, 1);
  EXPECT_EQ(manager->CurrentStatus(), CameraStatus::None);
}

TEST_F(CameraManagerTest, TargetSettersTouchOnlyTheCamerasOfTheirStatus) {
  Frames(1);
  engine::SceneObject& player = world.CreateObject("Player");
  manager->SetFollowTarget(CameraStatus::WinCamera, &player);
  manager->SetLookAtTarget(CameraStatus::LostCamera, &player);

  EXPECT_EQ(win->follow.Get(), &player);
  EXPECT_EQ(win->lookAt.Get(), nullptr);
  EXPECT_EQ(lost->lookAt.Get(), &player);
  EXPECT_EQ(lost->follow.Get(), nullptr);
  // The rigs of the statuses not named must keep both targets empty.
  for (engine::VirtualCamera* other : {start, inGame}) {
    EXPECT_EQ(other->follow.Get(), nullptr);
    EXPECT_EQ(other->lookAt.Get(), nullptr);
  }
  // Setting a target must not switch the view: priorities, status and live camera stay those of
  // the first frame.
  EXPECT_EQ(Priorities(), (std::vector<int>{10, 1, 1, 1}));
  EXPECT_EQ(manager->CurrentStatus(), CameraStatus::StartCamera);
  Frames(1);
  EXPECT_EQ(brain->liveCamera(), start);
}

TEST_F(CameraManagerTest, EntryWithoutACameraIsReportedAndTheOthersStillSwitch) {
  // Put at the front so that the manager must get past the empty entry to reach the valid ones.
  // That position is also the index 0 in the expected message.
  manager->virtualCameras.insert(manager->virtualCameras.begin(),
                                 {CameraStatus::InGameCamera, nullptr});
  // Opened before the first frame, so a report made at the start counts as well as one made at the
  // switch.
  engine::LogCapture log;
  Frames(1);
  core->StartGame();
  EXPECT_TRUE(log.Has(LogLevel::Error, "CameraManager: virtual camera entry 0 has no camera"));
  EXPECT_EQ(Priorities(), (std::vector<int>{1, 10, 1, 1}));
  EXPECT_EQ(manager->CurrentStatus(), CameraStatus::InGameCamera);
}

TEST_F(CameraSceneTest, PositionIsInTheFieldOnlyStrictlyInsideTheScreen) {
  // The camera at the origin looks along +z; points are placed by the pixel they project onto.
  const float w = static_cast<float>(world.settings().screenWidth);
  const float h = static_cast<float>(world.settings().screenHeight);
  Frames(1);
  struct Case {
    const char* what;
    glm::vec2 pixel;
    float depth;
    bool inside;
  };
  // The bounds are exclusive: x = 0 and x = w are both outside, while the pixel (1, 1) is inside.
  const Case cases[] = {
      {"centre", {w / 2, h / 2}, 5.0f, true},
      {"just inside the lower left", {1.0f, 1.0f}, 5.0f, true},
      {"left edge", {0.0f, h / 2}, 5.0f, false},
      {"bottom edge", {w / 2, 0.0f}, 5.0f, false},
      {"right edge", {w, h / 2}, 5.0f, false},
      {"top edge", {w / 2, h}, 5.0f, false},
      {"beyond the right edge", {w + 10.0f, h / 2}, 5.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The pixel is turned into a world point, which the function under test has to project back
    // onto the screen.
    const glm::vec3 point = camera->ScreenToWorldPoint({c.pixel.x, c.pixel.y, c.depth});
    EXPECT_EQ(CameraManager::IsPositionInCameraField(point), c.inside);
  }
  // Depth is not examined: a point straight behind the camera projects onto the centre.
  EXPECT_TRUE(CameraManager::IsPositionInCameraField({0.0f, 0.0f, -5.0f}));

  // With the only camera gone the answer is false, even for the point that the "centre" row found
  // inside.
  world.DestroyNow(camera->sceneObject());
  EXPECT_FALSE(CameraManager::IsPositionInCameraField({0.0f, 0.0f, 5.0f}));
}

// The aligner on a rig that follows and looks at the player.
class CameraRatioAlignerTest : public CameraSceneTest {
 public:
  CameraRatioAlignerTest() {
    player = &world.CreateObject("Player");
    rig = Rig("InGame");
    rig->follow = player;
    rig->lookAt = player;
    // The y and z values are not zero, so that a test can tell when the aligner touches more than
    // x.
    rig->followOffset = {0.0f, 4.0f, -8.0f};
    rig->trackedObjectOffset = {0.0f, 1.0f, 2.0f};
  }
  // The aligner goes onto the rig's own object, where it looks for its VirtualCamera.
  CameraRatioAligner* Aligner(float ratio) {
    return rig->sceneObject().AddComponentWith<CameraRatioAligner>(
        [&](CameraRatioAligner& a) { a.ratio = ratio; });
  }
  void MovePlayerX(float x) { player->transform().SetPosition({x, 0.0f, 0.0f}); }

  engine::SceneObject* player = nullptr;
  engine::VirtualCamera* rig = nullptr;
};

// The expected offset is -(1 - ratio) * moved. For ratio 0.25 and a move of -4 that is -(0.75 *
// -4) = 3.
TEST_F(CameraRatioAlignerTest, OffsetPushesBackTheShareOfSidewaysMovementNotFollowed) {
  struct Case {
    float ratio;
    float moved;
    float offset;
  };
  for (const Case& c : {Case{1.0f, 2.0f, 0.0f}, Case{0.0f, 2.0f, -2.0f}, Case{0.5f, 2.0f, -1.0f},
                        Case{0.25f, -4.0f, 3.0f}}) {
    SCOPED_TRACE("ratio " + std::to_string(c.ratio));
    MovePlayerX(1.5f);  // the initial x is wherever the player stands at game start
    CameraRatioAligner* aligner = Aligner(c.ratio);
    Frames(1);
    core->StartGame();
    MovePlayerX(1.5f + c.moved);
    Frames(1);
    // The rig is shared by all rows, so the offset must be set and not added to: the third row
    // expects -1 although the second left -2.
    EXPECT_NEAR(rig->followOffset.x, c.offset, 1e-5f);
    EXPECT_NEAR(rig->trackedObjectOffset.x, c.offset, 1e-5f);
    EXPECT_EQ(rig->followOffset.y, 4.0f);
    EXPECT_EQ(rig->followOffset.z, -8.0f);
    EXPECT_EQ(rig->trackedObjectOffset.y, 1.0f);
    EXPECT_EQ(rig->trackedObjectOffset.z, 2.0f);
    // Ending the game lets the next row start a new one, and removing the aligner leaves a single
    // one writing to the rig.
    core->LostGame();
    world.DestroyNow(*aligner);
  }
}

TEST_F(CameraRatioAlignerTest, DoesNothingBeforeTheFirstStartAndHoldsItsOffsetsBetweenGames) {
  Aligner(0.0f);
  Frames(1);
  MovePlayerX(3.0f);
  Frames(1);
  EXPECT_EQ(rig->followOffset.x, 0.0f);

  core->StartGame();  // captures x = 3
  MovePlayerX(5.0f);
  Frames(1);
  // The player moved from 3 to 5, and at ratio 0 the whole 2 is pushed back.
  EXPECT_NEAR(rig->followOffset.x, -2.0f, 1e-5f);

  core->WinGame();
  MovePlayerX(9.0f);
  Frames(1);
  // An aligner still running would give -(9 - 3) = -6 here.
  EXPECT_NEAR(rig->followOffset.x, -2.0f, 1e-5f);

  core->StartGame();  // a new game captures x = 9 afresh
  Frames(1);
  EXPECT_NEAR(rig->followOffset.x, 0.0f, 1e-5f);
}

TEST_F(CameraRatioAlignerTest, DifferentFollowAndLookAtTargetsRemoveTheAligner) {
  rig->lookAt = &world.CreateObject("Elsewhere");
  Aligner(0.0f);
  Frames(1);
  // Capturing begins after the first frame, so the error has to come at the game start or later.
  engine::LogCapture log;
  core->StartGame();
  MovePlayerX(2.0f);
  Frames(1);
  EXPECT_TRUE(log.Has(LogLevel::Error, "Camera follow and look at target must be equal"));
  // The aligner removes itself and leaves the rig and its offset alone.
  EXPECT_EQ(rig->sceneObject().GetComponent<CameraRatioAligner>(), nullptr);
  EXPECT_NE(rig->sceneObject().GetComponent<engine::VirtualCamera>(), nullptr);
  EXPECT_EQ(rig->followOffset.x, 0.0f);
}

TEST_F(CameraRatioAlignerTest, RigWithoutTargetsWaitsForSetAim) {
  rig->follow = nullptr;
  rig->lookAt = nullptr;
  CameraRatioAligner* aligner = Aligner(0.0f);
  Frames(1);
  engine::LogCapture log;
  core->StartGame();
  MovePlayerX(3.0f);
  Frames(1);
  // Missing targets are a state to wait in, not an error, unlike targets that differ.
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
  EXPECT_EQ(rig->followOffset.x, 0.0f);

  // No aim at game start left the initial x at 0: the new aim's whole x counts as movement.
  aligner->SetAim(player);
  Frames(1);
  EXPECT_NEAR(rig->followOffset.x, -3.0f, 1e-5f);
}

TEST_F(CameraRatioAlignerTest, RigMissingFromTheObjectIsReported) {
  CameraRatioAligner* aligner =
      world.CreateObject("Bare").AddComponentWith<CameraRatioAligner>([](CameraRatioAligner&) {});
  Frames(1);
  engine::LogCapture log;
  core->StartGame();
  Frames(1);
  EXPECT_TRUE(
      log.Has(LogLevel::Error, "CameraRatioAligner on 'Bare' has no VirtualCamera on its object"));
  // Here the component reports the problem but stays on its object, whereas differing targets
  // remove it.
  EXPECT_EQ(world.FindObject("Bare")->GetComponent<CameraRatioAligner>(), aligner);
}

}  // namespace
