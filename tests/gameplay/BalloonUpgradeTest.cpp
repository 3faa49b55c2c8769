/*
 * Checks a pickup from its icons to the reward it gives and its removal. A helper builds the
 * pickup and steps one frame so that it chooses its icons; contacts are then passed straight to
 * its trigger hook. The reward shows up in the components on the player, and the good or bad
 * signal is recorded in a shared list. Collection takes effect at once, but shrinking and opening
 * a finger take many frames.
 */
#include "gameplay/level/BallonUpgrade.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "core/ActionManager.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "gameplay/level/NoTemplateActionManager.h"
#include "gameplay/nails/NailVisualController.h"
#include "gameplay/player/PlayerAnimationController.h"
#include "tests/support/Frame.h"

namespace {

using Type = BallonUpgrade::BallonUpgradeType;
using Upgrade = NailUpgradeManager::NailUpgrades;

using testsupport::kFrame;

class BalloonUpgradeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.CreateObject("Hub").AddComponent<Core::Managers::ActionManager>();
    auto* feedback = world.CreateObject("Feedback").AddComponent<NoTemplateActionManager>();
    // Keeps the signals in order, so a test can check both which one came and that it came once.
    feedback->GoodThingHappened.Add([this] { heard.push_back("good"); });
    feedback->BadThingHappened.Add([this] { heard.push_back("bad"); });
    // The player's contact volume is a child; the reward goes to its rigid body's object.
    auto& player = world.CreateObject("Player");
    player.AddComponentWith<engine::Rigidbody>([](auto& b) { b.isKinematic = true; });
    upgrades = player.AddComponent<NailUpgradeManager>();
    looks = player.AddComponent<NailVisualController>();
    fingers = player.AddComponent<PlayerAnimationController>();
    auto& volume = world.CreateObject("Volume", &player.transform());
    // The tag is on the child volume while the reward components are on its parent. A pickup has
    // to recognise the one and find the other through the rigid body.
    volume.SetTag("Player");
    hand = volume.AddComponent<engine::BoxCollider>();
  }

  BallonUpgrade& Pickup(Type type, Upgrade statistic = Upgrade::damage, int amount = 1,
                        bool statisticIconsOn = true) {
    auto& object = world.CreateObject("Pickup");
    object.transform().SetPosition({0, 0, 50});  // out of the hand's reach: contacts come by hand
    object.AddComponentWith<engine::BoxCollider>([](auto& b) { b.isTrigger = true; });
    auto icon = [&](const char* name) -> engine::SceneObject* {
      return &world.CreateObject(name, &object.transform());
    };
    // The order matters: it becomes powerUpList, where range is entry 0, fireRate 1 and damage 2.
    // The vector is replaced on each call, so it describes the newest pickup.
    icons = {icon("range"), icon("fireRate"), icon("damage")};
    for (engine::SceneObject* i : icons)
      i->SetActive(statisticIconsOn);
    auto* pickup = object.AddComponentWith<BallonUpgrade>([&](BallonUpgrade& p) {
      p._type = type;
      p.typeToUpgrade = statistic;
      p.amountToUpgrade = amount;
      p.indexToGive = 2;
      for (engine::SceneObject* i : icons)
        p.powerUpList.emplace_back(i);
      p.powerUpIcon = icon("powerUpIcon");
      p.moreFingerIcon = icon("moreFingerIcon");
      p.nailUpgradeIcon = icon("nailUpgradeIcon");
    });
    world.Step(kFrame);
    return *pickup;
  }
  // Joins the names of the active icons in a fixed order, with a space after each name. It reads
  // the fixture's icons, so it is right only for the pickup built last.
  std::string Shown(const BallonUpgrade& p) const {
    std::string shown;
    for (auto* group : {&p.powerUpIcon, &p.moreFingerIcon, &p.nailUpgradeIcon}) {
      if ((*group)->activeSelf()) shown += (*group)->name() + " ";
    }
    for (engine::SceneObject* i : icons) {
      if (i->activeSelf()) shown += i->name() + " ";
    }
    return shown;
  }
  void Touch(BallonUpgrade& pickup, engine::Collider& by) {
    engine::ComponentHooks::TriggerEnter(pickup, by);
  }

  engine::World world;
  std::vector<std::string> heard;
  NailUpgradeManager* upgrades = nullptr;
  NailVisualController* looks = nullptr;
  PlayerAnimationController* fingers = nullptr;
  engine::BoxCollider* hand = nullptr;
  std::vector<engine::SceneObject*> icons;
};

