/*
 * Plays lists of feedback steps through FeedbackPlayer in a real World and checks what they did:
 * the haptics on record, the target's transform, the flashes sent and the number of completions.
 * Each test builds a player, starts it with PlayFeedbacks and then steps the world by hand, so
 * time moves only when Run is called. Steps already due are played inside PlayFeedbacks itself,
 * before the first frame. The world, the target and the completion count are shared by all players
 * made within one test, so tests that loop over cases clear the haptic record each round.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/fx/FeedbackPlayer.h"
#include "engine/fx/FxTypes.h"
#include "engine/scene/World.h"
#include "engine/services/HapticsPlayer.h"

namespace engine {
namespace {

using Type = FeedbackStepType;

// The designated initializer sets only the type, so fields not assigned here keep the defaults of
// FeedbackStep. The delay postpones this step alone: later steps do not queue up behind it.
FeedbackStep Haptic(HapticPreset preset, float delay = 0.0f) {
  FeedbackStep step{.type = Type::Haptic};
  step.haptic = preset;
  step.delay = delay;
  return step;
}
// Serves both kinds of waiting step. A Pause lasts for its duration, while a Hold is given 0 and
// ends when the running motions do.
FeedbackStep Wait(Type type, float duration) {
  FeedbackStep step{.type = type};
  step.duration = duration;
  return step;
}
// The step keeps the address of the target, not a copy, so the object must outlive the play.
FeedbackStep Motion(Type type, SceneObject& target, float duration, glm::vec3 amount) {
  FeedbackStep step{.type = type};
  step.target = &target;
  step.duration = duration;
  step.amount = amount;
  return step;
}

// Moves its object 1 unit along +z every frame.
class Walker : public Component {
 protected:
  void Update() override { transform().Translate({0, 0, 1}); }
};

// Owns the world the players live in; every player made by Make adds to the same completed count.
class FeedbackPlayerTest : public ::testing::Test {
 protected:
  // The player sits on a new object named "Feel", the name the expected log messages quote. The
  // reference points into the world and is good only until that object is destroyed.
  FeedbackPlayer& Make(std::vector<FeedbackStep> steps) {
    FeedbackPlayer& player = *world.CreateObject("Feel").AddComponent<FeedbackPlayer>();
    player.steps = std::move(steps);
    player.OnComplete.Add([this] { ++completed; });
    return player;
  }
  // The default frame of 0.125 s is an exact binary fraction, so sums of frames carry no rounding
  // and times can be compared as text.
  void Run(int frames, float delta = 0.125f) {
    for (int i = 0; i < frames; ++i)
      world.Step(delta);
  }
  std::vector<std::string> Played() {
    std::vector<std::string> out;
    for (const HapticPlay& play : world.Service<HapticsPlayer>().plays())
      out.push_back(std::to_string(static_cast<int>(play.preset)) + "@" +
                    std::to_string(play.time));
    return out;
  }

  // Must stay declared before target, whose initializer creates an object in it; members are
  // initialized in order of declaration.
  World world;
  SceneObject& target = world.CreateObject("Target");
  int completed = 0;
};

// The pause puts Success and the start of the punch at 0.5 s. Warning follows 0.25 s later, at
// 0.75, while the punch is still running. The hold lasts until the punch ends at 0.5 + 0.5 = 1.0,
// which is when Failure plays. Twelve frames reach 1.5 s, past the end of the list.
TEST_F(FeedbackPlayerTest, StepsRunInOrderWithTheirDelaysPausesAndHolds) {
  FeedbackPlayer& player = Make({
      Haptic(HapticPreset::Selection),
      Wait(Type::Pause, 0.5f),
      Haptic(HapticPreset::Success),
      Motion(Type::ScalePunch, target, 0.5f, glm::vec3(0.5f)),
      Haptic(HapticPreset::Warning, /*delay=*/0.25f),  // does not wait for the punch
      Wait(Type::Hold, 0.0f),                          // waits for it
      Haptic(HapticPreset::Failure),
  });
  player.PlayFeedbacks();
  EXPECT_TRUE(player.isPlaying());
  EXPECT_THAT(Played(), ::testing::ElementsAre("0@0.000000"));  // due at once: in the call

  Run(12);
  EXPECT_THAT(Played(),
              ::testing::ElementsAre("0@0.000000", "1@0.500000", "2@0.750000", "3@1.000000"));
  EXPECT_EQ(target.transform().localScale(), glm::vec3(1.0f));  // the punch ended at rest
  EXPECT_FALSE(player.isPlaying());
  EXPECT_EQ(completed, 1);
}

