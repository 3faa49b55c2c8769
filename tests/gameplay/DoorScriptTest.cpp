/*
 * Tests upgrade gates with real trigger contacts: the player is placed on a gate and the world is
 * stepped, so physics decides which gates are touched. Taking a gate changes one statistic on the
 * player, switches off that gate's collider and those of close neighbours at once, and removes
 * their objects some frames later. Gates need one step to set themselves up before the player
 * reaches them. Statistics start at level 1, and the expected levels build on that.
 */
#include "gameplay/nails/DoorScript.h"

#include <gtest/gtest.h>

#include "core/ActionManager.h"
#include "engine/fx/Material.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/World.h"
#include "engine/ui/UIImage.h"
#include "gameplay/level/GoodBadFeedbackGiver.h"
#include "gameplay/level/NoTemplateActionManager.h"
#include "gameplay/nails/NailUpgradeManager.h"

namespace {

using Upgrade = NailUpgradeManager::NailUpgrades;

constexpr float kDoorFrame = 0.02f;
// All six colours differ, so a mesh, emission or sprite colour put in another's place fails the
// comparison.
const glm::vec4 kGood{0, 1, 0, 1}, kGoodEmission{0, 0.5f, 0, 1}, kGoodSprite{0, 0.8f, 0, 1};
const glm::vec4 kBad{1, 0, 0, 1}, kBadEmission{0.5f, 0, 0, 1}, kBadSprite{0.8f, 0, 0, 1};

class DoorScriptTest : public ::testing::Test {
 protected:
  void SetUp() override {
    world.CreateObject("hub").AddComponent<Core::Managers::ActionManager>();
    world.CreateObject("feedback").AddComponent<NoTemplateActionManager>();
    engine::SceneObject& player = world.CreateObject("player");
    player.SetTag("Player");
    // Ten units in front of the gates at z = 0, so nothing is touched until a test moves the
    // player.
    player.transform().SetPosition({0, 0, -10});
    player.AddComponentWith<engine::Rigidbody>([](engine::Rigidbody& b) { b.isKinematic = true; });
    // Half a unit wide, so the hand reaches 0.25 to either side of its position. The seam test
    // depends on this.
    player.AddComponentWith<engine::BoxCollider>([](engine::BoxCollider& c) {
      c.size = {0.5f, 0.5f, 0.5f};
    });
    upgrades = player.AddComponent<NailUpgradeManager>();
  }

  DoorScript& Gate(const char* name, glm::vec3 at, Upgrade type, int amount,
                   glm::vec3 size = {1, 1, 0.2f}, glm::vec3 centre = {0, 0, 0}) {
    engine::SceneObject& o = world.CreateObject(name);
    o.SetLayer(DoorScript::kGateLayer);
    o.transform().SetPosition(at);
    o.AddComponentWith<engine::BoxCollider>([&](engine::BoxCollider& c) {
      c.size = size;
      c.center = centre;
      c.isTrigger = true;
    });
    // The texts, mesh and sprite are objects of their own and not children of the gate, which
    // refers to them through the fields set below.
    auto* upgradeText = world.CreateObject("upgradeText").AddComponent<engine::WorldText>();
    auto* amountText = world.CreateObject("amountText").AddComponent<engine::WorldText>();
    auto* mesh = world.CreateObject("mesh").AddComponent<engine::MeshRenderer>();
    auto* sprite = world.CreateObject("sprite").AddComponent<engine::SpriteRenderer>();
    return *o.AddComponentWith<DoorScript>([&](DoorScript& d) {
      d.upgradeType = type;
      d.upgradeAmount = amount;
      d.upgradeText = upgradeText;
      d.amountText = amountText;
      d.doorMesh = mesh;
      d._spriteRenderer = sprite;
      d.goodColor = kGood;
      d.goodEmissionColor = kGoodEmission;
      d.goodSpColor = kGoodSprite;
      d.badColor = kBad;
      d.badEmissionColor = kBadEmission;
      d.badSpColor = kBadSprite;
    });
  }

  // Puts the player straight onto the gate without crossing the space between, so no other gate is
  // touched on the way. The single step delivers the contact.
  void PassThrough(const DoorScript& gate) {
    upgrades->transform().SetPosition(gate.transform().position());
    world.Step(kDoorFrame);
  }
  // Advances in whole steps until the time is reached; 0.6 s is about 30 of them.
  void Run(float seconds) {
    for (float t = 0; t < seconds; t += kDoorFrame)
      world.Step(kDoorFrame);
  }

