#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/LayerMask.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using ::testing::UnorderedElementsAre;
using Trace = std::vector<std::string>;

constexpr float kContactStep = 0.02f;

// Writes "label enter other" etc. for every contact hook; `onEnter` runs inside OnTriggerEnter.
class ContactProbe : public Component {
 public:
  ContactProbe(Trace& trace, std::string label) : _trace(trace), _label(std::move(label)) {}
  std::function<void(Collider&)> onEnter;
  Collision lastCollision;

 protected:
  void OnTriggerEnter(Collider& other) override {
    Note("enter", other);
    if (onEnter) onEnter(other);
  }
  void OnTriggerExit(Collider& other) override { Note("exit", other); }
  void OnCollisionEnter(const Collision& c) override {
    Note("hit", *c.collider);
    lastCollision = c;
  }
  void OnCollisionExit(const Collision& c) override { Note("unhit", *c.collider); }

 private:
  void Note(const char* what, Collider& other) {
    _trace.push_back(_label + " " + what + " " + other.sceneObject().name());
  }
  Trace& _trace;
  std::string _label;
};

class PhysicsContactTest : public ::testing::Test {
 protected:
  void Steps(int n) {
    for (int i = 0; i < n; ++i)
      world.Step(kContactStep);
  }
  // A static sphere trigger (a balloon) with a probe.
  SceneObject& Balloon(const char* name, glm::vec3 at, float radius = 0.5f) {
    SceneObject& o = world.CreateObject(name);
    o.transform().SetPosition(at);
    o.AddComponentWith<SphereCollider>([&](SphereCollider& c) {
      c.radius = radius;
      c.isTrigger = true;
    });
    o.AddComponent<ContactProbe>(trace, name);
    return o;
  }
  // A solid box on a kinematic body (a nail) with a probe.
  SceneObject& Nail(const char* name, glm::vec3 at) {
    SceneObject& o = world.CreateObject(name);
    o.transform().SetPosition(at);
    o.AddComponentWith<Rigidbody>([](Rigidbody& b) { b.isKinematic = true; });
    o.AddComponentWith<BoxCollider>([](BoxCollider& c) { c.size = {0.2f, 0.2f, 0.6f}; });
    o.AddComponent<ContactProbe>(trace, name);
    return o;
  }

  World world;
  Trace trace;
};

TEST_F(PhysicsContactTest, TriggerEnteredOnceReportsOnceAndExitOnce) {
  Balloon("balloon", {0, 0, 2});
  SceneObject& nail = Nail("nail", {0, 0, 0});
  // 0.1 per step: the nail spends several steps inside the balloon.
  for (int i = 0; i < 40; ++i) {
    nail.transform().Translate({0, 0, 0.1f}, Space::World);
    world.Step(kContactStep);
  }
  EXPECT_THAT(trace, ElementsAre("balloon enter nail", "nail enter balloon", "balloon exit nail",
                                 "nail exit balloon"));
}

TEST_F(PhysicsContactTest, HooksReachTheRigidBodyObjectWhenTheColliderIsOnAChild) {
  Balloon("gate", {0, 0, 0});
  SceneObject& player = world.CreateObject("player");
  player.transform().SetPosition({0, 0, -5});
  player.AddComponentWith<Rigidbody>([](Rigidbody& b) { b.isKinematic = true; });
  player.AddComponent<ContactProbe>(trace, "player");
  player.AddComponent<ContactProbe>(trace, "disabled player")->SetEnabled(false);
  SceneObject& volume = world.CreateObject("volume", &player.transform());
  auto* box = volume.AddComponent<BoxCollider>();
  volume.AddComponent<ContactProbe>(trace, "volume");
  EXPECT_EQ(box->attachedRigidbody(), player.GetComponent<Rigidbody>());

  player.transform().SetPosition({0, 0, 0});  // the body moves, the child collider with it
  world.Step(kContactStep);
  EXPECT_THAT(trace, ElementsAre("gate enter volume", "volume enter gate", "player enter gate"));
}