// Three frames reach 0.375 s, with both motions under way and the haptic still waiting behind the
// pause. Eight more reach 1.375 s, past the haptic's due time and the motions' natural end, so an
// interrupted player that kept going would show up in the record or in completed.
TEST_F(FeedbackPlayerTest, StoppingMidwayLeavesTargetsAtRestAndSkipsTheRest) {
  enum class How { Stop, DisableObject, DestroyPlayer };
  for (How how : {How::Stop, How::DisableObject, How::DestroyPlayer}) {
    SCOPED_TRACE(static_cast<int>(how));
    world.Service<HapticsPlayer>().ClearRecord();
    target.transform().SetLocalPosition({0, 0, 0});
    FeedbackPlayer& player = Make({
        Motion(Type::ScalePunch, target, 1.0f, glm::vec3(0.5f)),
        Motion(Type::PositionShake, target, 1.0f, glm::vec3(1, 1, 0)),
        Wait(Type::Pause, 0.75f),  // due after the frame a destroyed player is gone
        Haptic(HapticPreset::HeavyImpact),
    });
    player.PlayFeedbacks();
    Run(3);
    ASSERT_NE(target.transform().localScale(), glm::vec3(1.0f));
    ASSERT_NE(target.transform().localPosition(), glm::vec3(0.0f));

    switch (how) {
      case How::Stop:
        player.StopFeedbacks();
        EXPECT_FALSE(player.isPlaying());
        break;
      case How::DisableObject:
        player.sceneObject().SetActive(false);
        break;
      case How::DestroyPlayer:
        world.Destroy(player.sceneObject());
        break;
    }
    Run(8);
    EXPECT_EQ(target.transform().localScale(), glm::vec3(1.0f));
    EXPECT_NEAR(glm::length(target.transform().localPosition()), 0.0f, 1e-6f);
    EXPECT_TRUE(Played().empty());
    EXPECT_EQ(completed, 0);
  }
}

// The walker moves the target along z while the shake also has an amount on z. Only x and y are
// measured mid-shake, as z grows anyway. After eight frames z must be 8, so the shake has to take
// back its own offset without restoring an old position.
TEST_F(FeedbackPlayerTest, AShakeRidesOnTopOfOtherMovement) {
  target.AddComponent<Walker>();
  FeedbackPlayer& player = Make({Motion(Type::PositionShake, target, 0.5f, glm::vec3(0.3f))});
  player.PlayFeedbacks();
  Run(2);
  EXPECT_GT(glm::length(glm::vec2(target.transform().localPosition())), 0.01f);  // shaking
  Run(6);
  EXPECT_EQ(completed, 1);
  const glm::vec3 position = target.transform().localPosition();
  EXPECT_NEAR(position.x, 0.0f, 1e-5f);
  EXPECT_NEAR(position.y, 0.0f, 1e-5f);
  EXPECT_NEAR(position.z, 8.0f, 1e-5f);  // every step of the walk kept
}

// The first play is cut off at 0.25 s by the second and does not count as completed, hence a count
// of 1. Ten more frames give 1.25 s, enough for the whole second punch.
TEST_F(FeedbackPlayerTest, PlayingAgainStartsOverFromRest) {
  FeedbackPlayer& player = Make({Motion(Type::ScalePunch, target, 1.0f, glm::vec3(1.0f))});
  player.PlayFeedbacks();
  Run(2);
  player.PlayFeedbacks();  // mid-punch: the new punch must not start from the punched scale
  Run(10);
  EXPECT_EQ(target.transform().localScale(), glm::vec3(1.0f));
  EXPECT_EQ(completed, 1);
}

