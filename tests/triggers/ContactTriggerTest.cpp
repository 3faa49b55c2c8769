/*
 * Checks the components that pass physics contacts on to listeners when the other object's tag is
 * listed. Tests park kinematic bodies far away, step the world, move the bodies to the origin and
 * back by their transforms, and step again after each move so that physics can notice it.
 * Listeners write the other object's name to a shared trace, whose content and order are then
 * compared. The trigger tests also check whether the volume removes itself.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"
#include "engine/scene/World.h"
#include "triggers/OnCollision.h"
#include "triggers/OnTrigger.h"

using Helpers::OnCollision;
using Helpers::OnTrigger;

namespace {

constexpr float kStep = 0.02f;
// Well clear of the volumes at the origin, so a body parked here touches nothing.
const glm::vec3 kFar{0.0f, 0.0f, 50.0f};

class ContactTriggerTest : public ::testing::Test {
 protected:
  // A static trigger volume at the origin.
  OnTrigger& Volume(bool destroyOnEnter, bool destroyOnExit) {
    // The object has a collider but no rigidbody, so the moving bodies have to bring one.
    engine::SceneObject& o = world.CreateObject("Volume");
    o.AddComponentWith<engine::SphereCollider>([](engine::SphereCollider& c) {
      c.radius = 1.0f;
      c.isTrigger = true;
    });
    // Tags and flags are set in the callback, before the first step can report a contact.
    auto* t = o.AddComponentWith<OnTrigger>([&](OnTrigger& t) {
      t.tags = {{"Player"}};
      t.destroyOnEnter = destroyOnEnter;
      t.destroyOnExit = destroyOnExit;
    });
    // The listener receives the object that entered, not the volume, so the trace names the mover.
    t->triggerEnter.AddListener(
        [this](engine::SceneObject& s) { trace.push_back("enter " + s.name()); });
    t->triggerExit.AddListener(
        [this](engine::SceneObject& s) { trace.push_back("exit " + s.name()); });
    return *t;
  }
  // A kinematic body far away, moved in and out by the test.
  engine::SceneObject& Mover(const char* name, const char* tag) {
    engine::SceneObject& o = world.CreateObject(name);
    o.SetTag(tag);
    o.transform().SetPosition(kFar);
    // Kinematic bodies ignore gravity and forces, so they stay where the test puts them.
    o.AddComponentWith<engine::Rigidbody>([](engine::Rigidbody& b) { b.isKinematic = true; });
    o.AddComponentWith<engine::BoxCollider>(
        [](engine::BoxCollider& c) { c.size = glm::vec3(0.5f); });
    return o;
  }
  void Steps(int n) {
    for (int i = 0; i < n; ++i)
      world.Step(kStep);
  }

  engine::World world;
  std::vector<std::string> trace;
};

TEST_F(ContactTriggerTest, OnlyListedTagsCountExactly) {
  Volume(false, false);
  // Neither tag matches "Player": one is a different word and the other differs just in case.
  engine::SceneObject& nail = Mover("Nail", "FingerNail");
  engine::SceneObject& lower = Mover("Lower", "player");
  engine::SceneObject& hand = Mover("Hand", "Player");
  // Lets physics take in the bodies at their far position first, so that the move is seen as an
  // entry.
  Steps(2);
  for (engine::SceneObject* o : {&nail, &lower, &hand})
    o->transform().SetPosition(glm::vec3(0.0f));
  Steps(3);
  for (engine::SceneObject* o : {&nail, &lower, &hand})
    o->transform().SetPosition(kFar);
  Steps(3);
  EXPECT_EQ(trace, (std::vector<std::string>{"enter Hand", "exit Hand"}));
}

TEST_F(ContactTriggerTest, DestroyFlagsRemoveTheObjectAfterTheirResponse) {
  struct Case {
    bool onEnter, onExit;
    std::vector<std::string> traceInside;
    bool aliveInside;
    std::vector<std::string> traceAfter;
    bool aliveAfter;
  };
  // With destroyOnEnter the volume is gone before the hand leaves, so no exit is traced. With
  // destroyOnExit the exit is still traced, so the listeners run before the object goes.
  const std::vector<Case> cases = {
      {true, false, {"enter Hand"}, false, {"enter Hand"}, false},
      {false, true, {"enter Hand"}, true, {"enter Hand", "exit Hand"}, false},
      {false, false, {"enter Hand"}, true, {"enter Hand", "exit Hand"}, true},
  };
  for (const Case& c : cases) {
    // Labels a failure with the two flags, for example "10" for destroy on enter.
    SCOPED_TRACE(std::to_string(c.onEnter) + std::to_string(c.onExit));
    trace.clear();
    Volume(c.onEnter, c.onExit);
    engine::SceneObject& hand = Mover("Hand", "Player");
    Steps(2);
    hand.transform().SetPosition(glm::vec3(0.0f));
    Steps(3);
    EXPECT_EQ(trace, c.traceInside);
    // Looked up by name, because a reference to the volume would dangle once it has destroyed
    // itself.
    EXPECT_EQ(world.FindObject("Volume") != nullptr, c.aliveInside);
    hand.transform().SetPosition(kFar);
    Steps(3);
    EXPECT_EQ(trace, c.traceAfter);
    EXPECT_EQ(world.FindObject("Volume") != nullptr, c.aliveAfter);
    // The volume may be gone already. One that is left must go, or the next case would find it by
    // the same name and trace its events too.
    if (auto* v = world.FindObject("Volume")) world.Destroy(*v);
    world.Destroy(hand);
    // One step lets the removals finish before the next case creates objects with the same names.
    Steps(1);
  }
}

TEST_F(ContactTriggerTest, OnCollisionNamesTheOtherBodysObject) {
  engine::SceneObject& wall = world.CreateObject("Wall");
  wall.AddComponentWith<engine::BoxCollider>(
      [](engine::BoxCollider& c) { c.size = glm::vec3(2.0f); });
  // The wall's collider is solid, not a trigger, so the contact arrives as a collision.
  auto* hits = wall.AddComponentWith<OnCollision>([](OnCollision& c) { c.tags = {"Player"}; });
  hits->collisionEnter.AddListener(
      [this](engine::SceneObject& s) { trace.push_back("hit " + s.name()); });
  hits->collisionExit.AddListener(
      [this](engine::SceneObject& s) { trace.push_back("unhit " + s.name()); });

  // The tagged body carries its collider on an untagged child: the body's object counts.
  engine::SceneObject& hand = world.CreateObject("Hand");
  hand.SetTag("Player");
  hand.transform().SetPosition(kFar);
  hand.AddComponentWith<engine::Rigidbody>([](engine::Rigidbody& b) { b.isKinematic = true; });
  engine::SceneObject& palm = world.CreateObject("Palm", &hand.transform());
  palm.AddComponentWith<engine::BoxCollider>(
      [](engine::BoxCollider& c) { c.size = glm::vec3(0.5f); });
  // Touches the wall together with the hand, but its tag is not listed, so it must leave no entry.
  engine::SceneObject& nail = Mover("Nail", "FingerNail");
  Steps(2);
  hand.transform().SetPosition(glm::vec3(0.0f));
  nail.transform().SetPosition(glm::vec3(0.0f));
  Steps(3);
  hand.transform().SetPosition(kFar);
  nail.transform().SetPosition(kFar);
  Steps(3);
  // "Hand" and not "Palm": both the tag test and the reported object use the body above the
  // collider.
  EXPECT_EQ(trace, (std::vector<std::string>{"hit Hand", "unhit Hand"}));
}

}  // namespace