  engine::World world;
  NailUpgradeManager* upgrades = nullptr;
};

TEST_F(DoorScriptTest, GateShowsItsStatisticAmountAndGoodOrBadColours) {
  struct Case {
    Upgrade type;
    int amount;
    const char* name;
    const char* amountLabel;
    bool good;
  };
  // Only amounts above zero get a plus sign and the good colours. The unknown type 9 shows an
  // empty name but is still coloured by its amount.
  const Case cases[] = {
      {Upgrade::fireRate, 2, "Fire Rate", "+2", true}, {Upgrade::damage, 1, "Damage", "+1", true},
      {Upgrade::range, 0, "Range", "0", false},  // zero counts as bad
      {Upgrade::damage, -1, "Damage", "-1", false},    {static_cast<Upgrade>(9), 3, "", "+3", true},
  };
  std::vector<DoorScript*> gates;
  float x = 0;
  // x grows before it is used, so the gates stand at 10, 20 and so on up to 50, well apart from
  // one another.
  for (const Case& c : cases)
    gates.push_back(&Gate(c.name, {x += 10, 0, 0}, c.type, c.amount));
  world.Step(kDoorFrame);

  for (std::size_t i = 0; i < gates.size(); ++i) {
    const Case& c = cases[i];
    DoorScript* gate = gates[i];
    SCOPED_TRACE(c.amountLabel);
    EXPECT_EQ(gate->upgradeText->text(), c.name);
    EXPECT_EQ(gate->amountText->text(), c.amountLabel);
    engine::Material& material = gate->doorMesh->material();
    EXPECT_EQ(material.color(), c.good ? kGood : kBad);
    EXPECT_EQ(material.GetColor("_EmissionColor"), c.good ? kGoodEmission : kBadEmission);
    EXPECT_EQ(gate->_spriteRenderer->color, c.good ? kGoodSprite : kBadSprite);
  }
}

TEST_F(DoorScriptTest, TakingAGateRemovesItsNeighbourButNotAGateFurtherAway) {
  DoorScript& taken = Gate("taken", {0, 0, 0}, Upgrade::damage, 2);
  DoorScript& neighbour = Gate("neighbour", {-2.5f, 0, 0}, Upgrade::range, 5);
  DoorScript& far = Gate("far", {4, 0, 0}, Upgrade::fireRate, 3);
  // The objects are destroyed during the run below, so these references are taken now to show
  // which ones are gone.
  engine::Ref<engine::SceneObject> takenObject = &taken.sceneObject();
  engine::Ref<engine::SceneObject> neighbourObject = &neighbour.sceneObject();
  engine::Ref<engine::SceneObject> farObject = &far.sceneObject();
  world.Step(kDoorFrame);

  PassThrough(taken);
  // Level 1 plus the gate's 2. The neighbour's 5 must not be added to range although that gate
  // disappears too.
  EXPECT_EQ(upgrades->damageLevel, 3);
  EXPECT_EQ(upgrades->rangeLevel, 1) << "only the taken gate's change applies";
  EXPECT_EQ(upgrades->fireRateLevel, 1);
  // Both colliders are off within the step of the contact, so the neighbour cannot be taken while
  // it is still shrinking.
  EXPECT_FALSE(taken.GetComponent<engine::Collider>()->enabled());
  EXPECT_FALSE(neighbour.GetComponent<engine::Collider>()->enabled());

  Run(0.6f);
  EXPECT_FALSE(takenObject);
  EXPECT_FALSE(neighbourObject);
  ASSERT_TRUE(farObject);
  EXPECT_TRUE(far.GetComponent<engine::Collider>()->enabled());
  // A gate being removed shrinks, so full scale shows that the far one was never started on its
  // way out.
  EXPECT_EQ(far.transform().localScale(), glm::vec3(1.0f));
}

TEST_F(DoorScriptTest, NeighbourReachRunsBetweenGatePositionsNotToTheOtherGatesSurface) {
  // Gates as shipped: 2.3 wide, their boxes standing on their positions.
  const glm::vec3 size{2.3f, 2.6f, 0.5f}, centre{0, 1.3f, 0};
  DoorScript& taken = Gate("taken", {0, 0, 0}, Upgrade::damage, 2, size, centre);
  DoorScript& neighbour = Gate("neighbour", {2.5f, 0, 0}, Upgrade::range, 5, size, centre);
  DoorScript& far = Gate("far", {-4, 0, 0}, Upgrade::fireRate, 3, size, centre);
  world.Step(kDoorFrame);

  // Off centre towards the far gate, yet the hand covers x from -0.75 to -0.25 and touches only
  // the taken gate, whose box runs from -1.15 to 1.15. The far gate's box ends at -2.85.
  upgrades->transform().SetPosition({-0.5f, 0.5f, 0});
  world.Step(kDoorFrame);
  EXPECT_EQ(upgrades->damageLevel, 3);
  EXPECT_FALSE(taken.GetComponent<engine::Collider>()->enabled());
  EXPECT_FALSE(neighbour.GetComponent<engine::Collider>()->enabled()) << "2.5 apart: removed";
  EXPECT_TRUE(far.GetComponent<engine::Collider>()->enabled()) << "4 apart: stays";
  Run(0.6f);
  EXPECT_EQ(far.transform().localScale(), glm::vec3(1.0f));
}

TEST_F(DoorScriptTest, HandTouchingBothGatesOfAPairTakesTheOneWhoseCentreIsNearer) {
  // Two shipped-width gates side by side; the hand (0.5 wide) straddles the seam at x = 0, at
  // 0.215 93 % inside the right one.
  struct Case {
    float handX;
    const char* taken;
  };
  // The hand overlaps both gates in all three rows. At 0.05 it is 1.1 from the right centre and
  // 1.2 from the left one, so even this small offset decides.
  const Case cases[] = {{0.215f, "right"}, {-0.2f, "left"}, {0.05f, "right"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.handX);
    const glm::vec3 size{2.3f, 1, 0.5f};
    // Listed first, so its hook comes first.
    DoorScript& left = Gate("left", {-1.15f, 0, 0}, Upgrade::damage, 2, size);
    DoorScript& right = Gate("right", {1.15f, 0, 0}, Upgrade::range, 5, size);
    // Puts the levels back to 1, otherwise the gains of one row would carry over into the next.
    upgrades->OnNewLevelLoaded();
    // The hand still stands at the seam from the row before and would touch the new gates during
    // their set-up step.
    upgrades->transform().SetPosition({0, 0, -10});
    world.Step(kDoorFrame);

    upgrades->transform().SetPosition({c.handX, 0, 0});
    world.Step(kDoorFrame);
    const bool tookRight = std::string(c.taken) == "right";
    EXPECT_EQ(upgrades->damageLevel, tookRight ? 1 : 3);
    EXPECT_EQ(upgrades->rangeLevel, tookRight ? 6 : 1);
    // The centres are 2.3 apart, so the gate not taken is removed as a neighbour and gives nothing
    // afterwards.
    EXPECT_FALSE(left.GetComponent<engine::Collider>()->enabled());
    EXPECT_FALSE(right.GetComponent<engine::Collider>()->enabled());
    // Lets both gates disappear before the next pair is built in the same place.
    Run(0.6f);
  }
}

// The stranger has a body, a collider and an upgrade manager just like the player. Only the tag is
// missing, so the tag must decide.
TEST_F(DoorScriptTest, OnlyThePlayerTakesAGate) {
  DoorScript& gate = Gate("gate", {0, 0, 0}, Upgrade::damage, 2);
  engine::SceneObject& stranger = world.CreateObject("stranger");
  stranger.transform().SetPosition({0, 0, -10});
  stranger.AddComponentWith<engine::Rigidbody>([](engine::Rigidbody& b) { b.isKinematic = true; });
  stranger.AddComponent<engine::BoxCollider>();
  stranger.AddComponent<NailUpgradeManager>();
  world.Step(kDoorFrame);

  stranger.transform().SetPosition({0, 0, 0});
  // Lasts as long as the removal of a taken gate, so a gate taken by mistake would be gone or
  // shrinking by now.
  Run(0.6f);
  EXPECT_TRUE(gate.GetComponent<engine::Collider>()->enabled());
  EXPECT_EQ(stranger.GetComponent<NailUpgradeManager>()->damageLevel, 1);
}

TEST_F(DoorScriptTest, GoodGateFlashesAndABadGateRightAfterDoesNotReplaceTheFlash) {
  auto* image = world.CreateObject("flash").AddComponent<engine::UIImage>();
  world.CreateObject("giver").AddComponentWith<GoodBadFeedbackGiver>([&](GoodBadFeedbackGiver& g) {
    g.feedBackImage = image;
    // Both colours have zero opacity, so whatever is visible comes from the fade towards 0.8.
    g.goodColor = {0, 1, 0, 0};
    g.badColor = {1, 0, 0, 0};
    g.fadeToAmount = 0.8f;
  });
  DoorScript& good = Gate("good", {0, 0, 0}, Upgrade::damage, 1);
  // Ten units behind the good gate and so beyond neighbour reach; it is still there to be taken
  // during the flash.
  DoorScript& bad = Gate("bad", {0, 0, 10}, Upgrade::range, -2);
  world.Step(kDoorFrame);

  PassThrough(good);
  Run(0.3f);
  const float alphaMidFlash = image->color.a;
  EXPECT_GT(alphaMidFlash, 0.0f);
  PassThrough(bad);
  // Range is already at its lowest level of 1, so the -2 leaves it there.
  EXPECT_EQ(upgrades->rangeLevel, 1);
  EXPECT_EQ(glm::vec3(image->color), glm::vec3(0, 1, 0)) << "the bad gate must not recolour";
  // A flash started again from the bad colour would fall back to zero opacity, so the value must
  // not be below the one sampled before.
  EXPECT_GE(image->color.a, alphaMidFlash);
}

}  // namespace