// With the time scale at 0, eight frames are still 1.0 s of real time, so the 0.5 s pause runs out
// only for the player on unscaled time.
TEST_F(FeedbackPlayerTest, TimingFollowsScaledOrRealTime) {
  for (bool unscaled : {false, true}) {
    SCOPED_TRACE(unscaled);
    world.Service<HapticsPlayer>().ClearRecord();
    FeedbackPlayer& player = Make({Wait(Type::Pause, 0.5f), Haptic(HapticPreset::SoftImpact)});
    player.useUnscaledTime = unscaled;
    world.time().SetTimeScale(0.0f);
    player.PlayFeedbacks();
    Run(8);
    EXPECT_EQ(Played().size(), unscaled ? 1u : 0u);
    world.time().SetTimeScale(1.0f);
    // In the scaled round this player is still waiting in its pause; it is removed so that it
    // cannot play into the next round.
    world.Destroy(player.sceneObject());
  }
}

TEST_F(FeedbackPlayerTest, StepsLoadFromAFileAndFlashesReachListeners) {
  // The type names have to be registered before the build, which looks up "FeedbackPlayer" by
  // name.
  RegisterFxTypes(Registry::Get());
  ObjectBuilder builder(world, world.Service<AssetStore>());
  SceneObject* root = builder.Build(R"({ "name": "Gate", "children": [ { "name": "Screen" } ],
    "components": [ { "type": "FeedbackPlayer", "useUnscaledTime": true, "steps": [
      { "type": "Flash", "target": "Screen", "color": "#FF0000FF", "duration": 0.3 },
      { "type": "Haptic", "haptic": "HeavyImpact", "delay": 0.25 },
      { "type": "Flash", "active": false },
      { "type": "Flash", "label": "own object", "delay": 0.25 } ] } ] })"_json,
                                    "gate.json", nullptr);
  ASSERT_NE(root, nullptr) << builder.error();
  auto* player = root->GetComponent<FeedbackPlayer>();
  // The inactive step is loaded and keeps its place in the list; it is passed over only when
  // playing.
  ASSERT_EQ(player->steps.size(), 4u);
  struct Seen {
    glm::vec4 color;
    float duration;
    SceneObject* target;
  };
  std::vector<Seen> flashes;
  player->OnFlash.Add([&](const FeedbackFlash& f) {
    flashes.push_back({f.color, f.duration, f.target});
  });

  player->PlayFeedbacks();
  // Two frames make 0.25 s. The haptic and the last flash both have that delay and both arrive by
  // then, so delays do not add up from step to step.
  Run(2);
  ASSERT_EQ(flashes.size(), 2u);  // the inactive step is skipped
  EXPECT_EQ(flashes[0].color, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(flashes[0].duration, 0.3f);
  EXPECT_EQ(flashes[0].target, &root->transform().Find("Screen")->sceneObject());
  // A flash with no target in the file reports the player's own object.
  EXPECT_EQ(flashes[1].target, root);
  EXPECT_THAT(Played(), ::testing::ElementsAre("6@0.250000"));
}

TEST_F(FeedbackPlayerTest, PlayingOnAnInactiveObjectIsRefused) {
  FeedbackPlayer& player = Make({Haptic(HapticPreset::Selection)});
  player.sceneObject().SetActive(false);
  LogCapture log;
  player.PlayFeedbacks();
  EXPECT_FALSE(player.isPlaying());
  EXPECT_TRUE(Played().empty());
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "FeedbackPlayer on 'Feel': cannot play while its object is inactive"));
}

TEST_F(FeedbackPlayerTest, NegativeTimesAreReportedAndCountAsZero) {
  // Counted as 0, the delay of -1 makes the haptic due at once, so it is on record without a
  // single frame being run.
  FeedbackStep late = Haptic(HapticPreset::Success, -1.0f);
  late.label = "win buzz";
  FeedbackPlayer& player = Make({late});
  LogCapture log;
  player.PlayFeedbacks();
  EXPECT_THAT(Played(), ::testing::ElementsAre("1@0.000000"));
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "FeedbackPlayer on 'Feel': step 0 'win buzz' needs a delay and a duration "
                      "of 0 or more; negative ones count as 0"));
}

}  // namespace
}  // namespace engine
