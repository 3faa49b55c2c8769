/*
 * Checks a timed show that reveals objects, plays an effect and slides its own object towards a
 * target, then undoes all of it once moveTime is over. The Styler helper builds the scene and
 * takes the first step, after which the objects are hidden, and Run advances time in fixed frames.
 */
#include "gameplay/nails/NailStylerController.h"

#include <gtest/gtest.h>

#include "engine/fx/ParticleSystem.h"
#include "engine/scene/World.h"

namespace {

constexpr float kStylerFrame = 0.05f;

class NailStylerTest : public ::testing::Test {
 protected:
  NailStylerController& Styler(glm::vec3 movePos) {
    engine::SceneObject& o = world.CreateObject("styler");
    o.transform().SetLocalPosition({1, 2, 3});
    shown = &world.CreateObject("shown");
    effect = o.AddComponentWith<engine::ParticleSystem>(
        [](engine::ParticleSystem& p) { p.playOnAwake = false; });
    auto* styler = o.AddComponentWith<NailStylerController>([&](NailStylerController& s) {
      s._particleSystem = effect;
      s._objects = {shown};
      s.localMovePos = movePos;
      s.moveTime = 1.0f;
    });
    world.Step(kStylerFrame);
    return *styler;
  }
  void Run(float seconds) {
    // The small margin absorbs the rounding of the summed t, so that Run(0.2f) makes 4 steps and
    // not a fifth.
    for (float t = 0; t < seconds - 1e-4f; t += kStylerFrame)
      world.Step(kStylerFrame);
  }

  engine::World world;
  engine::SceneObject* shown = nullptr;
  engine::ParticleSystem* effect = nullptr;
};

TEST_F(NailStylerTest, ShowSlidesOutThenSnapsBackAndASecondRequestDuringItIsIgnored) {
  NailStylerController& styler = Styler({1, 2, 8});
  EXPECT_FALSE(shown->activeSelf());

  styler.PlayAnimation();
  EXPECT_TRUE(shown->activeSelf());
  EXPECT_TRUE(effect->isPlaying());
  Run(0.2f);
  // A restart here would move the end from 1.0 s to 1.2 s, and the checks at 1.1 s would find the
  // show still on.
  styler.PlayAnimation();  // ignored: it must not restart the show or its timer
  Run(0.6f);
  EXPECT_GT(styler.transform().localPosition().z, 3.0f);
  Run(0.3f);  // 1.1 s after the first request
  EXPECT_FALSE(styler.isPLaying);
  EXPECT_FALSE(shown->activeSelf());
  EXPECT_FALSE(effect->isPlaying());
  EXPECT_EQ(styler.transform().localPosition(), glm::vec3(1, 2, 3));
}

TEST_F(NailStylerTest, ShowWithoutAMoveStillRevealsAndHidesTheObjects) {
  // The target equals the start position, so the length of the show has to come from moveTime and
  // not from the distance: on at 0.5 s, off at 1.1 s.
  NailStylerController& styler = Styler({1, 2, 3});
  styler.PlayAnimation();
  Run(0.5f);
  EXPECT_TRUE(shown->activeSelf());
  EXPECT_EQ(styler.transform().localPosition(), glm::vec3(1, 2, 3));
  Run(0.6f);
  EXPECT_FALSE(shown->activeSelf());
}

}  // namespace