TEST_F(PhysicsContactTest, ColliderCarriedUnderABodyByItsParentBelongsToIt) {
  Balloon("balloon", {0, 0, 0});
  SceneObject& holder = world.CreateObject("holder");
  SceneObject& shield = Balloon("shield", {0, 0, 0});  // static on static: nothing to report
  shield.transform().SetParent(&holder.transform());
  Steps(1);
  EXPECT_THAT(trace, IsEmpty());

  SceneObject& player = world.CreateObject("player");
  auto* body = player.AddComponentWith<Rigidbody>([](Rigidbody& b) { b.isKinematic = true; });
  holder.transform().SetParent(&player.transform());
  Steps(1);
  EXPECT_EQ(shield.GetComponent<Collider>()->attachedRigidbody(), body);
  EXPECT_THAT(trace, ElementsAre("balloon enter shield", "shield enter balloon"));
}

TEST_F(PhysicsContactTest, ColliderFollowsABodyGainedOrLostTwoParentsUp) {
  Balloon("balloon", {0, 0, 0});
  SceneObject& top = world.CreateObject("top");
  SceneObject& middle = world.CreateObject("middle", &top.transform());
  SceneObject& shield = Balloon("shield", {0, 0, 0});
  shield.transform().SetParent(&middle.transform());
  SceneObject& player = world.CreateObject("player");
  auto* body = player.AddComponentWith<Rigidbody>([](Rigidbody& b) { b.isKinematic = true; });
  Steps(1);
  auto* collider = shield.GetComponent<Collider>();
  EXPECT_EQ(collider->attachedRigidbody(), nullptr);

  top.transform().SetParent(&player.transform());  // only the top of the chain moves
  Steps(1);
  EXPECT_EQ(collider->attachedRigidbody(), body);
  EXPECT_THAT(trace, ElementsAre("balloon enter shield", "shield enter balloon"));

  trace.clear();
  top.transform().SetParent(nullptr);  // static again: static pairs are never examined
  Steps(1);
  EXPECT_EQ(collider->attachedRigidbody(), nullptr);
  EXPECT_THAT(trace, ElementsAre("balloon exit shield", "shield exit balloon"));
}

TEST_F(PhysicsContactTest, StaticPairsAndCollidersOfOneBodyNeverMeet) {
  Balloon("a", {0, 0, 0});
  Balloon("b", {0.2f, 0, 0});
  SceneObject& body = Nail("body", {5, 0, 0});
  SceneObject& part = world.CreateObject("part", &body.transform());
  part.AddComponentWith<SphereCollider>([](SphereCollider& c) { c.isTrigger = true; });
  part.AddComponent<ContactProbe>(trace, "part");
  Steps(3);
  EXPECT_THAT(trace, IsEmpty());
  EXPECT_EQ(world.Service<PhysicsWorld>().contactCount(), 0);
}

TEST_F(PhysicsContactTest, IgnoredLayersPassThroughAndMeetAgainWhenAllowed) {
  PhysicsWorld& physics = world.Service<PhysicsWorld>();
  physics.IgnoreLayerCollision(8, 9);
  Balloon("balloon", {0, 0, 0}).SetLayer(8);
  SceneObject& nail = Nail("nail", {0, 0, 5});
  nail.SetLayer(9);
  nail.transform().SetPosition({0, 0, 0});
  Steps(2);
  EXPECT_THAT(trace, IsEmpty());

  physics.IgnoreLayerCollision(8, 9, false);  // still overlapping: meets at the next step
  Steps(1);
  EXPECT_THAT(trace, ElementsAre("balloon enter nail", "nail enter balloon"));
}

// Each way out of play ends the contact without an exit; coming back while still overlapping
// enters again.
struct LeaveCase {
  const char* name;
  std::function<void(SceneObject& nail)> leave;
  std::function<void(SceneObject& nail)> back;
};

