/*
 * Steps small scenes by a fixed time and compares the velocities, positions, bounds and logged
 * errors of bodies and colliders with values worked out by hand. GoogleTest builds a new fixture,
 * and so a new world, for each test, so no scene leaks into the next. Tests place objects with the
 * fixture's helpers, write body settings or forces, then step, since forces and requested moves
 * show up only once the world advances. The collider bounds test takes no step at all and reads
 * the bounds straight after placing the object.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/Rotation.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

constexpr float kStep = 0.02f;
// Not passed to the world: the expected values hold only while the world's own gravity has this
// size and points along -y.
constexpr float kGravity = 9.81f;

class PhysicsBodyTest : public ::testing::Test {
 protected:
  void Steps(int n) {
    for (int i = 0; i < n; ++i)
      world.Step(kStep);
  }
  // The world owns the object, so the reference dies with it. The sphere keeps its default radius
  // of 0.5.
  Rigidbody& Ball(glm::vec3 at, bool gravity = true) {
    SceneObject& o = world.CreateObject("ball");
    o.transform().SetPosition(at);
    o.AddComponent<SphereCollider>();
    return *o.AddComponentWith<Rigidbody>([&](Rigidbody& b) { b.useGravity = gravity; });
  }
  // The box is 1 high and centred at -0.5, which puts its top face at y = 0.
  void Ground() {
    SceneObject& o = world.CreateObject("ground");
    o.transform().SetPosition({0, -0.5f, 0});
    o.AddComponentWith<BoxCollider>([](BoxCollider& c) { c.size = {20, 1, 20}; });
  }

  World world;
};

TEST_F(PhysicsBodyTest, DynamicBodyFallsUnderGravity) {
  Rigidbody& ball = Ball({0, 100, 0});
  Steps(50);  // 1 s
  // Velocity first, then position, each step: y drops g·dt²·n(n+1)/2.
  const float expectedDrop = kGravity * kStep * kStep * 50 * 51 / 2;
  // The drop is 9.81 * 0.0004 * 1275 = 5.003. The continuous formula g·t²/2 gives 4.905, so the
  // 0.01 tolerance also pins the order of integration.
  EXPECT_NEAR(ball.transform().position().y, 100.0f - expectedDrop, 0.01f);
  EXPECT_NEAR(ball.velocity().y, -kGravity, 0.01f);
  EXPECT_FLOAT_EQ(ball.transform().position().x, 0.0f);
}

TEST_F(PhysicsBodyTest, ForceModesChangeTheVelocityOverOneStep) {
  struct Case {
    ForceMode mode;
    float expected;  // m/s after one step, for 10 along x on 2 kg
  };
  // In order, the expected speeds are 0.1, 0.2, 5 and 10: only Force and Impulse divide by the
  // mass, and only Force and Acceleration scale with the step.
  for (const Case& c :
       {Case{ForceMode::Force, 10.0f / 2.0f * kStep}, Case{ForceMode::Acceleration, 10.0f * kStep},
        Case{ForceMode::Impulse, 10.0f / 2.0f}, Case{ForceMode::VelocityChange, 10.0f}}) {
    Rigidbody& ball = Ball({0, 0, 0}, false);
    ball.mass = 2.0f;
    ball.AddForce({10, 0, 0}, c.mode);
    Steps(1);
    EXPECT_NEAR(ball.velocity().x, c.expected, 1e-4f) << static_cast<int>(c.mode);
    Steps(1);  // forces last one step; impulses stay in the velocity
    EXPECT_NEAR(ball.velocity().x, c.expected, 1e-4f) << static_cast<int>(c.mode);
    // The next case puts its ball at the same spot, and two overlapping solid balls would push
    // each other and spoil the measured speed.
    world.DestroyNow(ball.sceneObject());
  }
}

TEST_F(PhysicsBodyTest, DragShrinksTheVelocityEachStep) {
  Rigidbody& ball = Ball({0, 0, 0}, false);
  ball.drag = 2.0f;
  ball.SetVelocity({10, 0, 0});
  Steps(1);
  // 10 / 1.04 = 9.615. Multiplying by 1 - 0.04 would give 9.6, which is outside the tolerance.
  EXPECT_NEAR(ball.velocity().x, 10.0f / (1.0f + 2.0f * kStep), 1e-3f);
}

TEST_F(PhysicsBodyTest, KinematicBodyFollowsItsTransformAndMeasuresItsVelocity) {
  Rigidbody& nail = Ball({0, 0, 0});
  nail.isKinematic = true;
  Steps(1);
  for (int i = 0; i < 3; ++i) {
    nail.transform().Translate({0, 0, 0.2f}, Space::World);
    Steps(1);
  }
  // The velocity comes from the distance moved: 0.2 per step of 0.02 s is 10 m/s.
  EXPECT_NEAR(nail.velocity().z, 10.0f, 1e-3f);
  EXPECT_NEAR(nail.transform().position().y, 0.0f, 1e-6f);  // no gravity, no drift
  // A step without a move measures zero, so the last speed does not linger.
  Steps(1);
  EXPECT_EQ(nail.velocity(), glm::vec3(0.0f));

  nail.MovePosition({3, 0, 0});
  EXPECT_EQ(nail.transform().position().x, 0.0f);  // waits for the step
  Steps(1);
  EXPECT_EQ(nail.transform().position(), glm::vec3(3, 0, 0));
}

TEST_F(PhysicsBodyTest, BodyMadeDynamicAndPushedInOneGoFliesAndComesBackWhenKinematic) {
  // What a ragdoll does: animated (kinematic) bones go limp with a push, then revive.
  Rigidbody& bone = Ball({0, 1, 0});
  bone.isKinematic = true;
  Steps(2);
  bone.isKinematic = false;
  bone.AddForce({0, 50, 0});
  Steps(1);
  // The force was added before any step had seen the body as dynamic, yet it counts in full: (50 -
  // 9.81) * 0.02 = 0.804 at the default mass of 1.
  EXPECT_NEAR(bone.velocity().y, (50.0f - kGravity) * kStep, 1e-3f);
  Steps(2);
  EXPECT_GT(bone.transform().position().y, 1.0f);

  bone.SetVelocity({0, 0, 0});
  bone.isKinematic = true;
  bone.transform().SetLocalPosition({0, 1, 0});
  Steps(5);
  EXPECT_EQ(bone.transform().position(), glm::vec3(0, 1, 0));
  EXPECT_EQ(bone.velocity(), glm::vec3(0.0f));
}

TEST_F(PhysicsBodyTest, TransformWriteTeleportsADynamicBodyKeepingItsVelocity) {
  Rigidbody& ball = Ball({0, 0, 0}, false);
  ball.SetVelocity({1, 0, 0});
  Steps(1);
  ball.transform().SetPosition({0, 0, 50});
  Steps(1);
  EXPECT_NEAR(ball.transform().position().z, 50.0f, 1e-4f);
  // The write also put x back to 0, so only the second step's 0.02 remains, not 0.04.
  EXPECT_NEAR(ball.transform().position().x, kStep, 1e-4f);
  EXPECT_NEAR(ball.velocity().x, 1.0f, 1e-4f);
}

TEST_F(PhysicsBodyTest, ConstraintsFreezeWorldAxes) {
  Rigidbody& ball = Ball({0, 10, 0});
  // Gravity stays on, so only the frozen axis holds the ball at y = 10.
  ball.constraints = RigidbodyConstraints::FreezePositionY | RigidbodyConstraints::FreezeRotation;
  ball.AddForce({0, 0, 3}, ForceMode::VelocityChange);
  Steps(10);
  EXPECT_NEAR(ball.transform().position().y, 10.0f, 1e-5f);
  EXPECT_NEAR(ball.transform().position().z, 3.0f * kStep * 10, 1e-4f);
}

TEST_F(PhysicsBodyTest, ChildColliderShapesTheBodyWhereItSits) {
  Ground();
  SceneObject& body = world.CreateObject("body");
  body.transform().SetPosition({0, 3, 0});
  body.AddComponent<Rigidbody>();
  SceneObject& foot = world.CreateObject("foot", &body.transform());
  foot.transform().SetLocalPosition({0, -1, 0});
  foot.AddComponentWith<BoxCollider>([](BoxCollider& c) {
    c.size = {1, 1, 1};
    c.center = {0, -0.5f, 0};  // the foot's box hangs 1.5 below the body's origin
  });
  Steps(150);
  // The box's underside starts at 3 - 1 - 0.5 - 0.5 = 1, so the body falls 1 and rests at y = 2.
  EXPECT_NEAR(body.transform().position().y, 2.0f, 0.03f);
  EXPECT_NEAR(foot.transform().position().y, 1.0f, 0.03f);
}

TEST_F(PhysicsBodyTest, BadBodySettingsAreReportedAndReplaced) {
  Rigidbody& ball = Ball({0, 10, 0});
  ball.mass = -1.0f;
  ball.drag = std::nanf("");
  // Opened after the bad writes and before the steps: the errors come from stepping, not from
  // setting the fields.
  LogCapture log;
  Steps(2);
  EXPECT_TRUE(log.Has(LogLevel::Error, "Rigidbody on 'ball': mass -1 must be above 0; using 1"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "Rigidbody on 'ball': drag nan must be 0 or more; using 0"));
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);  // once, not every step
  EXPECT_EQ(ball.mass, 1.0f);
  EXPECT_LT(ball.transform().position().y, 10.0f);  // still simulated
}

TEST_F(PhysicsBodyTest, ColliderBoundsFollowScaleRotationAndCenter) {
  SceneObject& o = world.CreateObject("o");
  o.transform().SetPosition({1, 2, 3});
  o.transform().SetLocalScale({2, 2, 2});
  o.transform().SetRotation(Euler({0, 90, 0}));  // local +z turns to world +x
  auto* box = o.AddComponentWith<BoxCollider>([](BoxCollider& c) {
    c.size = {1, 2, 4};
    c.center = {0, 0, 1};
  });
  // The half size {0.5, 1, 2} doubles to {1, 2, 4}, and the quarter turn swaps x and z to give {4,
  // 2, 1}. The centre offset of 1 doubles to 2 and points along +x, moving the centre from x = 1
  // to 3.
  const Bounds b = box->bounds();
  EXPECT_NEAR(b.center.x, 3.0f, 1e-4f);
  EXPECT_NEAR(b.center.y, 2.0f, 1e-4f);
  EXPECT_NEAR(b.center.z, 3.0f, 1e-4f);
  EXPECT_NEAR(b.extents.x, 4.0f, 1e-4f);
  EXPECT_NEAR(b.extents.y, 2.0f, 1e-4f);
  EXPECT_NEAR(b.extents.z, 1.0f, 1e-4f);

  auto* sphere = world.CreateObject("s").AddComponent<SphereCollider>();
  sphere->transform().SetLocalScale({1, -3, 2});  // the largest axis, sign ignored
  EXPECT_NEAR(sphere->bounds().extents.x, 1.5f, 1e-5f);

  LogCapture log;
  // Unlike a bad mass, which is replaced during a step, a bad radius is refused at the call and
  // the old value stays.
  sphere->SetRadius(-1);
  EXPECT_EQ(sphere->radius, 0.5f);
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "SphereCollider on 's': SetRadius refused a radius that "
                      "is negative or not finite"));
}

}  // namespace
}  // namespace engine
