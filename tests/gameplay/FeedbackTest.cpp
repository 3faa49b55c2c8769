/*
 * Checks the coloured flash that answers good and bad events, from the raised action through to
 * the image on screen. The fixture keeps the hub, the feedback actions and the world together; a
 * test asks for a giver when it needs one, raises an action, and steps the world by whole frames.
 * Results are read from the image's colour, the giver's ready flag, the log or a list of handlers
 * heard, so the giver has to exist before the action is raised.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ActionManager.h"
#include "gameplay/level/GoodBadFeedbackGiver.h"
#include "gameplay/level/NoTemplateActionManager.h"
#include "tests/support/Frame.h"

namespace {

using testsupport::kFrame;
const glm::vec4 kFeedbackGood{0, 1, 0, 0.8f};
const glm::vec4 kFeedbackBad{1, 0, 0, 0.6f};

class FeedbackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hub = world.CreateObject("Hub").AddComponent<Core::Managers::ActionManager>();
    feedback = world.CreateObject("Feedback").AddComponent<NoTemplateActionManager>();
  }
  // Makes a fresh image on each call and points the fixture's image at it, so later colour checks
  // look at the newest giver's flash. One frame is stepped before returning, so the giver has
  // lived through a frame before any event reaches it.
  GoodBadFeedbackGiver& Giver(int loops) {
    image = world.CreateObject("Flash").AddComponent<engine::UIImage>();
    auto* giver = world.CreateObject("Giver").AddComponentWith<GoodBadFeedbackGiver>(
        [&](GoodBadFeedbackGiver& g) {
          g.feedBackImage = image;
          g.loopAmount = loops;
          g.goodColor = kFeedbackGood;
          g.badColor = kFeedbackBad;
          g.fadeToAmount = 0.2f;
        });
    world.Step(kFrame);
    return *giver;
  }
  void Run(float seconds) {
    // Adding 0.5 rounds to the nearest frame: a quotient of 14.9999 gives 15 steps, where plain
    // truncation would give 14.
    for (int i = 0; i < static_cast<int>(seconds / kFrame + 0.5f); ++i)
      world.Step(kFrame);
  }
  // Leaves out alpha, which the fade moves, so the hue can be compared in the middle of a flash.
  glm::vec3 Rgb() const { return glm::vec3(image->color); }

  engine::World world;
  Core::Managers::ActionManager* hub = nullptr;
  NoTemplateActionManager* feedback = nullptr;
  engine::UIImage* image = nullptr;
};

TEST_F(FeedbackTest, AFlashInProgressDropsEveryOtherEventUntilItReArmsOnRealTime) {
  GoodBadFeedbackGiver& giver = Giver(2);
  world.time().SetTimeScale(0.5f);  // the fade slows down; the re-arming does not
  feedback->GoodThingHappened.Raise();
  EXPECT_EQ(Rgb(), glm::vec3(kFeedbackGood));
  Run(0.3f);
  feedback->BadThingHappened.Raise();
  EXPECT_EQ(Rgb(), glm::vec3(kFeedbackGood));
  EXPECT_FALSE(giver.canPlayFeedBack);
  Run(0.75f);  // 1.05 s of real time since the good flash: fadeTime x loopAmount has passed
  EXPECT_TRUE(giver.canPlayFeedBack);
  feedback->BadThingHappened.Raise();
  EXPECT_EQ(image->color, kFeedbackBad);
}

TEST_F(FeedbackTest, TheFadeSwingsBackAndForthLoopAmountTimes) {
  struct Case {
    int loops;
    float endAlpha;
  };
  // An even count comes back to the colour's own alpha; an odd one stays at fadeToAmount.
  for (const Case& c : {Case{2, kFeedbackGood.a}, Case{3, 0.2f}}) {
    SCOPED_TRACE(c.loops);
    Giver(c.loops);
    feedback->GoodThingHappened.Raise();
    Run(0.5f);
    EXPECT_NEAR(image->color.a, 0.2f, 1e-4f);  // the first fade reaches fadeToAmount
    // Runs 0.1 s past the last fade to show that alpha rests there: two loops end at 1.0 s and are
    // read at 1.1 s, three end at 1.5 s and are read at 1.6 s.
    Run(0.5f * static_cast<float>(c.loops - 1) + 0.1f);
    EXPECT_NEAR(image->color.a, c.endAlpha, 1e-4f);
    // Both cases listen to the same action, so the first giver must go before the second is made.
    world.DestroyNow(*world.FindObject("Giver"));
  }
}

TEST_F(FeedbackTest, TheHubRaisesByKindAndCanBeBoundByName) {
  std::vector<std::string> heard;
  feedback->TriggerGoodBad(true);  // no handlers, no giver: nothing happens
  hub->AddListenerToAction("GoodThingHappened", Core::Managers::ActionManager::Callback<>(
                                                    [&] { heard.push_back("good"); }));
  hub->AddListenerToAction("BadThingHappened", Core::Managers::ActionManager::Callback<>(
                                                   [&] { heard.push_back("bad"); }));
  feedback->TriggerGoodBad(false);
  feedback->TriggerGoodBad(true);
  EXPECT_EQ(heard, (std::vector<std::string>{"bad", "good"}));
}

TEST_F(FeedbackTest, AGiverWithoutAnImageReportsItAndStaysReady) {
  GoodBadFeedbackGiver& giver = Giver(2);
  giver.feedBackImage = nullptr;
  engine::LogCapture log;
  feedback->TriggerGoodBad(true);
  EXPECT_TRUE(
      log.Has(engine::LogLevel::Error, "GoodBadFeedbackGiver has no feedBackImage to flash"));
  // A flash that could not be shown must not use up the ready flag, or later events would be
  // dropped.
  EXPECT_TRUE(giver.canPlayFeedBack);
}

}  // namespace