TEST_F(PhysicsContactTest, ALayerThatIgnoresItselfStillMeetsTheOthers) {
  world.Service<PhysicsWorld>().IgnoreLayerCollision(8, 8);
  Balloon("balloon", {0, 0, 0});
  Nail("a", {0, 0, 5}).SetLayer(8);
  Nail("b", {0, 0, 5}).SetLayer(8);  // on top of the other, from the start
  Steps(1);
  EXPECT_THAT(trace, IsEmpty());

  // Moved in one piece through the same steps, as a volley flies.
  for (const char* name : {"a", "b"})
    world.FindObject(name)->transform().SetPosition({0, 0, 0.1f});
  Steps(1);
  EXPECT_THAT(trace, ::testing::UnorderedElementsAre("balloon enter a", "a enter balloon",
                                                     "balloon enter b", "b enter balloon"));
}

TEST_F(PhysicsContactTest, LayersThatIgnoreThemselvesMeetEachOtherAndThemselvesOnceAllowed) {
  PhysicsWorld& physics = world.Service<PhysicsWorld>();
  physics.IgnoreLayerCollision(8, 8);
  physics.IgnoreLayerCollision(9, 9);
  Balloon("other", {0, 0, 0}).SetLayer(9);
  Balloon("twin", {0, 0, 5}).SetLayer(8);
  SceneObject& nail = Nail("nail", {0, 0, 5});
  nail.SetLayer(8);
  Steps(1);
  EXPECT_THAT(trace, IsEmpty());

  nail.transform().SetPosition({0, 0, 0});  // into the other layer's balloon
  Steps(1);
  EXPECT_THAT(trace, ElementsAre("other enter nail", "nail enter other"));
  trace.clear();

  // Allowed to meet itself, the layer finds its own pairs on the next move.
  physics.IgnoreLayerCollision(8, 8, false);
  nail.transform().SetPosition({0, 0, 5});
  Steps(1);
  EXPECT_THAT(trace, ::testing::UnorderedElementsAre("other exit nail", "nail exit other",
                                                     "twin enter nail", "nail enter twin"));
}

class PhysicsLeaveTest : public PhysicsContactTest,
                         public ::testing::WithParamInterface<LeaveCase> {};

TEST_P(PhysicsLeaveTest, LeavingPlayEndsTheContactSilentlyAndReturningEntersAgain) {
  Balloon("balloon", {0, 0, 0});
  SceneObject& holder = world.CreateObject("holder");
  SceneObject& nail = Nail("nail", {0, 0, 0});
  nail.transform().SetParent(&holder.transform());
  Steps(1);
  ASSERT_EQ(trace.size(), 2u);
  trace.clear();

  GetParam().leave(nail);
  Steps(3);
  EXPECT_THAT(trace, IsEmpty());

  GetParam().back(nail);
  Steps(1);
  EXPECT_THAT(trace, ElementsAre("balloon enter nail", "nail enter balloon"));
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PhysicsLeaveTest,
    ::testing::Values(
        LeaveCase{"DisableCollider",
                  [](SceneObject& n) { n.GetComponent<BoxCollider>()->SetEnabled(false); },
                  [](SceneObject& n) { n.GetComponent<BoxCollider>()->SetEnabled(true); }},
        LeaveCase{"DeactivateObject", [](SceneObject& n) { n.SetActive(false); },
                  [](SceneObject& n) { n.SetActive(true); }},
        LeaveCase{"DeactivateParent",
                  [](SceneObject& n) { n.transform().parent()->sceneObject().SetActive(false); },
                  [](SceneObject& n) { n.transform().parent()->sceneObject().SetActive(true); }}),
    [](const ::testing::TestParamInfo<LeaveCase>& info) { return info.param.name; });

