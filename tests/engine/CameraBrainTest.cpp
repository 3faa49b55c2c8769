/*
 * Checks how a CameraBrain picks one VirtualCamera out of several and moves the real Camera to its
 * pose. A test sets up rigs with priorities, steps the World by fixed frames, and reads the
 * camera's transform and field of view. The first group covers the choice of rig, ties, change
 * events, cuts and blends. The second group switches blending off to look at a single rig: its
 * follow offset, aim, damping and handling of bad values. Nothing reaches the camera until a step
 * has run, so each change is followed by at least one frame before it is checked.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>

#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Log.h"
#include "engine/scene/Rotation.h"
#include "engine/scene/World.h"
#include "tests/support/Near.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::Pair;

using testsupport::Near;

// The inverse of a times b is the turn that leads from a to b, and its angle is the difference.
// From no rotation to 90 degrees about y it gives 90. Normalising first keeps rounding from
// pushing w past 1, where the angle would not be defined.
float DegreesBetween(const glm::quat& a, const glm::quat& b) {
  return glm::degrees(glm::angle(glm::normalize(glm::inverse(a) * b)));
}

// Frames of a quarter second: blend times land on frame boundaries without rounding.
constexpr float kBrainFrame = 0.25f;

// Provides a world with one object that carries both Camera and CameraBrain. They must share an
// object: a brain looks for its camera there and reports an error when it finds none.
class CameraBrainTest : public ::testing::Test {
 protected:
  CameraBrainTest() {
    SceneObject& object = world.CreateObject("Main Camera");
    object.SetTag("MainCamera");
    camera = object.AddComponent<Camera>();
    brain = object.AddComponent<CameraBrain>();
  }
  /// A rig without targets: its pose is its own transform.
  VirtualCamera* Rig(const std::string& name, int priority, glm::vec3 position = glm::vec3(0.0f),
                     glm::vec3 euler = glm::vec3(0.0f), float fieldOfView = 60.0f) {
    // The rig has no target, so this position and rotation are exactly what the camera should show
    // once the rig is live.
    SceneObject& object = world.CreateObject(name);
    object.transform().SetPosition(position);
    object.transform().SetEulerAngles(euler);
    return object.AddComponentWith<VirtualCamera>([&](VirtualCamera& rig) {
      rig.priority = priority;
      rig.fieldOfView = fieldOfView;
    });
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i)
      world.Step(kBrainFrame);
  }
  glm::vec3 cameraPosition() const { return camera->transform().position(); }

  World world;
  Camera* camera = nullptr;
  CameraBrain* brain = nullptr;
};

// The rigs are created as 5, 20, 10, so the winner is neither the first nor the last and creation
// order cannot explain the result. With a blend time of 0 the new pose is there after one frame.
TEST_F(CameraBrainTest, HighestPriorityRigIsLiveAndDrivesTheCamera) {
  brain->defaultBlend.time = 0.0f;
  VirtualCamera* low = Rig("low", 5, {1, 0, 0});
  VirtualCamera* high = Rig("high", 20, {2, 0, 0}, {0, 90, 0}, 40.0f);
  VirtualCamera* mid = Rig("mid", 10, {3, 0, 0});
  Frames(1);
  EXPECT_EQ(brain->liveCamera(), high);
  EXPECT_TRUE(high->isLive());
  EXPECT_FALSE(low->isLive());
  EXPECT_FALSE(mid->isLive());
  EXPECT_EQ(cameraPosition(), glm::vec3(2, 0, 0));
  EXPECT_NEAR(DegreesBetween(camera->transform().rotation(), Euler({0, 90, 0})), 0.0f, 1e-3f);
  EXPECT_FLOAT_EQ(camera->fieldOfView, 40.0f);

  // Assigning the number is enough; the brain looks at priorities again in its next update.
  low->priority = 30;
  Frames(1);
  EXPECT_EQ(brain->liveCamera(), low);
  EXPECT_EQ(cameraPosition(), glm::vec3(1, 0, 0));
}

TEST_F(CameraBrainTest, TiesGoToTheRigEnabledOrPrioritisedLast) {
  brain->defaultBlend.time = 0.0f;
  VirtualCamera* a = Rig("a", 10);
  VirtualCamera* b = Rig("b", 10);
  Frames(1);
  EXPECT_EQ(brain->liveCamera(), b) << "enabled last";

  // Turning a rig off and on again makes it the latest one enabled, even with no frame in between.
  a->SetEnabled(false);
  a->SetEnabled(true);
  Frames(1);
  EXPECT_EQ(brain->liveCamera(), a) << "re-enabled last";

  // One frame runs at priority 1 before 10 comes back, so the brain has an update in which b
  // really ranks lower. The return to 10 then counts as a new change and puts b ahead of a.
  b->priority = 1;
  Frames(1);
  b->priority = 10;
  Frames(1);
  EXPECT_EQ(brain->liveCamera(), b) << "prioritised last";

  a->priority = 10;  // the same value again is no change
  Frames(1);
  EXPECT_EQ(brain->liveCamera(), b);
}

TEST_F(CameraBrainTest, LiveChangesRaiseOneEventEachAndLosingEveryRigLeavesTheCameraPut) {
  brain->defaultBlend.time = 0.0f;
  std::vector<std::pair<std::string, std::string>> changes;
  // Names are copied as the event arrives, since a rig may be destroyed before the list is
  // compared. A null pointer stands for no rig.
  const auto nameOf = [](VirtualCamera* rig) { return rig != nullptr ? rig->name() : "none"; };
  brain->OnLiveCameraChanged.Add([&](VirtualCamera* live, VirtualCamera* previous) {
    changes.emplace_back(nameOf(live), nameOf(previous));
  });
  VirtualCamera* start = Rig("start", 10, {0, 1, 0});
  VirtualCamera* game = Rig("game", 1, {0, 2, 0});
  Frames(3);
  // Equal to start's priority, so game wins by being raised last.
  game->priority = 10;
  Frames(2);
  game->sceneObject().SetActive(false);  // back to start
  Frames(1);
  start->SetEnabled(false);  // nothing left
  Frames(1);
  start->SetEnabled(true);
  Frames(1);
  world.Destroy(start->sceneObject());  // gone by the next update: no previous to name
  Frames(2);
  EXPECT_THAT(changes,
              ElementsAre(Pair("start", "none"), Pair("game", "start"), Pair("start", "game"),
                          Pair("none", "start"), Pair("start", "none"), Pair("none", "none")));
  EXPECT_EQ(brain->liveCamera(), nullptr);
  // The height of 1 is that of start, the last live rig. With no rig left, the camera keeps that
  // pose and does not go back to the origin.
  EXPECT_EQ(cameraPosition(), glm::vec3(0, 1, 0));
}

TEST_F(CameraBrainTest, BlendPassesBetweenThePosesAndEndsExactlyOnTheNewOne) {
  VirtualCamera* from = Rig("from", 10, {0, 0, 0}, {0, 0, 0}, 60.0f);
  VirtualCamera* to = Rig("to", 1, {10, 4, 0}, {0, 90, 0}, 40.0f);
  Frames(1);
  ASSERT_EQ(cameraPosition(), glm::vec3(0, 0, 0)) << "the first live rig is taken at once";

  // The blend takes 8 further frames of 0.25 s after the frame of the change, which itself counts
  // as time 0.
  to->priority = 20;
  Frames(1);
  EXPECT_EQ(brain->liveCamera(), to);
  EXPECT_TRUE(brain->isBlending());
  EXPECT_EQ(cameraPosition(), glm::vec3(0, 0, 0)) << "no time has passed in the blend yet";

  Frames(4);  // 1 s of the default 2 s: halfway on a symmetric ease
  EXPECT_TRUE(Near(cameraPosition(), {5, 2, 0}, 1e-4f));
  EXPECT_NEAR(DegreesBetween(camera->transform().rotation(), Euler({0, 45, 0})), 0.0f, 1e-2f);
  EXPECT_NEAR(camera->fieldOfView, 50.0f, 1e-4f);
  EXPECT_FLOAT_EQ(brain->blendProgress(), 0.5f);

  Frames(1);
  // 1.25 s of 2 s is a share of 0.625, which a linear blend would turn into x = 6.25. The ease has
  // to be ahead of that in its second half.
  EXPECT_GT(cameraPosition().x, 6.25f) << "eased in-out: faster than linear in the middle";
  EXPECT_LT(cameraPosition().x, 10.0f);

  Frames(3);
  EXPECT_FALSE(brain->isBlending());
  // Compared without a tolerance: a finished blend must give the rig's own pose and not an
  // interpolated value that is almost the same.
  EXPECT_EQ(cameraPosition(), to->transform().position());
  EXPECT_EQ(camera->transform().rotation(), to->transform().rotation());
  EXPECT_EQ(camera->fieldOfView, 40.0f);
  EXPECT_FALSE(from->isLive());
}

// All three settings must end in a plain switch. The cut style ignores its 2 seconds, and the
// negative time also logs one error.
TEST_F(CameraBrainTest, CutStyleOrZeroBlendTimeSwitchesInTheSameFrame) {
  const std::vector<std::pair<const char*, CameraBlend>> cases = {
      {"zero time", {CameraBlend::Style::EaseInOut, 0.0f}},
      {"cut style", {CameraBlend::Style::Cut, 2.0f}},
      {"negative time", {CameraBlend::Style::Linear, -1.0f}},
  };
  for (const auto& [label, blend] : cases) {
    SCOPED_TRACE(label);
    brain->defaultBlend = blend;
    LogCapture log;
    VirtualCamera* a = Rig("a", 10, {1, 0, 0});
    Frames(1);
    VirtualCamera* b = Rig("b", 20, {0, 0, 9});
    Frames(1);
    EXPECT_FALSE(brain->isBlending());
    EXPECT_EQ(cameraPosition(), glm::vec3(0, 0, 9));
    EXPECT_EQ(log.Count(LogLevel::Error), blend.time < 0.0f ? 1u : 0u);
    // Removes both rigs at once and not at the next step, so that the following case starts with
    // no rig and its first one is taken directly.
    world.DestroyNow(a->sceneObject());
    world.DestroyNow(b->sceneObject());
  }
}

TEST_F(CameraBrainTest, InterruptedBlendContinuesFromTheViewOnScreen) {
  brain->defaultBlend = {CameraBlend::Style::Linear, 2.0f};
  Rig("a", 10, {0, 0, 0});
  VirtualCamera* b = Rig("b", 1, {8, 0, 0});
  VirtualCamera* c = Rig("c", 1, {0, 0, 8});
  Frames(1);
  b->priority = 20;
  // The first frame starts the blend at time 0 and the other four add 1 s of the 2 s, so x is half
  // of 8.
  Frames(5);  // 1 s in: halfway
  ASSERT_TRUE(Near(cameraPosition(), {4, 0, 0}, 1e-4f));

  c->priority = 30;
  Frames(1);
  EXPECT_TRUE(Near(cameraPosition(), {4, 0, 0}, 1e-4f)) << "no jump back to either rig";
  Frames(4);
  // Halfway from the view at the interruption, (4, 0, 0), to c at (0, 0, 8). Starting again from a
  // would give x = 0, and from b x = 4.
  EXPECT_TRUE(Near(cameraPosition(), {2, 0, 4}, 1e-4f));
  Frames(4);
  EXPECT_EQ(cameraPosition(), glm::vec3(0, 0, 8));
}

TEST_F(CameraBrainTest, CutToLiveTakesTheWinnerAtOnceAndLaterChangesBlendAgain) {
  brain->defaultBlend = {CameraBlend::Style::Linear, 2.0f};
  Rig("a", 10, {0, 0, 0});
  VirtualCamera* b = Rig("b", 1, {8, 0, 0});
  VirtualCamera* c = Rig("c", 1, {0, 0, 8});
  Frames(1);

  // A change asked to cut shows the new rig in the frame of the change.
  b->priority = 20;
  // Called before the step that notices the new priority. The request waits for that update and is
  // used up by it.
  brain->CutToLive();
  Frames(1);
  EXPECT_FALSE(brain->isBlending());
  EXPECT_EQ(cameraPosition(), glm::vec3(8, 0, 0));

  // A running blend asked to cut ends on its rig.
  c->priority = 30;
  Frames(2);
  ASSERT_TRUE(brain->isBlending());
  brain->CutToLive();
  Frames(1);
  EXPECT_FALSE(brain->isBlending());
  EXPECT_EQ(cameraPosition(), glm::vec3(0, 0, 8));

  // The cut is spent: the next change blends as set.
  b->priority = 40;
  Frames(5);
  // After 1 s of 2 s the view is midway between c at (0, 0, 8) and b at (8, 0, 0).
  EXPECT_TRUE(Near(cameraPosition(), {4, 0, 4}, 1e-4f));
}

// The rig being left must still be updated. Had its pose been frozen at z = -5 when the blend
// began, the halfway point would be -2.5 and not 17.5.
TEST_F(CameraBrainTest, OutgoingRigKeepsFollowingItsTargetDuringTheBlend) {
  brain->defaultBlend = {CameraBlend::Style::Linear, 2.0f};
  SceneObject& runner = world.CreateObject("runner");
  VirtualCamera* chase = Rig("chase", 10);
  chase->follow = &runner;
  chase->followOffset = {0, 0, -5};
  VirtualCamera* still = Rig("still", 1, {0, 0, 0});
  Frames(1);
  still->priority = 20;
  Frames(1);
  runner.transform().SetPosition({0, 0, 40});
  Frames(4);  // halfway between the chase rig (now at z 35) and the still one
  EXPECT_TRUE(Near(cameraPosition(), {0, 0, 17.5f}, 1e-4f));
}

TEST_F(CameraBrainTest, BrainWithoutCameraReportsOnceAndDoesNothing) {
  SceneObject& lonely = world.CreateObject("lonely");
  lonely.AddComponent<CameraBrain>();
  Rig("rig", 10, {1, 2, 3});
  LogCapture log;
  // Three frames with a single log line show that the report is not repeated in every update.
  Frames(3);
  EXPECT_EQ(log.Count(), 1u);
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "CameraBrain 'lonely' has no Camera on its object to drive; add one"));
  EXPECT_EQ(cameraPosition(), glm::vec3(1, 2, 3)) << "the proper brain is not disturbed";
}

// The camera update runs after LateUpdate: a target moved there is seen in the same frame.
class MoveInLateUpdate : public Component {
 public:
  glm::vec3 to{0.0f};

 protected:
  void LateUpdate() override { transform().SetPosition(to); }
};

TEST_F(CameraBrainTest, SeesTargetsMovedInLateUpdateOfTheSameFrame) {
  SceneObject& target = world.CreateObject("target");
  auto* mover = target.AddComponent<MoveInLateUpdate>();
  VirtualCamera* rig = Rig("rig", 10);
  rig->follow = &target;
  rig->followOffset = {0, 1, -4};
  mover->to = {2, 0, 7};
  Frames(1);
  // The target's (2, 0, 7) plus the offset (0, 1, -4). A camera update that ran before LateUpdate
  // would still see the target at the origin and give (0, 1, -4).
  EXPECT_EQ(cameraPosition(), glm::vec3(2, 1, 3));
}

// Adds one rig and an object for it to follow. The base fixture is built first, so the world and
// the brain exist when target and rig are made. With no blend time, the camera shows the rig's
// pose in the same frame.
class VirtualCameraRig : public CameraBrainTest {
 protected:
  VirtualCameraRig() : target(world.CreateObject("hand")) {
    brain->defaultBlend.time = 0.0f;
    rig = Rig("rig", 10);
  }
  SceneObject& target;
  VirtualCamera* rig = nullptr;
};

TEST_F(VirtualCameraRig, FollowOffsetIsReadInTheBindingModesFrame) {
  using Mode = VirtualCamera::BindingMode;
  target.transform().SetPosition({1, 2, 3});
  target.transform().SetEulerAngles({30, 90, 0});  // pitched down, heading +x
  rig->follow = &target;
  rig->followOffset = {0, 2, -5};
  // In world space the offset is simply added: (1, 2, 3) + (0, 2, -5) = (1, 4, -2). With world up,
  // five units back become -5 along x, giving (1 - 5, 2 + 2, 3). The last mode applies the full
  // rotation, pitch included.
  const struct {
    Mode mode;
    glm::vec3 expected;
  } cases[] = {
      {Mode::WorldSpace, {1, 4, -2}},
      // Yaw 90 turns +z to +x: behind the target is -x, the pitch is ignored.
      {Mode::LockToTargetWithWorldUp, {-4, 4, 3}},
      {Mode::LockToTarget, glm::vec3(1, 2, 3) + Euler({30, 90, 0}) * glm::vec3(0, 2, -5)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    rig->bindingMode = c.mode;
    Frames(1);
    EXPECT_TRUE(Near(cameraPosition(), c.expected, 1e-4f));
    EXPECT_TRUE(Near(rig->transform().position(), c.expected, 1e-4f)) << "written onto the rig";
  }
}

TEST_F(VirtualCameraRig, LookAtAimPutsTargetPlusOffsetAtTheScreenCentre) {
  target.transform().SetPosition({3, 0, 20});
  rig->follow = &target;
  rig->lookAt = &target;
  rig->followOffset = {0, 6, -10};
  rig->trackedObjectOffset = {0, 1, 5};
  Frames(1);
  // The target at (3, 0, 20) plus its tracked offset (0, 1, 5). The rig stands at (3, 6, 10), so
  // it looks forward and down at this point.
  const glm::vec3 aim = glm::vec3(3, 1, 25);
  const glm::vec3 screen = camera->WorldToScreenPoint(aim);
  EXPECT_NEAR(screen.x, camera->pixelWidth() * 0.5f, 1e-2f);
  EXPECT_NEAR(screen.y, camera->pixelHeight() * 0.5f, 1e-2f);
  EXPECT_GT(screen.z, 0.0f);
  EXPECT_NEAR(glm::dot(camera->transform().right(), glm::vec3(0, 1, 0)), 0.0f, 1e-5f)
      << "no roll: right stays level";

  // The same sideways offset on both stages slides the view without turning it.
  const glm::quat before = camera->transform().rotation();
  // Both the rig and the point it looks at move two units to the left, so the line between them
  // keeps its direction.
  rig->followOffset.x = -2;
  rig->trackedObjectOffset.x = -2;
  Frames(1);
  EXPECT_NEAR(DegreesBetween(camera->transform().rotation(), before), 0.0f, 1e-2f);
  EXPECT_TRUE(Near(cameraPosition(), {1, 6, 10}, 1e-4f));
}

TEST_F(VirtualCameraRig, DampingClosesNinetyNinePercentOfAGapInItsTimeAtAnyFrameRate) {
  rig->follow = &target;
  rig->followOffset = {0, 0, 0};
  rig->positionDamping = {1, 0, 0};  // x lags, y follows rigidly
  Frames(1);
  ASSERT_EQ(cameraPosition(), glm::vec3(0, 0, 0)) << "the first update does not damp";

  target.transform().SetPosition({10, 10, 0});
  // Damping of 1 s leaves 1% of a gap after one second. An exponential approach would leave about
  // 63% after this tenth, so x is near 3.7; the wide bounds only ask that it has started and not
  // arrived.
  world.Step(0.1f);
  EXPECT_EQ(cameraPosition().y, 10.0f);
  EXPECT_GT(cameraPosition().x, 0.5f);
  EXPECT_LT(cameraPosition().x, 9.0f);
  for (int i = 0; i < 9; ++i)
    world.Step(0.1f);
  // Ten steps of 0.1 s make the full second: 1% of the gap of 10 remains, hence 9.9.
  EXPECT_NEAR(cameraPosition().x, 9.9f, 1e-3f);

  // The same second in 40 frames ends in the same place.
  target.transform().SetPosition({0, 0, 0});
  // Without the reset, the rig would lag on its way back to the origin and the second run would
  // not start with the same gap of 10.
  rig->ResetDamping();
  Frames(1);
  target.transform().SetPosition({10, 10, 0});
  for (int i = 0; i < 40; ++i)
    world.Step(0.025f);
  EXPECT_NEAR(cameraPosition().x, 9.9f, 1e-3f);
}

TEST_F(VirtualCameraRig, LostTargetsLeaveTheRigWhereItStood) {
  target.transform().SetPosition({0, 0, 10});
  rig->follow = &target;
  rig->lookAt = &target;
  Frames(1);
  const glm::vec3 position = cameraPosition();
  const glm::quat rotation = camera->transform().rotation();
  world.Destroy(target);
  // Destroy takes effect with a step, so two frames make sure that at least one update runs with
  // the targets gone.
  Frames(2);
  EXPECT_EQ(cameraPosition(), position);
  EXPECT_EQ(camera->transform().rotation(), rotation);
}

TEST_F(VirtualCameraRig, BadLensAndDampingAreReportedOnceAndTreatedAsDefaults) {
  rig->follow = &target;
  rig->followOffset = {0, 0, 0};
  rig->positionDamping = {-1, 0, 0};
  rig->fieldOfView = 0;
  LogCapture log;
  Frames(1);
  // The first update does not damp in any case, so the target has to move afterwards to show that
  // the bad x damping is treated as none. After three frames in all, each fault has still been
  // logged only once.
  target.transform().SetPosition({5, 0, 0});
  Frames(2);
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "VirtualCamera 'rig': damping must be 0 or more seconds; following "
                      "rigidly where it is not"));
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "VirtualCamera 'rig': field of view 0 is outside 0..180 degrees, using 60"));
  EXPECT_EQ(cameraPosition(), glm::vec3(5, 0, 0));
  EXPECT_EQ(camera->fieldOfView, 60.0f);
}

}  // namespace
}  // namespace engine