// Kind 9 matches no group, so none of the three group icons is shown and the statistic icons keep
// their state.
TEST_F(BalloonUpgradeTest, ItsKindChoosesTheIconGroupShown) {
  struct Case {
    Type type;
    Upgrade statistic;
    const char* shown;
  };
  // Statistic icons other than the chosen one stay as the template has them (here: on).
  const Case cases[] = {
      {Type::powerUp, Upgrade::range, "powerUpIcon range fireRate damage "},
      {Type::moreFinger, Upgrade::range, "moreFingerIcon range fireRate damage "},
      {Type::nailUpgrade, Upgrade::range, "nailUpgradeIcon range fireRate damage "},
      {static_cast<Type>(9), Upgrade::range, "range fireRate damage "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    EXPECT_EQ(Shown(Pickup(c.type, c.statistic)), c.shown);
  }
  // With the template's statistic icons off, only the chosen one comes on.
  for (auto [statistic, entry] :
       {std::pair{Upgrade::range, 0}, {Upgrade::fireRate, 1}, {Upgrade::damage, 2}}) {
    Pickup(Type::powerUp, statistic, 1, /*statisticIconsOn=*/false);
    // For fireRate only k = 1 may be active, which ties the statistic to its place in the list.
    for (int k = 0; k < 3; ++k)
      EXPECT_EQ(icons[k]->activeSelf(), k == entry) << k;
  }
}

TEST_F(BalloonUpgradeTest, APowerUpIsCollectedOnceAndThenShrinksAway) {
  // Range starts at level 1, so taking 2 away is held at 1. The level alone would not show the
  // pickup was collected; the "bad" signal does.
  BallonUpgrade& pickup = Pickup(Type::powerUp, Upgrade::range, -2);
  engine::Ref<engine::SceneObject> object = &pickup.sceneObject();
  Touch(pickup, *hand);
  // A second contact in the same frame, before the shrinking object is gone, must add no second
  // signal.
  Touch(pickup, *hand);
  EXPECT_EQ(upgrades->rangeLevel, 1);
  EXPECT_EQ(heard, std::vector<std::string>{"bad"});
  EXPECT_FALSE(pickup.GetComponent<engine::BoxCollider>()->enabled());
  for (int i = 0; i < 35; ++i)
    world.Step(kFrame);
  EXPECT_FALSE(object);
}

// 7 + INT_MAX does not fit in an int. A wrapped sum would be negative and end at the bottom,
// whereas the level must stop at its top of 100.
TEST_F(BalloonUpgradeTest, AHugeAmountTakesTheStatisticToItsTopInsteadOfWrappingRound) {
  upgrades->damageLevel = 7;
  Touch(Pickup(Type::powerUp, Upgrade::damage, INT_MAX), *hand);
  EXPECT_EQ(upgrades->damageLevel, 100);
  EXPECT_EQ(heard, std::vector<std::string>{"good"});
}

TEST_F(BalloonUpgradeTest, FingerAndShapeRewardsReachThePlayer) {
  Touch(Pickup(Type::nailUpgrade), *hand);
  // The index comes from the pickup's indexToGive, which the helper sets to 2.
  EXPECT_EQ(looks->ReturnNailVisual().index, 2);
  engine::LogCapture log;  // this player has no shooter to hand the finger to
  Touch(Pickup(Type::moreFinger), *hand);
  EXPECT_EQ(fingers->layerToOpen, 1);  // counts only once the opening has finished
  // Covers the whole opening of the finger; the layer moves from 1 to 2 only at its end.
  for (int i = 0; i < 62; ++i)
    world.Step(kFrame);
  EXPECT_EQ(fingers->layerToOpen, 2);
}

TEST_F(BalloonUpgradeTest, NailsAndUnknownKindsCollectNothing) {
  BallonUpgrade& pickup = Pickup(Type::powerUp, Upgrade::damage, 3);
  auto& nail = world.CreateObject("Nail");
  // A nail's tag instead of the player's: the contact must leave the pickup for the hand to
  // collect later.
  nail.SetTag("FingerNail");
  Touch(pickup, *nail.AddComponent<engine::BoxCollider>());
  EXPECT_FALSE(pickup.isCollected());

  // Kind 5 has no reward. The contact is reported as an error and leaves the pickup uncollected
  // with its collider on.
  BallonUpgrade& odd = Pickup(static_cast<Type>(5));
  engine::LogCapture log;
  Touch(odd, *hand);
  EXPECT_TRUE(
      log.Has(engine::LogLevel::Error, "BallonUpgrade 'Pickup': reward type 5 is out of range"));
  EXPECT_FALSE(odd.isCollected());
  EXPECT_TRUE(odd.GetComponent<engine::BoxCollider>()->enabled());
  // Still the starting level, so neither the nail's contact nor the unknown kind applied an
  // amount.
  EXPECT_EQ(upgrades->damageLevel, 1);
}

}  // namespace
