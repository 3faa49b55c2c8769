// Fingers: opening them one by one on the hand's animator, the adders that open them, the level
// reset, the animation event that counts a finger, and the hand's by-index switches.
#include <gtest/gtest.h>

#include <vector>

#include <glm/glm.hpp>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/fx/Animator.h"
#include "engine/input/TouchInput.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/World.h"
#include "gameplay/nails/NailUpgradeManager.h"
#include "gameplay/nails/NailVisualController.h"
#include "gameplay/player/FingerAdder.h"
#include "gameplay/player/FingerOpenKeyEventTrigger.h"
#include "gameplay/player/NailOpener.h"
#include "gameplay/player/NailShooter.h"
#include "gameplay/player/PlayerAnimationController.h"
#include "gameplay/player/PlayerRingController.h"
#include "gameplay/player/PlayerStateController.h"
#include "gameplay/player/PlayerTypes.h"

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;
using engine::LogLevel;

namespace {

constexpr float kFingerFrame = 0.02f;

// Builds a player carrying the shooter and the hand controller, with the animator on a child model
// as its own object. Tests open fingers through the hand and read the outcome in two places: the
// animator's layer weights, which show the blend, and the shooter's fingerCount, which starts at 1
// and rises only when a finger counts as open.
class FingerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    controller.layers.resize(4);  // base pose and three finger layers
    world.CreateObject("Input").AddComponent<engine::TouchInput>();
    hub = world.CreateObject("Hub").AddComponent<ActionManager>();
    world.CreateObject("Core").AddComponentWith<CoreManager>(
        [](CoreManager& c) { c.autoStart = false; });
    player = &world.CreateObject("Player");
    player->SetTag("Player");
    player->AddComponentWith<engine::BoxCollider>(
        [](engine::BoxCollider& b) { b.isTrigger = true; });
    player->AddComponentWith<engine::Rigidbody>([](engine::Rigidbody& r) {
      // A kinematic body without gravity stays where a test puts it, yet still takes part in
      // trigger contacts with the adders.
      r.isKinematic = true;
      r.useGravity = false;
    });
    player->AddComponent<PlayerStateController>();
    player->AddComponent<NailUpgradeManager>();
    player->AddComponent<NailVisualController>();
    shooter = player->AddComponent<NailShooter>();
    engine::SceneObject& model = world.CreateObject("Model", &player->transform());
    animator = model.AddComponentWith<engine::Animator>(
        [this](engine::Animator& a) { a.controller = &controller; });
    hand = player->AddComponentWith<PlayerAnimationController>(
        [this](PlayerAnimationController& h) { h.shootHandAnimator = animator; });
    world.Step(kFingerFrame);
  }

  // Layer 0 holds the base pose and is left out, so the first entry is the first finger to open.
  std::vector<float> Weights() const {
    return {animator->GetLayerWeight(1), animator->GetLayerWeight(2), animator->GetLayerWeight(3)};
  }
  void Run(float seconds) {
    // The small slack absorbs the drift of adding 0.02 repeatedly in floats. Without it a sum that
    // lands just under the target would run one extra frame; 0.5 s is meant to be 25 steps.
    for (float t = 0.0f; t < seconds - 1e-4f; t += kFingerFrame)
      world.Step(kFingerFrame);
  }

  // Declared before the world and so destroyed after it, because the animator in that world keeps
  // a pointer to it.
  engine::AnimatorController controller;
  engine::World world;
  engine::Scene& main = world.CreateScene("Main", 1);
  ActionManager* hub = nullptr;
  engine::SceneObject* player = nullptr;
  NailShooter* shooter = nullptr;
  engine::Animator* animator = nullptr;
  PlayerAnimationController* hand = nullptr;
};

