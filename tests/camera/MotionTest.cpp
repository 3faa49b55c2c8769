/*
 * Steps small worlds by known time deltas and compares the resulting transforms with values worked
 * out by hand, for followers, rotators, moving obstacles, billboards and ragdolls. MotionTest
 * supplies the world, and RagdollTest adds a small character with three bodies. Begin is used
 * where the first frame must not count as motion; other tests count motion from the first step.
 * Worlds without a CoreManager move at once, and one test adds it to show the motions waiting for
 * the game.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "camera/Billboard.h"
#include "camera/DynamicObstacle.h"
#include "camera/RagdollKiller.h"
#include "camera/RotateAround.h"
#include "camera/TargetFollower.h"
#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/camera/Camera.h"
#include "engine/core/Log.h"
#include "engine/fx/Animator.h"
#include "engine/input/TouchInput.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/Rotation.h"
#include "engine/scene/World.h"

using Core::Enums::UpdateMethod;
using Helpers::Billboard;
using Helpers::DynamicObstacle;
using Helpers::RagdollKiller;
using Helpers::RotateAround;
using Helpers::TargetFollower;

namespace {

constexpr float kStep = 0.02f;  // the physics step: frames of it run one fixed step each

::testing::AssertionResult Near(const glm::vec3& actual, const glm::vec3& expected,
                                float tolerance = 1e-4f) {
  // Each component is compared separately. A NaN fails the comparison, so it is reported as a
  // difference and does not slip through.
  if (glm::all(glm::lessThanEqual(glm::abs(actual - expected), glm::vec3(tolerance))))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "(" << actual.x << ", " << actual.y << ", " << actual.z << ") is not within "
         << tolerance << " of (" << expected.x << ", " << expected.y << ", " << expected.z << ")";
}

float DegreesBetween(const glm::quat& a, const glm::quat& b) {
  // Takes the angle of the turn that leads from a to b. Normalising keeps rounding from pushing w
  // beyond 1. The sign counts: a quaternion and its negation are the same turn, yet they read as
  // about 360 degrees apart, not 0.
  return glm::degrees(glm::angle(glm::normalize(glm::inverse(a) * b)));
}

class MotionTest : public ::testing::Test {
 public:
  // Places the object before a component is added, so that a component recording its starting pose
  // sees this one.
  engine::SceneObject& Object(const std::string& name, glm::vec3 at = glm::vec3(0.0f)) {
    engine::SceneObject& object = world.CreateObject(name);
    object.transform().SetPosition(at);
    return object;
  }
  /// Runs the first frame at time scale 0: components start without moving, so that every later
  /// step (fixed steps included) reaches them.
  static void Begin(engine::World& w) {
    // Static and given its world, so that tests with a local world can use it too. The scale
    // returns to 1 afterwards, and no simulated time has built up toward a fixed step.
    w.time().SetTimeScale(0.0f);
    w.Step(kStep);
    w.time().SetTimeScale(1.0f);
  }
  void Steps(int count, float delta = kStep) {
    for (int i = 0; i < count; ++i)
      world.Step(delta);
  }

  engine::World world;
};

// --- TargetFollower ----------------------------------------------------------------------------

TEST_F(MotionTest, FollowerCopiesOnlyTheFlaggedAxesAndKeepsItsOffsetWhenAsked) {
  engine::SceneObject& target = Object("Target", {1.0f, 0.0f, 0.0f});
  engine::SceneObject& xOnly = Object("X only", {0.0f, 2.0f, 7.0f});
  xOnly.AddComponentWith<TargetFollower>([&](TargetFollower& f) {
    f.target = &target;
    f.followPosition = true;
    f.followPosY = false;
    f.followPosZ = false;
  });
  engine::SceneObject& above = Object("Above", {1.0f, 3.0f, 0.0f});
  above.AddComponentWith<TargetFollower>([&](TargetFollower& f) {
    f.target = &target;
    f.followPosition = true;
    f.preserveOffset = true;
  });
  for (glm::vec3 to : {glm::vec3(4, 1, -2), glm::vec3(-3, 5, 9)}) {
    // The target moves before any frame has run, so the kept offset of (1, 3, 0) - (1, 0, 0) = (0,
    // 3, 0) must have been measured when the component was added.
    target.transform().SetPosition(to);
    Steps(1);
    // The y and z axes are not flagged and keep the follower's own 2 and 7.
    EXPECT_TRUE(Near(xOnly.transform().position(), {to.x, 2.0f, 7.0f}));
    EXPECT_TRUE(Near(above.transform().position(), to + glm::vec3(0.0f, 3.0f, 0.0f)));
  }
}

TEST_F(MotionTest, FollowerSmoothingClosesItsShareOfTheGapPerStep) {
  struct Case {
    const char* what;
    UpdateMethod method;
    float speed;
    float delta;
    float expectedX;  // after one step, target at x = 10
  };
  // The share closed in one step is speed times delta: 5 * 0.02 = 0.1 of the gap of 10 gives x =
  // 1, and 60 / 60 = 1 closes it entirely.
  const Case cases[] = {
      {"5 per second over a physics step", UpdateMethod::FixedUpdate, 5.0f, kStep, 1.0f},
      {"5 per second over a frame", UpdateMethod::Update, 5.0f, kStep, 1.0f},
      {"fast enough to arrive at once", UpdateMethod::LateUpdate, 60.0f, 1.0f / 60.0f, 10.0f},
      {"no speed stays put", UpdateMethod::Update, 0.0f, kStep, 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each row has its own world, so no clock or leftover fixed-step time carries over between
    // rows.
    engine::World local;
    engine::SceneObject& target = local.CreateObject("Target");
    target.transform().SetPosition({10.0f, 0.0f, 0.0f});
    engine::SceneObject& follower = local.CreateObject("Follower");
    follower.AddComponentWith<TargetFollower>([&](TargetFollower& f) {
      f.target = &target;
      f.followPosition = true;
      f.followPositionWithLerp = true;
      f.followPositionLerpSpeed = c.speed;
      f.updateMethod = c.method;
    });
    // Without this the first frame would already close a share of the gap, and the measured step
    // would be the second.
    Begin(local);
    local.Step(c.delta);
    EXPECT_NEAR(follower.transform().position().x, c.expectedX, 1e-4f);
    if (c.speed == 5.0f) {
      local.Step(c.delta);  // 10 % of the 9 still to go
      EXPECT_NEAR(follower.transform().position().x, 1.9f, 1e-4f);
    }
  }
}

TEST_F(MotionTest, FollowerRunsOnlyInTheStepItsMethodNames) {
  engine::SceneObject& target = Object("Target", {10.0f, 0.0f, 0.0f});
  engine::SceneObject& follower = Object("Follower");
  follower.AddComponentWith<TargetFollower>([&](TargetFollower& f) {
    f.target = &target;
    f.followPosition = true;
    f.updateMethod = UpdateMethod::FixedUpdate;
  });
  Begin(world);
  Steps(1, kStep / 2);  // half a physics step: no fixed step has run
  EXPECT_EQ(follower.transform().position().x, 0.0f);
  // The two halves of 0.01 s add up to one fixed step of 0.02 s. This relies on Begin having added
  // no time of its own.
  Steps(1, kStep / 2);
  EXPECT_NEAR(follower.transform().position().x, 10.0f, 1e-5f);
}

TEST_F(MotionTest, FollowerRotationCopiesOrBlendsTheShorterWay) {
  engine::SceneObject& target = Object("Target");
  const glm::quat turned = engine::Euler({0.0f, 90.0f, 0.0f});
  target.transform().SetRotation(turned);
  engine::SceneObject& copy = Object("Copy");
  copy.AddComponentWith<TargetFollower>([&](TargetFollower& f) {
    f.target = &target;
    f.followRotation = true;
  });
  engine::SceneObject& blend = Object("Blend");
  blend.AddComponentWith<TargetFollower>([&](TargetFollower& f) {
    f.target = &target;
    f.followRotation = true;
    f.followRotationWithLerp = true;
    f.followRotationLerpSpeed = 25.0f;  // half the way per 0.02 s
  });
  // Stored as the negated quaternion: the same turn, the long way round if blended naively.
  blend.transform().SetRotation(-glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  Steps(1);
  EXPECT_LT(DegreesBetween(copy.transform().rotation(), turned), 0.01f);
  EXPECT_NEAR(DegreesBetween(blend.transform().rotation(), glm::quat(1, 0, 0, 0)), 45.0f, 0.01f);
  // Being 45 degrees from both ends proves the short way. Half of the long way round would be 135
  // degrees from each.
  EXPECT_NEAR(DegreesBetween(blend.transform().rotation(), turned), 45.0f, 0.01f);
  EXPECT_EQ(copy.transform().position(), glm::vec3(0.0f));
}

TEST_F(MotionTest, FollowerWithoutATargetStaysWhereItIs) {
  engine::SceneObject& target = Object("Target", {5.0f, 5.0f, 5.0f});
  engine::SceneObject& follower = Object("Follower", {1.0f, 2.0f, 3.0f});
  follower.AddComponentWith<TargetFollower>([&](TargetFollower& f) {
    f.target = &target;
    f.followPosition = true;
    f.followRotation = true;
  });
  // The target goes after the follower was set up with it but before the first frame, so the
  // follower must notice the loss itself and leave its pose alone.
  world.DestroyNow(target);
  Steps(2);
  EXPECT_EQ(follower.transform().position(), glm::vec3(1.0f, 2.0f, 3.0f));
}

// --- RotateAround -------------------------------------------------------------------------------

TEST_F(MotionTest, SwingTurnsTheYawBetweenItsLimitsAndBack) {
  engine::SceneObject& object = Object("Swing");
  object.transform().SetEulerAngles({20.0f, 0.0f, 0.0f});  // replaced by the pure yaw
  RotateAround* swing = object.AddComponentWith<RotateAround>([](RotateAround& r) {
    r.useLimits = true;
    r.speed = 100.0f;
  });
  Begin(world);
  // The swing begins at its lower limit, and the frame at time scale 0 has not moved it.
  EXPECT_EQ(swing->angle(), 30.0f);
  // Steps of 0.4 s (40 degrees): each limit is clamped onto and turns the swing round.
  const float expected[] = {70, 110, 150, 180, 140, 100, 60, 30, 70};
  for (float degrees : expected) {
    // Called directly with a delta, so the large steps need no world frames.
    swing->UpdateRotation(0.4f);
    EXPECT_NEAR(swing->angle(), degrees, 1e-3f);
    EXPECT_LT(DegreesBetween(object.transform().rotation(), engine::Euler({0.0f, degrees, 0.0f})),
              0.01f);
  }
  // Driven by the world's frames: 1.5 s from 30 reach the upper limit.
  RotateAround* framed =
      Object("Framed").AddComponentWith<RotateAround>([](RotateAround& r) { r.useLimits = true; });
  Begin(world);
  // 75 steps of 0.02 s are 1.5 s, which covers the 150 degrees from 30 to 180 at 100 degrees a
  // second.
  Steps(75);
  EXPECT_NEAR(framed->angle(), 180.0f, 1e-3f);
}

TEST_F(MotionTest, SwingLimitsAreClampedAndOrderedAtTheFirstFrame) {
  struct Case {
    glm::vec2 given;
    glm::vec2 used;
  };
  // Both limits are first brought into 0 to 360, then the upper one is raised to at least the
  // lower. So (400, 10) becomes (360, 360), and (50, 40) becomes (50, 50), not a swapped pair.
  for (const Case& c :
       {Case{{400.0f, 10.0f}, {360.0f, 360.0f}}, Case{{-20.0f, 90.0f}, {0.0f, 90.0f}},
        Case{{50.0f, 40.0f}, {50.0f, 50.0f}}}) {
    RotateAround* r = Object("Swing").AddComponentWith<RotateAround>([&](RotateAround& s) {
      s.useLimits = true;
      s.limits = c.given;
    });
    Steps(1);
    EXPECT_EQ(r->limits, c.used);
  }
}

TEST_F(MotionTest, OrbitTurnsPositionAndOrientationTogetherAboutThePivot) {
  engine::SceneObject& pivot = Object("Pivot", {0.0f, 0.0f, 2.0f});
  engine::SceneObject& moon = Object("Moon", {1.0f, 0.0f, 2.0f});
  moon.AddComponentWith<RotateAround>([&](RotateAround& r) {
    r.pivot = &pivot;
    r.axis = {0.0f, 1.0f, 0.0f};
    r.space = engine::Space::World;
    r.speed = 90.0f;
    // Each step of kStep runs one fixed step, so the counts below translate directly into seconds.
    r._updateMethod = UpdateMethod::FixedUpdate;
  });
  Begin(world);
  Steps(50);  // 1 s: a quarter turn
  const glm::vec3 offset = moon.transform().position() - pivot.transform().position();
  // The distance from the pivot must survive the turn. With x and y both near 0, the moon then
  // lies one unit away along z.
  EXPECT_NEAR(glm::length(offset), 1.0f, 1e-4f);
  EXPECT_NEAR(offset.x, 0.0f, 1e-4f);
  EXPECT_NEAR(offset.y, 0.0f, 1e-4f);
  // The moon keeps facing the same way relative to the pivot: it turns as it goes.
  EXPECT_TRUE(Near(moon.transform().InverseTransformDirection(offset), {1.0f, 0.0f, 0.0f}));
  // Together with the first 50 this makes 200 steps, or 4 s at 90 degrees a second. The wider
  // tolerance allows for rounding that gathers over so many small turns.
  Steps(150);  // a whole turn
  EXPECT_TRUE(Near(moon.transform().position(), {1.0f, 0.0f, 2.0f}, 1e-3f));
}

TEST_F(MotionTest, SelfSpaceAxisFollowsTheObjectsOwnTurnAndSpeedZeroTouchesNothing) {
  engine::SceneObject& tilted = Object("Tilted");
  tilted.transform().SetEulerAngles({0.0f, 0.0f, 90.0f});  // own +y now lies along world -x
  tilted.AddComponentWith<RotateAround>([](RotateAround& r) {
    r.axis = {0.0f, 1.0f, 0.0f};
    r.speed = 90.0f;
  });
  engine::SceneObject& still = Object("Still", {1.0f, 2.0f, 3.0f});
  still.transform().SetEulerAngles({10.0f, 20.0f, 30.0f});
  const glm::quat stillRotation = still.transform().rotation();
  // With speed 0 the pose is compared exactly below, so even writing back a slightly rounded
  // rotation would be noticed.
  still.AddComponentWith<RotateAround>([](RotateAround& r) { r.speed = 0.0f; });

  const glm::vec3 ownUp = tilted.transform().up();
  // All 50 steps have to turn the object, the first included, to make the full 90 degrees.
  Steps(50);
  // Turning about its own up axis leaves that axis where it was.
  EXPECT_TRUE(Near(tilted.transform().up(), ownUp));
  // The forward axis began along world +z, since the tilt was about that axis. After a quarter
  // turn it is at right angles to it, so the product is 0.
  EXPECT_NEAR(glm::dot(tilted.transform().forward(), glm::vec3(0, 0, 1)), 0.0f, 1e-3f);
  EXPECT_EQ(still.transform().position(), glm::vec3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(still.transform().rotation(), stillRotation);
}

TEST_F(MotionTest, ACoinScaledToNothingStopsTurningAndTurnsOnOnceShown) {
  // A pickup waiting in its balloon: shrunk on its own object, or under a shrunk parent.
  for (const bool shrinkParent : {false, true}) {
    engine::SceneObject& holder = Object("Balloon");
    engine::SceneObject& coin = world.CreateObject("Coin", &holder.transform());
    coin.AddComponentWith<RotateAround>([](RotateAround& r) {
      r.axis = {0.0f, 1.0f, 0.0f};
      r.space = engine::Space::World;
      r.speed = 90.0f;
    });
    engine::Transform& shrunk = shrinkParent ? holder.transform() : coin.transform();
    shrunk.SetLocalScale(glm::vec3(0.0f));
    // Read after the scale is set, so any later change of the version must come from the component
    // turning the coin.
    const std::uint32_t version = coin.transform().worldVersion();
    const glm::quat hidden = coin.transform().rotation();
    Steps(25);
    EXPECT_EQ(coin.transform().worldVersion(), version) << shrinkParent;
    EXPECT_EQ(coin.transform().rotation(), hidden) << shrinkParent;
    // Out of the frame hooks meanwhile: hidden coins cost nothing a frame.
    EXPECT_TRUE(coin.GetComponent<RotateAround>()->pausedUntilTransformChanges()) << shrinkParent;

    // In the second round only the parent's scale changes, so the coin has to wake through its
    // parent, without any write to its own transform.
    shrunk.SetLocalScale(glm::vec3(1.0f));
    Steps(50);  // 1 s at 90 degrees a second
    EXPECT_NEAR(DegreesBetween(hidden, coin.transform().rotation()), 90.0f, 0.1f) << shrinkParent;
  }
}

// --- DynamicObstacle ----------------------------------------------------------------------------

TEST_F(MotionTest, MovementSwingsTenUnitsAroundTheStartWithItsPeriod) {
  engine::SceneObject& object = Object("Saw", {2.0f, 1.0f, 0.0f});
  DynamicObstacle* saw = object.AddComponent<DynamicObstacle>();
  // One swing takes 2π / 3 s, so the 500 frames of 0.01 s below cover more than two full swings
  // and reach both ends.
  const float period = 2.0f * glm::pi<float>() / 3.0f;  // about 2.09 s
  // The starting values lie far outside the range, so the first sample replaces both.
  float low = 1e9f, high = -1e9f;
  std::vector<std::pair<double, float>> samples;
  for (int i = 0; i < 500; ++i) {
    world.Step(0.01f);
    const glm::vec3 p = object.transform().position();
    EXPECT_EQ(p.y, 1.0f);
    EXPECT_GE(saw->movementRatio, 0.0f);
    EXPECT_LE(saw->movementRatio, 1.0f);
    low = std::min(low, p.x);
    high = std::max(high, p.x);
    samples.emplace_back(world.time().timeAsDouble(), p.x);
  }
  // The swing reaches 5 to each side of the starting x of 2, which is 7 and -3.
  EXPECT_NEAR(high, 7.0f, 1e-2f);
  EXPECT_NEAR(low, -3.0f, 1e-2f);
  // The position at T is the position at T + period.
  const float t = 0.5f;
  // Picks the sample nearest in time, since t + period does not fall exactly on a frame.
  const auto at = [&](double when) {
    return std::min_element(samples.begin(), samples.end(),
                            [&](const auto& a, const auto& b) {
                              return std::abs(a.first - when) < std::abs(b.first - when);
                            })
        ->second;
  };
  EXPECT_NEAR(at(t), at(t + period), 0.05f);
  // Rising phase first: toward start − 5 while the ratio grows.
  EXPECT_LT(samples[10].second, 2.0f);
}

TEST_F(MotionTest, SwingsRunOnTheirOwnClockWheneverTheyArePlaced) {
  // Placed again late in a long session (a retry), a hazard moves as it did when first placed.
  const auto path = [this](int framesBefore) {
    Steps(framesBefore, 1.0f / 60.0f);
    engine::SceneObject& saw = Object("Saw", {1.0f, 0.0f, 4.0f});
    saw.AddComponentWith<DynamicObstacle>([](DynamicObstacle& o) { o.movementSpeed = 1.6f; });
    engine::SceneObject& pendulum = Object("Pendulum");
    pendulum.AddComponentWith<DynamicObstacle>([](DynamicObstacle& o) {
      o.movementType = DynamicObstacle::Types::Rotation;
      o.pingPong = true;
    });
    std::vector<glm::vec3> points;
    for (int i = 0; i < 120; ++i) {
      world.Step(1.0f / 60.0f);
      points.push_back(saw.transform().position());
      points.push_back(pendulum.transform().position());
    }
    world.DestroyNow(saw);
    world.DestroyNow(pendulum);
    return points;
  };
  const std::vector<glm::vec3> first = path(0);
  // 3007 frames put the world's clock a little past 50 s. The points are compared exactly, so even
  // rounding caused by a larger clock value would show.
  EXPECT_EQ(path(60 * 50 + 7), first);
  // Its first frame finds it where it was placed, not jumped to a phase of the world's clock.
  EXPECT_TRUE(Near(first.front(), {1.0f, 0.0f, 4.0f}, 0.15f));
}

TEST_F(MotionTest, InALevelTheMotionsWaitForTheGameAndMoveOnOnceItIsOver) {
  world.CreateObject("Input").AddComponent<engine::TouchInput>();
  world.CreateObject("Hub").AddComponent<Core::Managers::ActionManager>();
  // The presence of this controller is what makes the motions wait; the other tests have none, and
  // their components move at once.
  auto* core = world.CreateObject("Core").AddComponentWith<Core::Managers::CoreManager>(
      [](Core::Managers::CoreManager& c) { c.autoStart = false; });
  engine::SceneObject& saw = Object("Saw", {1.0f, 0.0f, 4.0f});
  saw.AddComponent<DynamicObstacle>();
  engine::SceneObject& coin = Object("Coin");
  coin.AddComponentWith<RotateAround>([](RotateAround& r) { r.axis = {0.0f, 1.0f, 0.0f}; });
  // However long the start panel shows, the level stands as placed.
  Steps(300, 1.0f / 60.0f);
  // Five seconds have passed, and the exact comparison shows that not even a tiny motion was
  // applied.
  EXPECT_EQ(saw.transform().position(), glm::vec3(1.0f, 0.0f, 4.0f));
  EXPECT_EQ(coin.transform().rotation(), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  core->StartGame();
  Steps(10, 1.0f / 60.0f);
  EXPECT_NE(saw.transform().position(), glm::vec3(1.0f, 0.0f, 4.0f));
  core->LostGame();
  const glm::quat atTheEnd = coin.transform().rotation();
  Steps(10, 1.0f / 60.0f);
  // Ten frames are a sixth of a second, so passing 10 degrees takes more than 60 degrees a second:
  // the coin still turns at a real rate after the game is lost.
  EXPECT_GT(DegreesBetween(coin.transform().rotation(), atTheEnd), 10.0f) << "the end screen moves";
}

TEST_F(MotionTest, PingPongOrbitSwingsHalfTheRotateAngleEachWay) {
  engine::SceneObject& object = Object("Pendulum", {0.0f, 0.0f, 0.0f});
  DynamicObstacle* pendulum = object.AddComponentWith<DynamicObstacle>([](DynamicObstacle& o) {
    o.movementType = DynamicObstacle::Types::Rotation;
    o.pingPong = true;
    o.lookAtOrbit = true;
  });
  // The orbit is centred 5 units above where the object was placed, so the start is the lowest
  // point of the circle.
  const glm::vec3 centre{0.0f, 5.0f, 0.0f};
  float low = 1e9f, high = -1e9f;
  for (int i = 0; i < 700; ++i) {  // a little over 2π s
    world.Step(0.01f);
    low = std::min(low, pendulum->angle);
    high = std::max(high, pendulum->angle);
    const glm::vec3 p = object.transform().position();
    ASSERT_NEAR(glm::length(p - centre), 5.0f, 1e-3f);
    EXPECT_NEAR(p.z, 0.0f, 1e-5f);
    // With lookAtOrbit the object's up axis keeps pointing at the centre, so it tilts along with
    // the swing.
    EXPECT_TRUE(Near(object.transform().up(), glm::normalize(centre - p), 1e-3f));
  }
  // The swing spans 30 degrees in all, half of it to each side of the lowest point.
  EXPECT_NEAR(high, 15.0f, 1e-2f);
  EXPECT_NEAR(low, -15.0f, 1e-2f);
}

TEST_F(MotionTest, SteadyOrbitTurnsRotateSpeedDegreesPerSecondBackwardsWhenReversed) {
  DynamicObstacle* forward =
      Object("Forward").AddComponentWith<DynamicObstacle>([](DynamicObstacle& o) {
        o.movementType = DynamicObstacle::Types::Rotation;
        o.rotateSpeed = 45.0f;
        o.angle = 10.0f;
      });
  DynamicObstacle* backward =
      Object("Backward").AddComponentWith<DynamicObstacle>([](DynamicObstacle& o) {
        o.movementType = DynamicObstacle::Types::Rotation;
        o.rotateSpeed = 45.0f;
        o.reversed = true;
      });
  Steps(100);  // 2 s
  // The forward one gives 10 + 45 * 2 = 100. The reversed one counts down from 0 to -90 and is not
  // wrapped into 0 to 360.
  EXPECT_NEAR(forward->angle, 100.0f, 1e-2f);
  EXPECT_NEAR(backward->angle, -90.0f, 1e-2f);
  // 100 degrees round the centre 5 above the start, about the forward axis.
  const glm::vec3 v = engine::Euler({0.0f, 0.0f, 100.0f}) * glm::vec3(0.0f, 1.0f, 0.0f);
  // At angle 0 the term v * 5 is (0, 5, 0), which puts the object at its start. Turning v by 100
  // degrees moves it along the circle.
  EXPECT_TRUE(Near(forward->transform().position(), glm::vec3(0, 5, 0) - v * 5.0f, 1e-3f));
}

TEST_F(MotionTest, StartingAngleOutsideTheSwingIsReportedAndClamped) {
  engine::LogCapture log;
  DynamicObstacle* o = Object("Wide").AddComponentWith<DynamicObstacle>([](DynamicObstacle& d) {
    d.movementType = DynamicObstacle::Types::Rotation;
    d.pingPong = true;
    d.angle = 40.0f;  // more than 30 / 2
  });
  Steps(1);
  // Counted exactly, so a report repeated on several frames would fail.
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
  // An inverse sine of 40 / 15 would give NaN, which is why the angle is checked to be finite
  // before its value.
  EXPECT_TRUE(std::isfinite(o->angle));
  // One step has already run, but 15 is the turning point, where the swing is slowest, so the
  // angle has hardly left it.
  EXPECT_NEAR(o->angle, 15.0f, 0.01f);
}

// --- Billboard ----------------------------------------------------------------------------------

TEST_F(MotionTest, BillboardFacesTheMainCameraAndFindsANewOneWhenItGoes) {
  engine::SceneObject& first = Object("Camera A", {0.0f, 0.0f, 10.0f});
  first.AddComponent<engine::Camera>();
  engine::SceneObject& sign = Object("Sign", {0.0f, 0.0f, 0.0f});
  sign.AddComponent<Billboard>();
  Steps(1);
  EXPECT_TRUE(Near(sign.transform().forward(), {0.0f, 0.0f, 1.0f}));

  world.DestroyNow(first);
  // Neither camera in this test carries a tag. The second is created only after the first is gone,
  // so the sign has to look for a main camera again.
  Object("Camera B", {-10.0f, 0.0f, 0.0f}).AddComponent<engine::Camera>();
  Steps(1);
  EXPECT_TRUE(Near(sign.transform().forward(), {-1.0f, 0.0f, 0.0f}));
  EXPECT_TRUE(Near(sign.transform().up(), {0.0f, 1.0f, 0.0f}));
}

// --- RagdollKiller ------------------------------------------------------------------------------

class RagdollTest : public MotionTest {
 public:
  RagdollTest() {
    root = &Object("Character");
    animator = root->AddComponent<engine::Animator>();
    rootBody = Body(*root);
    engine::SceneObject& arm = world.CreateObject("Arm", &root->transform());
    arm.transform().SetLocalPosition({1.0f, 2.0f, 0.0f});
    arm.transform().SetLocalEulerAngles({0.0f, 30.0f, 0.0f});
    armBody = Body(arm);
    engine::SceneObject& hidden = world.CreateObject("Hidden", &root->transform());
    hiddenBody = Body(hidden);
    // Switched off before the killer is added, so that the killer leaves this body out.
    hidden.SetActive(false);
    // Added last, because adding it is what gathers the bodies and makes them kinematic. A body
    // created afterwards would not be among them.
    killer = root->AddComponent<RagdollKiller>();
  }
  engine::Rigidbody* Body(engine::SceneObject& object) {
    // Without gravity, the velocities in the tests come only from the forces applied.
    return object.AddComponentWith<engine::Rigidbody>(
        [](engine::Rigidbody& b) { b.useGravity = false; });
  }

  engine::SceneObject* root = nullptr;
  engine::Animator* animator = nullptr;
  engine::Rigidbody* rootBody = nullptr;
  engine::Rigidbody* armBody = nullptr;
  engine::Rigidbody* hiddenBody = nullptr;
  RagdollKiller* killer = nullptr;
};

TEST_F(RagdollTest, CreationMakesTheActiveBodiesKinematic) {
  // The root and the arm count, the hidden body does not. No frame has run, so the gathering
  // happens while the component is added.
  EXPECT_EQ(killer->boneCount(), 2);
  EXPECT_TRUE(rootBody->isKinematic);
  EXPECT_TRUE(armBody->isKinematic);
  EXPECT_FALSE(hiddenBody->isKinematic);
}

TEST_F(RagdollTest, DieGoesLimpWithTheForceAndTwiceAddsItTwice) {
  Steps(1);
  killer->Die();
  EXPECT_FALSE(animator->enabled());
  EXPECT_FALSE(rootBody->isKinematic);
  EXPECT_FALSE(armBody->isKinematic);
  Steps(1);  // 50 N on 1 kg over 0.02 s
  EXPECT_NEAR(armBody->velocity().y, 1.0f, 1e-4f);
  // Calling Die on a character that is already limp is not ignored: two forces of 50 N over 0.02 s
  // add 2 to the velocity of 1, giving 3.
  killer->Die();
  killer->Die();
  Steps(1);
  EXPECT_NEAR(armBody->velocity().y, 3.0f, 1e-4f);
  EXPECT_NEAR(rootBody->velocity().y, 3.0f, 1e-4f);
}

TEST_F(RagdollTest, ReviveRestoresTheRecordedPoseStillAndAnimated) {
  engine::Transform& arm = armBody->transform();
  const glm::quat armRotation = arm.localRotation();
  Steps(1);
  killer->Die();
  // On 1 kg this gives 30 units a second, so ten steps carry the arm about 6 units away, well past
  // the 0.5 demanded below.
  armBody->AddForce({30.0f, 0.0f, 0.0f}, engine::ForceMode::Impulse);
  armBody->SetAngularVelocity({0.0f, 5.0f, 0.0f});
  Steps(10);
  // The pose must really be disturbed first; otherwise the checks after Revive would pass without
  // anything having been restored.
  ASSERT_GT(glm::length(arm.localPosition() - glm::vec3(1.0f, 2.0f, 0.0f)), 0.5f);

  killer->Revive();
  EXPECT_TRUE(animator->enabled());
  EXPECT_TRUE(armBody->isKinematic);
  EXPECT_TRUE(rootBody->isKinematic);
  EXPECT_TRUE(Near(arm.localPosition(), {1.0f, 2.0f, 0.0f}));
  EXPECT_LT(DegreesBetween(arm.localRotation(), armRotation), 0.01f);
  EXPECT_TRUE(Near(root->transform().localPosition(), {0.0f, 0.0f, 0.0f}));
  // The spin given before has to be cleared, or it could carry on once the body is released again.
  EXPECT_EQ(armBody->angularVelocity(), glm::vec3(0.0f));
  Steps(5);  // kinematic now: the bodies stay where animation puts them
  EXPECT_TRUE(Near(arm.localPosition(), {1.0f, 2.0f, 0.0f}));
}

}  // namespace