TEST_F(PhysicsContactTest, PooledObjectFlippedOffAndOnBetweenStepsEntersAgain) {
  Balloon("balloon", {0, 0, 0});
  SceneObject& nail = Nail("nail", {0, 0, 0});
  Steps(1);
  trace.clear();
  nail.SetActive(false);
  nail.SetActive(true);
  Steps(1);
  EXPECT_THAT(trace, ElementsAre("balloon enter nail", "nail enter balloon"));
}

TEST_F(PhysicsContactTest, ColliderEnabledWhereABodyAlreadyStandsEnters) {
  // A pooled pickup switched on under the player: nothing moves, yet the contact is found.
  SceneObject& pickup = Balloon("pickup", {0, 0, 0});
  pickup.GetComponent<SphereCollider>()->SetEnabled(false);
  SceneObject& player = Nail("player", {0, 0, 30});
  Steps(1);
  player.transform().SetPosition({0, 0, 0});
  Steps(20);  // the broadphase settles with the pickup still off
  EXPECT_THAT(trace, IsEmpty());
  pickup.GetComponent<SphereCollider>()->SetEnabled(true);
  Steps(1);
  EXPECT_THAT(trace, ElementsAre("pickup enter player", "player enter pickup"));
}

TEST_F(PhysicsContactTest, ALevelBuiltInOneGoIsSeenByQueriesAndContactsFromItsFirstStep) {
  // New colliders join the broadphase in a batch at the next sync: until then queries must still
  // see them, a collider gone before the sync must leave nothing, and a reused slot must work.
  for (int i = 0; i < 300; ++i)
    Balloon(("b" + std::to_string(i)).c_str(), {static_cast<float>(i % 3), 0, 2.0f * i});
  SceneObject& gone = Balloon("gone", {0, 0, -10});
  world.DestroyNow(gone);
  Balloon("reused", {0, 0, -20});  // takes the slot "gone" left
  auto& physics = world.Service<PhysicsWorld>();
  std::vector<Collider*> found;
  EXPECT_EQ(physics.OverlapSphere({1, 0, 300}, 0.6f, LayerMask::kEverything, found), 1);
  EXPECT_EQ(physics.OverlapSphere({0, 0, -10}, 0.6f, LayerMask::kEverything, found), 0);
  EXPECT_EQ(physics.activeColliderCount(), 301);

  Nail("nail", {2, 0, 598});
  Nail("nail2", {0, 0, -20});
  Steps(1);
  // Pairs by place (the nearer along z first), each side in the order its collider came.
  EXPECT_THAT(trace, ElementsAre("reused enter nail2", "nail2 enter reused", "b299 enter nail",
                                 "nail enter b299"));
}

TEST_F(PhysicsContactTest, AStepsContactsGoOutByPlaceWhateverOrderTheCollidersCameIn) {
  // One nail reaching two balloons at once and another nail a third, built in one order, then the
  // same scene again in the other, on slots that the first one's colliders left behind.
  const auto play = [&](bool reversed) {
    trace.clear();
    std::vector<SceneObject*> made;
    const auto make = [&](const char* name, glm::vec3 at, bool isNail) {
      if (!isNail) {
        made.push_back(&Balloon(name, at));
        return;
      }
      SceneObject& o = world.CreateObject(name);  // no probe: only the balloons report
      o.transform().SetPosition(at);
      o.AddComponentWith<Rigidbody>([](Rigidbody& b) { b.isKinematic = true; });
      o.AddComponentWith<BoxCollider>([](BoxCollider& c) { c.size = {0.2f, 0.2f, 0.6f}; });
      made.push_back(&o);
    };
    struct Part {
      const char* name;
      glm::vec3 at;
      bool isNail;
    };
    std::vector<Part> parts = {{"near", {0, 0, 1.0f}, false},
                               {"far", {0, 0, 1.6f}, false},
                               {"side", {3, 0, 1.2f}, false},
                               {"n1", {0, 0, 1.3f}, true},
                               {"n2", {3, 0, 1.2f}, true}};
    if (reversed) std::reverse(parts.begin(), parts.end());
    for (const Part& part : parts)
      make(part.name, part.at, part.isNail);
    Steps(1);
    for (SceneObject* o : made)
      world.DestroyNow(*o);
    Steps(1);
    return trace;
  };
  const Trace first = play(false);
  EXPECT_THAT(first, ElementsAre("near enter n1", "side enter n2", "far enter n1"));
  EXPECT_EQ(play(true), first);
}