TEST_F(FingerTest, AFingerBlendsOpenAndCountsOnlyWhenFullyOpen) {
  hand->OpenFingerAnimation();
  Run(0.5f);
  EXPECT_GT(animator->GetLayerWeight(1), 0.3f);
  EXPECT_LT(animator->GetLayerWeight(1), 1.0f);
  EXPECT_EQ(shooter->fingerCount, 1);
  // Brings the total to 1.02 s, just past the end of the opening, so the count may move from 1 to
  // 2.
  Run(0.52f);
  EXPECT_EQ(Weights(), (std::vector<float>{1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(shooter->fingerCount, 2);
  EXPECT_EQ(hand->layerToOpen, 2);
}

TEST_F(FingerTest, FingersOpenInOrderAndAFourthOpeningIsRefused) {
  for (int i = 0; i < 3; ++i) {
    hand->OpenFingerAnimation();
    // Each wait outlasts a whole opening, so these never overlap. The count ends at 4: the 1 it
    // starts with plus three fingers.
    Run(1.1f);
  }
  EXPECT_EQ(Weights(), (std::vector<float>{1.0f, 1.0f, 1.0f}));
  EXPECT_EQ(shooter->fingerCount, 4);

  engine::LogCapture log;
  hand->OpenFingerAnimation();
  // Waits as long as a real opening would take, so a refused one that still counted at its end
  // would be caught.
  Run(1.1f);
  EXPECT_TRUE(log.Has(LogLevel::Error, "PlayerAnimationController has no finger left to open"));
  EXPECT_EQ(shooter->fingerCount, 4);
}

TEST_F(FingerTest, AnOverlappingOpeningCarriesOnToTheNextFinger) {
  hand->OpenFingerAnimation();
  Run(0.5f);
  hand->OpenFingerAnimation();
  Run(0.52f);  // the first completes; the second now writes to layer 2
  EXPECT_EQ(animator->GetLayerWeight(1), 1.0f);
  // The second opening has run for 0.52 s by now, and its progress shows on layer 2 as soon as the
  // first finger is done. The target layer is thus looked up while blending, not fixed when the
  // opening begins.
  EXPECT_GT(animator->GetLayerWeight(2), 0.3f);
  EXPECT_EQ(shooter->fingerCount, 2);
  Run(0.5f);
  EXPECT_EQ(Weights(), (std::vector<float>{1.0f, 1.0f, 0.0f}));
  EXPECT_EQ(shooter->fingerCount, 3);
}

TEST_F(FingerTest, NewLevelClosesEveryFingerAndDropsAnOpeningUnderWay) {
  hand->OpenFingerAnimation();
  Run(1.1f);
  hand->OpenFingerAnimation();
  Run(1.1f);
  // At the reset two fingers are open and a third is half way, so both finished and unfinished
  // openings have to be undone.
  hand->OpenFingerAnimation();
  Run(0.5f);
  hub->OnNewLevelLoaded.Raise();
  EXPECT_EQ(Weights(), (std::vector<float>{0.0f, 0.0f, 0.0f}));
  EXPECT_EQ(hand->layerToOpen, 1);
  EXPECT_EQ(shooter->fingerCount, 1);
  // Long enough for the third opening to have finished had it survived the reset, which would have
  // raised the count to 2.
  Run(1.0f);
  EXPECT_EQ(shooter->fingerCount, 1) << "the old level's opening adds nothing";

  // Opening must work again from the first layer, which shows that the reset dropped only the old
  // blend.
  hand->OpenFingerAnimation();
  Run(1.1f);
  EXPECT_EQ(Weights(), (std::vector<float>{1.0f, 0.0f, 0.0f}));
  EXPECT_EQ(shooter->fingerCount, 2);
}

TEST_F(FingerTest, AnAdderOpensOneFingerForThePlayerOnlyAndShrinksAway) {
  // Returns a Ref and not a plain pointer, because an adder removes itself and the test then asks
  // whether it still exists.
  auto place = [&](const char* name, float x) {
    engine::SceneObject& adder = world.CreateObject(name);
    adder.transform().SetPosition({x, 0.0f, 3.0f});
    adder.AddComponentWith<engine::BoxCollider>([](engine::BoxCollider& b) { b.isTrigger = true; });
    adder.AddComponent<FingerAdder>();
    return engine::Ref<engine::SceneObject>(&adder);
  };
  engine::Ref<engine::SceneObject> taken = place("Taken", 0.0f);
  engine::Ref<engine::SceneObject> left = place("Left", 10.0f);
  // Has a trigger box and a kinematic body like the player but no "Player" tag, and stands on the
  // second adder for the whole test.
  engine::SceneObject& stranger = world.CreateObject("Stranger");
  stranger.AddComponentWith<engine::BoxCollider>(
      [](engine::BoxCollider& b) { b.isTrigger = true; });
  stranger.AddComponentWith<engine::Rigidbody>([](engine::Rigidbody& r) { r.isKinematic = true; });
  stranger.transform().SetPosition({10.0f, 0.0f, 3.0f});

  player->transform().SetPosition({0.0f, 0.0f, 3.0f});
  Run(0.1f);
  EXPECT_GT(animator->GetLayerWeight(1), 0.0f) << "the player's hand started opening";
  // The collider is switched off while the adder is still shrinking, so the same adder cannot be
  // taken twice in that time.
  EXPECT_FALSE(taken->GetComponent<engine::BoxCollider>()->enabled());
  Run(0.2f);
  EXPECT_FALSE(taken) << "gone once shrunk";
  // By 1.3 s the opening has finished, and the count of 2 shows that a single finger was added.
  Run(1.0f);
  EXPECT_EQ(shooter->fingerCount, 2) << "one finger, however long the hand stood in it";
  ASSERT_TRUE(left);
  EXPECT_TRUE(left->GetComponent<engine::BoxCollider>()->enabled());
  // Full size and an enabled collider show that the stranger's contact set nothing off.
  EXPECT_EQ(left->transform().localScale(), glm::vec3(1.0f));
}

TEST_F(FingerTest, TheHandsAnimationEventCountsAFingerOnTheAncestorShooter) {
  RegisterPlayerTypes(engine::Registry::Get());
  // The trigger sits on the model while the shooter is on its parent, so the event has to climb
  // the hierarchy to be counted.
  auto* trigger = animator->sceneObject().AddComponent<FingerOpenKeyEventTrigger>();
  world.Step(kFingerFrame);
  engine::AnimationEvent event;
  event.function = "StartShootingFromOtherFinger";
  EXPECT_EQ(engine::AnimationEventTable::Get().Deliver(trigger->sceneObject(), event), 1);
  // No opening was started, so the step from 1 to 2 comes from the event alone.
  EXPECT_EQ(shooter->fingerCount, 2);
}

// NailOpener and PlayerRingController: one of a list shown by index.
template <class Switch>
void ExpectShowsOnlyTheIndexed(void (Switch::*open)(int),
                               std::vector<engine::Ref<engine::SceneObject>> Switch::*list) {
  // Pointers to members let the same checks run over two classes whose method and list names
  // differ.
  engine::World world;
  world.CreateScene("Main", 1);
  std::vector<engine::SceneObject*> items;
  auto* sw = world.CreateObject("Hand").AddComponentWith<Switch>([&](Switch& s) {
    for (int i = 0; i < 4; ++i) {
      items.push_back(&world.CreateObject("Item"));
      (s.*list).emplace_back(items.back());
    }
  });
  auto active = [&] {
    std::vector<bool> out;
    for (auto* item : items)
      out.push_back(item->activeSelf());
    return out;
  };
  (sw->*open)(2);
  EXPECT_EQ(active(), (std::vector<bool>{false, false, true, false}));
  (sw->*open)(0);
  // Going back to a lower index shows that the item opened before is hidden again.
  EXPECT_EQ(active(), (std::vector<bool>{true, false, false, false}));
  // Captured only from here, so the single error belongs to the refused call. Index 4 is one past
  // the last of four items; it hides them all instead of leaving the previous one showing.
  engine::LogCapture log;
  (sw->*open)(4);
  EXPECT_EQ(active(), (std::vector<bool>{false, false, false, false}));
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST(HandSwitchTest, RingsAndNailsShowOnlyTheIndexedOneAndRefuseOutOfRange) {
  {
    SCOPED_TRACE("rings");
    ExpectShowsOnlyTheIndexed(&PlayerRingController::OpenRing, &PlayerRingController::rings);
  }
  {
    SCOPED_TRACE("nails");
    ExpectShowsOnlyTheIndexed(&NailOpener::OpenIndexedNail, &NailOpener::nails);
  }
}

}  // namespace
