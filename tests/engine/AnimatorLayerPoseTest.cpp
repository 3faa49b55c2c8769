/*
 * Checks how bone poses tied to animator layers follow the weights and states of those layers. The
 * fixture builds one hand in a World, and its controller, animator and bones are shared by the
 * helpers and test bodies. Each test adds a pose component, sets weights or plays a state, then
 * steps the world, since the bones are expected to show the result only after a step.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/Log.h"
#include "engine/fx/Animator.h"
#include "engine/fx/AnimatorLayerPose.h"
#include "engine/scene/Rotation.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

// A hand whose middle finger (two bones, curled) opens on the "Middle" layer; the "Wave" layer
// poses the palm only while it plays "Open".
class AnimatorLayerPoseTest : public ::testing::Test {
 protected:
  AnimatorLayerPoseTest() {
    AnimatorLayer base{.name = "Base"};
    AnimatorLayer middle{.name = "Middle"};
    AnimatorLayer wave{.name = "Wave", .defaultWeight = 1.0f};
    wave.states = {{.name = "Closed", .duration = 0.0f}, {.name = "Open", .duration = 0.0f}};
    // This order fixes the indices that the tests pass to SetLayerWeight and Play: Base is 0,
    // Middle 1 and Wave 2.
    controller.layers = {base, middle, wave};

    hand = &world.CreateObject("Hand");
    animator = hand->AddComponent<Animator>();
    animator->controller = &controller;
    palm = &world.CreateObject("Palm", &hand->transform());
    knuckle = &world.CreateObject("Knuckle", &palm->transform());
    tip = &world.CreateObject("Tip", &knuckle->transform());
    // These curls are the rest pose that the weights blend away from, so they are set before a
    // test adds its pose.
    knuckle->transform().SetLocalRotation(Euler({80, 0, 0}));
    tip->transform().SetLocalRotation(Euler({60, 0, 0}));
  }

  AnimatorLayerPose& AddPose(std::vector<PoseLayer> layers) {
    return *hand->AddComponentWith<AnimatorLayerPose>(
        [&](AnimatorLayerPose& pose) { pose.layers = std::move(layers); });
  }
  PoseLayer MiddleOpens() {
    return {.layer = "Middle",
            .bones = {{.bone = knuckle, .rotation = Euler({0, 0, 0})},
                      {.bone = tip, .rotation = Euler({-10, 0, 0})}}};
  }
  /// Degrees between a bone's local rotation and Euler(x, 0, 0).
  static float OffFromX(SceneObject* bone, float x) {
    // The dot of two unit quaternions is the cosine of half the angle between them, so 10 degrees
    // apart gives cos 5, about 0.996. The absolute value is needed because q and -q are the same
    // rotation.
    const float dot = glm::abs(glm::dot(bone->transform().localRotation(), Euler({x, 0, 0})));
    // Rounding can lift the dot just above 1, where acos would return NaN.
    return glm::degrees(2.0f * std::acos(std::min(dot, 1.0f)));
  }

  World world;
  AnimatorController controller;
  SceneObject* hand = nullptr;
  Animator* animator = nullptr;
  SceneObject* palm = nullptr;
  SceneObject* knuckle = nullptr;
  SceneObject* tip = nullptr;
};

TEST_F(AnimatorLayerPoseTest, BonesTurnFromRestToTargetByTheLayerWeight) {
  AddPose({MiddleOpens()});
  struct Case {
    float weight;
    float knuckle;
    float tip;
  };
  // At 0.5 the knuckle is halfway from 80 to 0 and the tip halfway from 60 to -10. The closing 0
  // must bring back the full curl, which fails if a step blends from the previous step's result
  // instead of from rest.
  const Case cases[] = {
      {0.0f, 80.0f, 60.0f}, {1.0f, 0.0f, -10.0f}, {0.5f, 40.0f, 25.0f}, {0.0f, 80.0f, 60.0f}};
  for (const Case& c : cases) {
    animator->SetLayerWeight(1, c.weight);
    world.Step(1.0f / 60.0f);
    EXPECT_LT(OffFromX(knuckle, c.knuckle), 0.1f) << c.weight;
    EXPECT_LT(OffFromX(tip, c.tip), 0.1f) << c.weight;
  }
}

TEST_F(AnimatorLayerPoseTest, ALaterLayerTurnsOnFromWhereTheEarlierLeftTheBone) {
  PoseLayer wave{.layer = "Wave", .bones = {{.bone = knuckle, .rotation = Euler({-20, 0, 0})}}};
  AddPose({MiddleOpens(), wave});
  animator->SetLayerWeight(1, 1.0f);
  animator->SetLayerWeight(2, 0.5f);
  world.Step(1.0f / 60.0f);
  // Blending from the rest angle of 80 instead would give 30.
  EXPECT_LT(OffFromX(knuckle, -10.0f), 0.1f);  // halfway from Middle's 0 to Wave's -20
}

TEST_F(AnimatorLayerPoseTest, AStatedLayerPosesOnlyInItsState) {
  AddPose({{.layer = "Wave",
            .state = "Open",
            .bones = {{.bone = palm, .rotation = Euler({0, 0, 30})}}}});
  world.Step(1.0f / 60.0f);
  // The quat constructor takes w first, so this is the identity, the palm's untouched rest
  // rotation. Wave already has weight 1 here, so only the state holds the pose back.
  EXPECT_EQ(palm->transform().localRotation(), glm::quat(1, 0, 0, 0));
  animator->Play("Open", 2);
  world.Step(1.0f / 60.0f);
  const float dot = glm::abs(glm::dot(palm->transform().localRotation(), Euler({0, 0, 30})));
  EXPECT_NEAR(dot, 1.0f, 1e-6f);
}

TEST_F(AnimatorLayerPoseTest, AMissingLayerIsReportedOnceAndLeavesItsBonesAtRest) {
  LogCapture log;
  PoseLayer ring = MiddleOpens();
  ring.layer = "Ring";
  AddPose({ring});
  world.Step(1.0f / 60.0f);
  world.Step(1.0f / 60.0f);
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "AnimatorLayerPose on 'Hand': the animator has no layer 'Ring'; its bones "
                      "stay at rest"));
  // Two steps ran, so a message written on each step would count 2.
  EXPECT_EQ(log.Count(), 1u);
  EXPECT_LT(OffFromX(knuckle, 80.0f), 0.1f);
}

}  // namespace
}  // namespace engine