TEST_F(PhysicsContactTest, GateTakenInsideItsEnterHookRemovesOnlyItsNeighbour) {
  auto gate = [&](const char* name, float x, int layer) -> SceneObject& {
    SceneObject& o = world.CreateObject(name);
    o.SetLayer(layer);
    o.transform().SetPosition({x, 0, 0});
    o.AddComponentWith<BoxCollider>([](BoxCollider& c) {
      c.size = {0.5f, 2.0f, 0.2f};
      c.isTrigger = true;
    });
    return o;
  };
  constexpr int kGateLayer = 11;
  SceneObject& taken = gate("taken", 0.0f, kGateLayer);
  gate("neighbour", 2.5f, kGateLayer);
  gate("far", 4.0f, kGateLayer);
  gate("other layer", 1.0f, 0);
  std::vector<std::string> removed;
  auto* probe = taken.AddComponent<ContactProbe>(trace, "taken");
  probe->onEnter = [&](Collider&) {
    taken.GetComponent<BoxCollider>()->SetEnabled(false);
    std::vector<Collider*> near;
    world.Service<PhysicsWorld>().OverlapSphere(taken.transform().position(), 3.0f,
                                                LayerMask::GetMask(kGateLayer), near);
    for (Collider* c : near)
      removed.push_back(c->sceneObject().name());
  };
  SceneObject& player = Nail("player", {0, 0, -2});
  player.transform().SetPosition({0, 0, 0});
  Steps(1);
  player.transform().SetPosition({0, 0, 5});
  Steps(2);

  EXPECT_THAT(removed, ElementsAre("neighbour"));
  // The gate's collider went off inside the hook: the player's side of that contact is dropped,
  // and leaving reports nothing.
  EXPECT_THAT(trace, ElementsAre("taken enter player"));
}

TEST_F(PhysicsContactTest, AHookSeesWhatElseTheSameStepTouched) {
  // A hand reaching two gates in one step: the first gate's hook can ask about the second.
  SceneObject& left = Balloon("left", {-0.5f, 0, 0});
  SceneObject& right = Balloon("right", {0.5f, 0, 0});
  SceneObject& far = Balloon("far", {5, 0, 0});
  SceneObject& hand = Nail("hand", {0, 0, -5});
  auto* physics = &world.Service<PhysicsWorld>();
  auto* leftCollider = left.GetComponent<Collider>();
  auto* rightCollider = right.GetComponent<Collider>();
  auto* handCollider = hand.GetComponent<Collider>();
  std::vector<bool> seen;
  left.GetComponent<ContactProbe>()->onEnter = [&](Collider& other) {
    seen = {physics->AreTouching(other, *rightCollider),
            physics->AreTouching(*rightCollider, other),
            physics->AreTouching(other, *far.GetComponent<Collider>()),
            physics->AreTouching(other, other)};
    // Ended inside the hook: over at once, though the step found it.
    rightCollider->SetEnabled(false);
    seen.push_back(physics->AreTouching(other, *rightCollider));
  };
  Steps(1);
  EXPECT_FALSE(physics->AreTouching(*handCollider, *leftCollider));

  hand.transform().SetPosition({0, 0, 0});
  Steps(1);
  EXPECT_THAT(seen, ElementsAre(true, true, false, false, false));
  EXPECT_TRUE(physics->AreTouching(*leftCollider, *handCollider));
  hand.transform().SetPosition({0, 0, 5});
  Steps(1);
  EXPECT_FALSE(physics->AreTouching(*leftCollider, *handCollider));
}

