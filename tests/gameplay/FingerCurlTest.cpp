// The hand model's fingers bent by their joints: closed, open and between, whether the joints
// sit side by side (as the model is exported) or nest, and in a moved and scaled hand.
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/core/Log.h"
#include "engine/fx/Animator.h"
#include "engine/scene/World.h"
#include "gameplay/player/FingerCurl.h"

namespace {

// Compares with a small tolerance because rotating and scaling the joints leaves rounding errors.
void ExpectNear(const glm::vec3& got, const glm::vec3& want) {
  EXPECT_NEAR(got.x, want.x, 1e-4f);
  EXPECT_NEAR(got.y, want.y, 1e-4f);
  EXPECT_NEAR(got.z, want.z, 1e-4f);
}

// A finger of three joints one unit apart along +z; the middle one bends 90 degrees when closed.
TEST(FingerCurl, AClosedFingerBendsAtItsJointsAndOpensStraight) {
  struct Case {
    bool nested;
    float open;
    glm::vec3 tip;  // in the hand's space
  };
  // Half open leaves a 45 degree bend. The last segment, one unit long, then reaches 0.7071 down
  // and 0.7071 forward from the middle joint at z = 1, so the tip is at (0, -0.7071, 1.7071).
  const float s = std::sqrt(0.5f);
  const Case cases[] = {
      {false, 0.0f, {0, -1, 1}}, {true, 0.0f, {0, -1, 1}},      {false, 1.0f, {0, 0, 2}},
      {true, 1.0f, {0, 0, 2}},   {false, 0.5f, {0, -s, 1 + s}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << (c.nested ? "nested" : "side by side") << ", open " << c.open);
    engine::World world;
    engine::AnimatorController controller;
    controller.layers.resize(2);
    controller.layers[1].name = "Middle";
    engine::SceneObject& hand = world.CreateObject("Hand");
    // The offset and the scale of 2 would expose a curl worked out in world units instead of the
    // hand's own.
    hand.transform().SetLocalPosition({5, 0, 0});
    hand.transform().SetLocalScale(glm::vec3(2.0f));
    auto* animator = hand.AddComponent<engine::Animator>();
    animator->controller = &controller;
    engine::SceneObject* joints[3];
    for (int j = 0; j < 3; ++j) {
      engine::Transform* parent =
          c.nested && j > 0 ? &joints[j - 1]->transform() : &hand.transform();
      joints[j] = &world.CreateObject("Joint", parent);
      // A nested joint sits one unit from its parent, while side by side joints sit at 0, 1 and 2
      // from the hand. Both layouts therefore start from the same straight finger.
      joints[j]->transform().SetLocalPosition({0, 0, c.nested && j > 0 ? 1.0f : float(j)});
    }
    hand.AddComponentWith<FingerCurl>([&](FingerCurl& curl) {
      curl.fingers = {
          {.layer = "Middle", .joints = {joints[0], joints[1], joints[2]}, .curl = {0, 90, 0}}};
    });
    // The layer weight is how far the finger is open, so the bend is what remains: weight 0 gives
    // the full 90 degrees, 0.5 gives 45 and 1 gives none.
    animator->SetLayerWeight(1, c.open);
    world.Step(0.02f);
    ExpectNear(hand.transform().InverseTransformPoint(joints[2]->transform().position()), c.tip);
    // The first joint has a curl of 0 and must stay at the hand's origin.
    ExpectNear(joints[0]->transform().position(), {5, 0, 0});
  }
}

TEST(FingerCurl, AFingerOnAMissingLayerStaysClosedAndSaysSoOnce) {
  engine::LogCapture log;
  engine::World world;
  engine::AnimatorController controller;
  // The only layer has no name set, so the lookup of "Ring" fails.
  controller.layers.resize(1);
  engine::SceneObject& hand = world.CreateObject("Hand");
  hand.AddComponent<engine::Animator>()->controller = &controller;
  engine::SceneObject& a = world.CreateObject("A", &hand.transform());
  engine::SceneObject& b = world.CreateObject("B", &hand.transform());
  b.transform().SetLocalPosition({0, 0, 1});
  hand.AddComponentWith<FingerCurl>([&](FingerCurl& curl) {
    // One angle for two joints: the bend at A swings B from one unit forward to one unit down.
    curl.fingers = {{.layer = "Ring", .joints = {&a, &b}, .curl = {90}}};
  });
  world.Step(0.02f);
  // The second frame would log the error again if it were reported per frame instead of once.
  world.Step(0.02f);
  ExpectNear(b.transform().position(), {0, -1, 0});
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
  EXPECT_TRUE(log.Has(engine::LogLevel::Error,
                      "FingerCurl on 'Hand': no animator layer 'Ring'; the finger stays closed"));
}

}  // namespace