struct HookExit {
  const char* name;
  std::function<void(World&, SceneObject& balloon, Collider& nail)> run;
};

class PhysicsHookExitTest : public PhysicsContactTest,
                            public ::testing::WithParamInterface<HookExit> {};

TEST_P(PhysicsHookExitTest, EndingPlayInsideATriggerHookSkipsTheContactsStillPending) {
  SceneObject& balloon = Balloon("balloon", {0, 0, 0});
  balloon.GetComponent<ContactProbe>()->onEnter = [&](Collider& nail) {
    GetParam().run(world, balloon, nail);
  };
  balloon.AddComponent<ContactProbe>(trace, "balloon's second probe");
  // Two nails reach the balloon in the same step.
  Nail("nail1", {0, 0, 0});
  Nail("nail2", {0, 0.3f, 0});
  Steps(3);
  // Only the first contact was heard; nothing touched the ended contact afterwards.
  ASSERT_FALSE(trace.empty());
  EXPECT_EQ(trace.front(), "balloon enter nail1");
  EXPECT_EQ(std::count_if(trace.begin(), trace.end(),
                          [](const std::string& t) { return t.rfind("balloon", 0) == 0; }),
            1);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, PhysicsHookExitTest,
    ::testing::Values(HookExit{"DestroyNowTheBalloon", [](World& w, SceneObject& balloon,
                                                          Collider&) { w.DestroyNow(balloon); }},
                      HookExit{"DestroyTheBalloon", [](World& w, SceneObject& balloon,
                                                       Collider&) { w.Destroy(balloon); }},
                      HookExit{"DisableTheBalloon", [](World&, SceneObject& balloon,
                                                       Collider&) { balloon.SetActive(false); }}),
    [](const ::testing::TestParamInfo<HookExit>& info) { return info.param.name; });

TEST_F(PhysicsContactTest, DestroyingTheOtherObjectInsideTheHookIsSafe) {
  SceneObject& balloon = Balloon("balloon", {0, 0, 0});
  balloon.GetComponent<ContactProbe>()->onEnter = [&](Collider& nail) {
    world.DestroyNow(nail.sceneObject());
  };
  Nail("nail", {0, 0, 0});
  Steps(2);
  EXPECT_THAT(trace, ElementsAre("balloon enter nail"));
}

TEST_F(PhysicsContactTest, StaticCollidersMovedByTransformBetweenStepsAreSeen) {
  SceneObject& level = world.CreateObject("level");
  SceneObject& balloon = Balloon("balloon", {0, 0, 10});
  balloon.transform().SetParent(&level.transform());
  Nail("nail", {0, 5, 0});
  Steps(1);
  balloon.transform().SetPosition({0, 5, 0});  // moved by code
  Steps(1);
  level.transform().SetPosition({0, 0, 10});  // carried away by its parent
  Steps(1);
  EXPECT_THAT(trace, ElementsAre("balloon enter nail", "nail enter balloon", "balloon exit nail",
                                 "nail exit balloon"));
}

TEST_F(PhysicsContactTest, ObjectsMovedThenTakenOutOfPlayBeforeTheStepLeaveTheOthersSeen) {
  Nail("nail", {0, 5, 0});
  SceneObject& first = Balloon("first", {0, 0, 10});
  SceneObject& second = Balloon("second", {0, 0, 20});
  SceneObject& third = Balloon("third", {0, 0, 30});
  Steps(1);
  // All three move; the first two leave play before the step sees the moves.
  first.transform().SetPosition({0, 5, 0});
  second.transform().SetPosition({0, 5, 0});
  third.transform().SetPosition({0, 5, 0});
  first.GetComponent<SphereCollider>()->SetEnabled(false);
  world.DestroyNow(second);
  Steps(1);
  EXPECT_THAT(trace, UnorderedElementsAre("third enter nail", "nail enter third"));
}

TEST_F(PhysicsContactTest, ChangedColliderFieldsTakeEffect) {
  SceneObject& balloon = Balloon("balloon", {0, 0, 0}, 0.5f);
  Nail("nail", {1.5f, 0, 0});
  Steps(1);
  EXPECT_THAT(trace, IsEmpty());

  auto* sphere = balloon.GetComponent<SphereCollider>();
  sphere->SetRadius(1.5f);
  Steps(1);
  EXPECT_THAT(trace, ElementsAre("balloon enter nail", "nail enter balloon"));
  trace.clear();

  sphere->SetTrigger(false);  // the same overlap, now between solids
  Steps(1);
  EXPECT_THAT(trace, ElementsAre("balloon hit nail", "nail hit balloon"));
  trace.clear();

  sphere->SetCenter({-2, 0, 0});
  Steps(1);
  EXPECT_THAT(trace, ElementsAre("balloon unhit nail", "nail unhit balloon"));
}

// A falling body meets the ground once and rests without flickering enter/exit.
class PhysicsLandingTest : public PhysicsContactTest,
                           public ::testing::WithParamInterface<Collider::Shape> {};

TEST_P(PhysicsLandingTest, DynamicBodyLandsOnAStaticBoxOnce) {
  SceneObject& ground = world.CreateObject("ground");
  ground.transform().SetPosition({0, -0.5f, 0});
  ground.AddComponentWith<BoxCollider>([](BoxCollider& c) { c.size = {10, 1, 10}; });
  auto* groundProbe = ground.AddComponent<ContactProbe>(trace, "ground");
  SceneObject& body = world.CreateObject("body");
  body.transform().SetPosition({0, 2, 0});
  if (GetParam() == Collider::Shape::Sphere) {
    body.AddComponent<SphereCollider>();
  } else {
    body.AddComponent<BoxCollider>();
  }
  body.AddComponent<Rigidbody>();
  auto* bodyProbe = body.AddComponent<ContactProbe>(trace, "body");

  Steps(250);  // 5 s: lands after about 0.55 s, then rests
  EXPECT_THAT(trace, ElementsAre("ground hit body", "body hit ground"));
  EXPECT_NEAR(body.transform().position().y, 0.5f, 0.02f);

  const Collision& hit = bodyProbe->lastCollision;
  EXPECT_EQ(hit.thisCollider, body.GetComponent<Collider>());
  EXPECT_EQ(hit.rigidbody, nullptr);
  EXPECT_EQ(&hit.sceneObject(), &ground);
  EXPECT_NEAR(hit.normal.y, 1.0f, 1e-3f);
  EXPECT_NEAR(hit.point.y, 0.0f, 0.05f);
  EXPECT_GT(hit.relativeVelocity.y, 4.0f);  // the ground rushes up at about 5.4 m/s
  EXPECT_NEAR(groundProbe->lastCollision.normal.y, -1.0f, 1e-3f);
  EXPECT_EQ(groundProbe->lastCollision.rigidbody, body.GetComponent<Rigidbody>());
}

INSTANTIATE_TEST_SUITE_P(Shapes, PhysicsLandingTest,
                         ::testing::Values(Collider::Shape::Sphere, Collider::Shape::Box),
                         [](const ::testing::TestParamInfo<Collider::Shape>& info) {
                           return info.param == Collider::Shape::Sphere ? "Ball" : "Crate";
                         });

// Trigger overlaps by shape and pose: a unit box on a kinematic body at the origin against a unit
// box or a sphere of radius 0.5. Boxes have slightly rounded edges and corners (their margin,
// 0.04 here), so a pose that only the sharp corners would reach stays apart.
struct OverlapCase {
  const char* name;
  float aTurnZ;  // degrees about z for the box at the origin
  Collider::Shape other;
  float otherTurnY;  // degrees about y for the other box
  glm::vec3 otherAt;
  bool touching;
};

class TriggerOverlapTest : public PhysicsContactTest,
                           public ::testing::WithParamInterface<OverlapCase> {};

TEST_P(TriggerOverlapTest, TouchesExactlyWhenTheShapesMeet) {
  const OverlapCase& c = GetParam();
  SceneObject& a = world.CreateObject("a");
  a.transform().SetEulerAngles({0, 0, c.aTurnZ});
  a.AddComponentWith<Rigidbody>([](Rigidbody& b) { b.isKinematic = true; });
  auto* box = a.AddComponentWith<BoxCollider>([](BoxCollider& b) { b.isTrigger = true; });
  SceneObject& o = world.CreateObject("other");
  o.transform().SetPosition(c.otherAt);
  o.transform().SetEulerAngles({0, c.otherTurnY, 0});
  Collider* other = nullptr;
  if (c.other == Collider::Shape::Box) {
    other = o.AddComponentWith<BoxCollider>([](BoxCollider& b) { b.isTrigger = true; });
  } else {
    other = o.AddComponentWith<SphereCollider>([](SphereCollider& s) { s.isTrigger = true; });
  }
  Steps(1);
  EXPECT_EQ(world.Service<PhysicsWorld>().AreTouching(*box, *other), c.touching);
}

constexpr float kDiagonal = 0.57735f;  // 1 / sqrt(3)
// The edges of a box turned 45 degrees about z and one turned 45 degrees about y cross at
// x = 1.4142 when sharp and at x = 1.3811 when rounded; only their crossing separates them.
INSTANTIATE_TEST_SUITE_P(
    Poses, TriggerOverlapTest,
    ::testing::Values(
        OverlapCase{"FacesOverlapping", 0, Collider::Shape::Box, 0, {0.99f, 0, 0}, true},
        OverlapCase{"FacesApart", 0, Collider::Shape::Box, 0, {1.01f, 0, 0}, false},
        OverlapCase{"EdgesOnlySharpOverlap", 90, Collider::Shape::Box, 0, {0.99f, 0.99f, 0}, false},
        OverlapCase{"EdgesRoundedOverlap", 90, Collider::Shape::Box, 0, {0.97f, 0.97f, 0}, true},
        OverlapCase{"CrossedEdgesApart", 45, Collider::Shape::Box, 45, {1.434f, 0, 0}, false},
        OverlapCase{
            "CrossedEdgesOnlySharpOverlap", 45, Collider::Shape::Box, 45, {1.404f, 0, 0}, false},
        OverlapCase{
            "CrossedEdgesRoundedOverlap", 45, Collider::Shape::Box, 45, {1.37f, 0, 0}, true},
        OverlapCase{"TurnedBoxesDeepInside", 45, Collider::Shape::Box, 45, {1.25f, 0, 0}, true},
        OverlapCase{"SphereOnAFace", 0, Collider::Shape::Sphere, 0, {0.99f, 0.2f, 0}, true},
        OverlapCase{"SphereOffAFace", 0, Collider::Shape::Sphere, 0, {1.01f, 0.2f, 0}, false},
        OverlapCase{"SphereAtTheCorner", 0, Collider::Shape::Sphere, 0,
                    glm::vec3(1.32f * kDiagonal), true},
        OverlapCase{"SphereOnlyAtTheSharpCorner", 0, Collider::Shape::Sphere, 0,
                    glm::vec3(1.35f * kDiagonal), false},
        OverlapCase{"SphereAtATurnedEdge", 45, Collider::Shape::Sphere, 0, {1.17f, 0, 0}, true},
        OverlapCase{"SphereOnlyAtTheSharpTurnedEdge",
                    45,
                    Collider::Shape::Sphere,
                    0,
                    {1.20f, 0, 0},
                    false}),
    [](const ::testing::TestParamInfo<OverlapCase>& info) { return info.param.name; });

}  // namespace
}  // namespace engine
