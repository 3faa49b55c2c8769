/*
 * Takes objects and components through activation, frames and destruction and checks which hooks
 * run, how often and in what order. Recorder writes its hooks to a shared trace and can act from
 * inside one, which lets tests delete things in the middle of a pass. World::Destroy only marks
 * its target and leaves the deletion to the end of the next step, while DestroyNow runs the hooks
 * and deletes before it returns; Ref shows the difference by turning empty. Counter, LateOnly and
 * Pausing check how the frame passes cope with components that leave, return or lack a hook.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "engine/scene/World.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Trace = std::vector<std::string>;

// Writes "label.Hook" for every lifecycle hook; `onHook` lets a test act from inside one.
class Recorder : public Component {
 public:
  Recorder(Trace& trace, std::string label) : _trace(trace), _label(std::move(label)) {}
  std::function<void(const std::string& hook)> onHook;

 protected:
  void Awake() override { Note("Awake"); }
  void OnEnable() override { Note("OnEnable"); }
  void Start() override { Note("Start"); }
  void OnDisable() override { Note("OnDisable"); }
  void OnDestroy() override { Note("OnDestroy"); }

 private:
  void Note(const std::string& hook) {
    // The line is written before the action because the action may delete this component. No
    // member is touched after that call.
    _trace.push_back(_label + "." + hook);
    // A copy: the hook may delete this component, and the function with it.
    if (auto act = onHook) act(hook);
  }
  Trace& _trace;
  std::string _label;
};

// Overrides no hook; it serves as a plain holder for routines and as a component the frame passes
// have nothing to call on.
class Idle : public Component {};

// The routine waits before it counts, so starting it adds nothing and each later frame adds one.
// It keeps a reference, so the counter must live as long as the routine is resumed.
Routine CountFrames(int& frames) {
  while (true) {
    co_await NextFrame();
    ++frames;
  }
}

class Lifecycle : public ::testing::Test {
 protected:
  Trace trace;  // outlives the world, whose teardown still writes to it
  World world;
};

TEST_F(Lifecycle, AddingToActiveObjectRunsAwakeThenOnEnableAtOnce) {
  world.CreateObject("a").AddComponent<Recorder>(trace, "a");
  EXPECT_THAT(trace, ElementsAre("a.Awake", "a.OnEnable"));
  world.Step(0.01f);
  // Start waits for the first frame, unlike the two hooks that run inside AddComponent.
  EXPECT_THAT(trace, ElementsAre("a.Awake", "a.OnEnable", "a.Start"));
}

// Components added under an inactive object owe their first hooks until activation, which then
// runs from parent to child. The child's own flag stays on the whole time; only its state in the
// hierarchy follows the parent.
TEST_F(Lifecycle, ComponentOnInactiveObjectWakesOnFirstActivation) {
  SceneObject& parent = world.CreateObject("parent");
  parent.SetActive(false);
  SceneObject& child = world.CreateObject("child", &parent.transform());
  parent.AddComponent<Recorder>(trace, "p");
  child.AddComponent<Recorder>(trace, "c");
  world.Step(0.01f);
  EXPECT_TRUE(trace.empty());
  EXPECT_TRUE(child.activeSelf());
  EXPECT_FALSE(child.activeInHierarchy());

  parent.SetActive(true);
  EXPECT_THAT(trace, ElementsAre("p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable"));

  trace.clear();
  parent.SetActive(false);
  parent.SetActive(true);  // Awake never runs twice
  EXPECT_THAT(trace, ElementsAre("p.OnDisable", "c.OnDisable", "p.OnEnable", "c.OnEnable"));
}

TEST_F(Lifecycle, DeactivationCascadesToActiveDescendantsOnly) {
  SceneObject& root = world.CreateObject("root");
  SceneObject& child = world.CreateObject("child", &root.transform());
  SceneObject& grandchild = world.CreateObject("grandchild", &child.transform());
  SceneObject& off = world.CreateObject("off", &root.transform());
  root.AddComponent<Recorder>(trace, "r");
  child.AddComponent<Recorder>(trace, "c");
  grandchild.AddComponent<Recorder>(trace, "g");
  off.AddComponent<Recorder>(trace, "o");
  // Switched off by its own flag, so switching the root off and on does not reach it.
  off.SetActive(false);
  trace.clear();

  root.SetActive(false);
  EXPECT_THAT(trace, ElementsAre("r.OnDisable", "c.OnDisable", "g.OnDisable"));
  EXPECT_FALSE(grandchild.activeInHierarchy());
  EXPECT_TRUE(grandchild.activeSelf());

  trace.clear();
  // This changes only the child's own flag. When the root comes back, the child stays off and
  // holds the grandchild off with it.
  child.SetActive(false);  // already inactive in the hierarchy: no hooks
  root.SetActive(true);
  EXPECT_THAT(trace, ElementsAre("r.OnEnable"));
  EXPECT_FALSE(grandchild.activeInHierarchy());

  trace.clear();
  // Now the whole chain above is active, so the child's hook runs and then the grandchild's, whose
  // own flag was on throughout.
  child.SetActive(true);
  EXPECT_THAT(trace, ElementsAre("c.OnEnable", "g.OnEnable"));
  EXPECT_FALSE(off.activeInHierarchy());
}

TEST_F(Lifecycle, ReparentingUnderInactiveParentDisablesAndBackEnables) {
  SceneObject& inactive = world.CreateObject("inactive");
  inactive.SetActive(false);
  SceneObject& mover = world.CreateObject("mover");
  mover.AddComponent<Recorder>(trace, "m");
  trace.clear();

  // The mover's own flag is untouched; the new parent alone makes it inactive, and the hook runs
  // inside SetParent.
  mover.transform().SetParent(&inactive.transform());
  EXPECT_THAT(trace, ElementsAre("m.OnDisable"));
  EXPECT_FALSE(mover.activeInHierarchy());
  // Without a parent only its own flag counts, so it is active again at once.
  mover.transform().SetParent(nullptr);
  EXPECT_THAT(trace, ElementsAre("m.OnDisable", "m.OnEnable"));
  EXPECT_TRUE(mover.activeInHierarchy());
}

// Routines belong to the component but do not depend on its enabled flag: two steps while disabled
// still resume the counter twice.
TEST_F(Lifecycle, DisablingComponentRunsOnDisableAndKeepsItsRoutines) {
  auto* r = world.CreateObject("a").AddComponent<Recorder>(trace, "a");
  int frames = 0;
  r->StartRoutine(CountFrames(frames));
  trace.clear();

  r->SetEnabled(false);
  EXPECT_THAT(trace, ElementsAre("a.OnDisable"));
  EXPECT_FALSE(r->isActiveAndEnabled());
  world.Step(0.01f);
  world.Step(0.01f);
  EXPECT_EQ(frames, 2);
  EXPECT_THAT(trace, ElementsAre("a.OnDisable"));  // and no Start or Update while disabled

  r->SetEnabled(true);
  EXPECT_THAT(trace, ElementsAre("a.OnDisable", "a.OnEnable"));
}

// While the object is inactive the flag changes without hooks, and only its last value counts.
// Here that is off, so activation runs nothing and OnEnable waits for the next SetEnabled(true).
TEST_F(Lifecycle, EnabledFlagOnInactiveObjectWaitsForActivation) {
  SceneObject& object = world.CreateObject("a");
  auto* r = object.AddComponent<Recorder>(trace, "a");
  object.SetActive(false);
  trace.clear();

  r->SetEnabled(false);
  r->SetEnabled(true);
  r->SetEnabled(false);
  EXPECT_TRUE(trace.empty());
  object.SetActive(true);
  EXPECT_TRUE(trace.empty());  // still disabled
  r->SetEnabled(true);
  EXPECT_THAT(trace, ElementsAre("a.OnEnable"));
}

TEST_F(Lifecycle, DestroyWaitsForTheEndOfTheFrame) {
  SceneObject& object = world.CreateObject("a");
  auto* r = object.AddComponent<Recorder>(trace, "a");
  const Ref<SceneObject> objectRef(&object);
  const Ref<Recorder> componentRef(r);
  // This step gets Start out of the way, so the step traced below holds destroy hooks alone.
  world.Step(0.01f);
  trace.clear();

  // Until the frame ends, the object is only marked: references still hold and FindObject still
  // returns it.
  world.Destroy(object);
  EXPECT_TRUE(object.isDestroying());
  EXPECT_TRUE(r->isDestroying());
  EXPECT_TRUE(objectRef);
  EXPECT_TRUE(componentRef);
  EXPECT_EQ(world.FindObject("a"), &object);
  EXPECT_TRUE(trace.empty());

  world.Step(0.01f);
  EXPECT_THAT(trace, ElementsAre("a.OnDisable", "a.OnDestroy"));
  EXPECT_FALSE(objectRef);
  EXPECT_FALSE(componentRef);
  EXPECT_EQ(world.FindObject("a"), nullptr);
}

TEST_F(Lifecycle, DestroyNowRunsHooksAndDeletesAtOnce) {
  SceneObject& object = world.CreateObject("a");
  auto* r = object.AddComponent<Recorder>(trace, "a");
  const Ref<SceneObject> objectRef(&object);
  const Ref<Recorder> componentRef(r);
  const auto live = Object::LiveCount();
  trace.clear();

  world.DestroyNow(object);
  EXPECT_THAT(trace, ElementsAre("a.OnDisable", "a.OnDestroy"));
  EXPECT_FALSE(objectRef);
  EXPECT_FALSE(componentRef);
  // The two objects gone are the scene object and its recorder.
  EXPECT_EQ(Object::LiveCount(), live - 2);
  EXPECT_TRUE(world.activeScene()->roots().empty());
  // One more frame shows that the passes no longer reach for the deleted component.
  world.Step(0.01f);
}

TEST_F(Lifecycle, RefStaysEmptyWhenItsSlotIsReused) {
  SceneObject& old = world.CreateObject("old");
  auto* component = old.AddComponent<Recorder>(trace, "old");
  const Ref<SceneObject> objectRef(&old);
  const Ref<Component> componentRef = Ref<Recorder>(component);
  EXPECT_TRUE(componentRef == component);
  world.DestroyNow(old);

  // A reference that knew only its slot would now point at the new object. It has to tell the old
  // occupant from the new one and stay empty.
  SceneObject& fresh = world.CreateObject("fresh");  // takes the freed slots
  auto* freshComponent = fresh.AddComponent<Recorder>(trace, "fresh");
  EXPECT_FALSE(objectRef);
  EXPECT_FALSE(componentRef);
  EXPECT_TRUE(componentRef == nullptr);
  EXPECT_TRUE(Ref<Recorder>(freshComponent));
}

TEST_F(Lifecycle, DestroyingComponentLeavesTheRestOfItsObject) {
  SceneObject& object = world.CreateObject("a");
  auto* first = object.AddComponent<Recorder>(trace, "first");
  auto* second = object.AddComponent<Recorder>(trace, "second");
  const Ref<Recorder> firstRef(first);
  trace.clear();

  // Deletion comes at the end of the frame, so the component still gets its first Start in the
  // step below.
  world.Destroy(*first);
  world.Step(0.01f);
  EXPECT_THAT(trace,
              ElementsAre("first.Start", "second.Start", "first.OnDisable", "first.OnDestroy"));
  EXPECT_FALSE(firstRef);
  EXPECT_EQ(object.GetComponent<Recorder>(), second);
  ASSERT_EQ(object.components().size(), 1u);

  // Removing the last component leaves an active object with an empty list.
  world.DestroyNow(*second);
  EXPECT_TRUE(object.components().empty());
  EXPECT_TRUE(object.activeInHierarchy());
}

TEST_F(Lifecycle, OnDestroyRunsOnceHoweverOftenDestroyed) {
  // Each entry asks for the same destruction more than once: object twice, component and object in
  // either order, or a queued request overtaken by DestroyNow. In the last two the target is gone
  // before the frame ends, so the queue must pass over what no longer exists.
  const std::vector<std::function<void(World&, SceneObject&, Component&)>> ways = {
      [](World& w, SceneObject& o, Component&) {
        w.Destroy(o);
        w.Destroy(o);
      },
      [](World& w, SceneObject& o, Component& c) {
        w.Destroy(c);
        w.Destroy(o);
      },
      [](World& w, SceneObject& o, Component& c) {
        w.Destroy(o);
        w.Destroy(c);
      },
      [](World& w, SceneObject& o, Component&) {
        w.Destroy(o);
        w.DestroyNow(o);
      },
      [](World& w, SceneObject& o, Component& c) {
        w.Destroy(c);
        w.DestroyNow(c);
        w.Destroy(o);
      },
  };
  for (std::size_t i = 0; i < ways.size(); ++i) {
    // Names the entry of ways in a failure message.
    SCOPED_TRACE(i);
    trace.clear();
    SceneObject& object = world.CreateObject("a");
    auto* r = object.AddComponent<Recorder>(trace, "a");
    const Ref<SceneObject> ref(&object);
    ways[i](world, object, *r);
    // Carries out whatever is still queued; the counts below then cover immediate and delayed
    // deletion alike.
    world.Step(0.01f);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "a.OnDestroy"), 1);
    EXPECT_EQ(std::count(trace.begin(), trace.end(), "a.OnDisable"), 1);
    EXPECT_FALSE(ref);
  }
}

// OnDestroy is owed only to a component that had its Awake. This one was added to an inactive
// object and deleted before any activation.
TEST_F(Lifecycle, ComponentThatNeverWokeGetsNoDestroyHooks) {
  SceneObject& object = world.CreateObject("a");
  object.SetActive(false);
  object.AddComponent<Recorder>(trace, "a");
  world.Destroy(object);
  world.Step(0.01f);
  EXPECT_TRUE(trace.empty());
}

// OnDisable already ran when the object was switched off, before the trace was cleared, so
// destruction adds just OnDestroy.
TEST_F(Lifecycle, ComponentThatWokeGetsOnDestroyEvenWhileInactive) {
  SceneObject& object = world.CreateObject("a");
  object.AddComponent<Recorder>(trace, "a");
  object.SetActive(false);
  trace.clear();
  world.DestroyNow(object);
  EXPECT_THAT(trace, ElementsAre("a.OnDestroy"));
}

TEST_F(Lifecycle, DestroyingObjectDestroysItsSubtree) {
  SceneObject& root = world.CreateObject("root");
  SceneObject& child = world.CreateObject("child", &root.transform());
  SceneObject& grandchild = world.CreateObject("grandchild", &child.transform());
  SceneObject& inactive = world.CreateObject("inactive", &root.transform());
  SceneObject& sibling = world.CreateObject("sibling");
  for (SceneObject* o : {&root, &child, &grandchild, &inactive, &sibling}) {
    // Labels are the object names, so the trace below reads as the order of objects.
    o->AddComponent<Recorder>(trace, o->name());
  }
  inactive.SetActive(false);
  // The sibling is left out because it has to survive.
  const Ref<SceneObject> refs[] = {&root, &child, &grandchild, &inactive};
  const auto live = Object::LiveCount();
  world.Step(0.01f);
  trace.clear();

  world.Destroy(root);
  // The mark reaches the whole subtree at once, though the deletion waits.
  EXPECT_TRUE(grandchild.isDestroying());
  EXPECT_FALSE(sibling.isDestroying());
  world.Step(0.01f);

  for (const auto& ref : refs) {
    EXPECT_FALSE(ref);
  }
  // Four objects with one recorder each make eight; the sibling and its recorder remain.
  EXPECT_EQ(Object::LiveCount(), live - 8);
  // Parents go before children, and each component gets both hooks before the next one's turn. The
  // inactive object had its OnDisable earlier, so only OnDestroy is left for it.
  EXPECT_THAT(trace,
              ElementsAre("root.OnDisable", "root.OnDestroy", "child.OnDisable", "child.OnDestroy",
                          "grandchild.OnDisable", "grandchild.OnDestroy", "inactive.OnDestroy"));
  EXPECT_THAT(world.activeScene()->roots(), ElementsAre(&sibling));
}

TEST_F(Lifecycle, DestroyingChildLeavesParentWithoutIt) {
  SceneObject& root = world.CreateObject("root");
  SceneObject& a = world.CreateObject("a", &root.transform());
  SceneObject& b = world.CreateObject("b", &root.transform());
  world.Destroy(a);
  // The marked child still counts until the frame ends. After that its sibling moves up to index
  // 0.
  EXPECT_EQ(root.transform().childCount(), 2);
  world.Step(0.01f);
  ASSERT_EQ(root.transform().childCount(), 1);
  EXPECT_EQ(root.transform().GetChild(0), &b.transform());
}

TEST_F(Lifecycle, DestroyFromDestroyHookJoinsTheSamePass) {
  SceneObject& a = world.CreateObject("a");
  SceneObject& b = world.CreateObject("b");
  auto* ra = a.AddComponent<Recorder>(trace, "a");
  b.AddComponent<Recorder>(trace, "b");
  const Ref<SceneObject> bRef(&b);
  ra->onHook = [&](const std::string& hook) {
    // This runs during the deletions at the end of the frame, and the new request is handled in
    // that same pass rather than a frame later.
    if (hook == "OnDestroy") world.Destroy(b);
  };
  world.Step(0.01f);
  trace.clear();

  world.Destroy(a);
  world.Step(0.01f);
  EXPECT_FALSE(bRef);
  EXPECT_THAT(trace, ElementsAre("a.OnDisable", "a.OnDestroy", "b.OnDisable", "b.OnDestroy"));
}

TEST_F(Lifecycle, HookMayDestroyItsOwnObjectAtOnce) {
  SceneObject& object = world.CreateObject("a");
  auto* r = object.AddComponent<Recorder>(trace, "a");
  object.AddComponent<Recorder>(trace, "b");
  const Ref<SceneObject> ref(&object);
  int frames = 0;
  int otherFrames = 0;
  r->StartRoutine(CountFrames(frames));
  world.CreateObject("other").AddComponent<Idle>()->StartRoutine(CountFrames(otherFrames));
  // SetActive below calls this hook, which deletes the object while SetActive is still working on
  // it. After that the object reference is dead, so the checks go through ref and the trace.
  r->onHook = [&](const std::string& hook) {
    if (hook == "OnDisable") world.DestroyNow(object);
  };
  trace.clear();
  object.SetActive(false);
  EXPECT_FALSE(ref);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "a.OnDestroy"), 1);
  EXPECT_EQ(std::count(trace.begin(), trace.end(), "b.OnDestroy"), 1);
  // The deleted component took its routine along; the one left belongs to the other object.
  EXPECT_EQ(world.routineCount(), 1u);
  world.Step(0.01f);
  // The first routine was removed before its first frame, so it never counted, while the other ran
  // once.
  EXPECT_EQ(frames, 0);
  EXPECT_EQ(otherFrames, 1);
}

TEST_F(Lifecycle, OnDestroyMayDestroyItsObjectAtOnce) {
  SceneObject& object = world.CreateObject("a");
  auto* first = object.AddComponent<Recorder>(trace, "first");
  object.AddComponent<Recorder>(trace, "second");
  world.CreateObject("child", &object.transform()).AddComponent<Recorder>(trace, "child");
  // The request comes from inside the object's own destruction. The remaining component and the
  // child still get their OnDestroy, and no hook runs a second time.
  first->onHook = [&](const std::string& hook) {
    if (hook == "OnDestroy") world.DestroyNow(object);
  };
  const Ref<SceneObject> ref(&object);
  trace.clear();

  world.Destroy(object);
  world.Step(0.01f);
  EXPECT_FALSE(ref);
  for (const char* line : {"first.OnDestroy", "second.OnDestroy", "child.OnDestroy"}) {
    EXPECT_EQ(std::count(trace.begin(), trace.end(), line), 1) << line;
  }
}

// A hook that deletes its own component or object must not hide its neighbours from the pass.
TEST_F(Lifecycle, HookDeletingItselfLeavesNeighboursInThePass) {
  // Two passes and two kinds of deletion give four rounds, each with fresh objects in the same
  // world.
  enum class Pass { Deactivate, Destroy };
  enum class Deletes { Component, Object };
  for (Pass pass : {Pass::Deactivate, Pass::Destroy}) {
    for (Deletes deletes : {Deletes::Component, Deletes::Object}) {
      // The rounds are numbered 0 to 3; for example, 3 is the Destroy pass with the whole object
      // deleted.
      SCOPED_TRACE(static_cast<int>(pass) * 2 + static_cast<int>(deletes));
      trace.clear();
      SceneObject& root = world.CreateObject("root");
      SceneObject& first = world.CreateObject("first", &root.transform());
      SceneObject& second = world.CreateObject("second", &root.transform());
      auto* quitter = first.AddComponent<Recorder>(trace, "quitter");
      first.AddComponent<Recorder>(trace, "mate");
      second.AddComponent<Recorder>(trace, "sibling");
      // The early return matters because the deletion itself triggers OnDestroy, which comes back
      // into this function. Note calls a copy, so the captures stay alive even after the quitter
      // and its own function are deleted.
      quitter->onHook = [&, quitter, deletes](const std::string& hook) {
        if (hook != "OnDisable") return;
        if (deletes == Deletes::Component) {
          world.DestroyNow(*quitter);
        } else {
          world.DestroyNow(first);
        }
      };

      if (pass == Pass::Deactivate) {
        root.SetActive(false);
        EXPECT_EQ(std::count(trace.begin(), trace.end(), "sibling.OnDisable"), 1);
        // When the whole object is deleted, its mate's OnDisable is left to the count at the end
        // of the round, which covers both kinds.
        if (deletes == Deletes::Component) {
          EXPECT_EQ(std::count(trace.begin(), trace.end(), "mate.OnDisable"), 1);
        }
        // Deletes what is left, so that the OnDestroy counts are complete and the next round
        // starts without these objects.
        world.DestroyNow(root);
      } else {
        world.Destroy(root);
        world.Step(0.01f);
      }
      for (const char* line : {"quitter.OnDestroy", "mate.OnDestroy", "sibling.OnDestroy"}) {
        EXPECT_EQ(std::count(trace.begin(), trace.end(), line), 1) << line;
      }
      // One OnDisable each, whether it came from the pass or from the deletion.
      EXPECT_EQ(std::count(trace.begin(), trace.end(), "mate.OnDisable"), 1);
      EXPECT_EQ(std::count(trace.begin(), trace.end(), "sibling.OnDisable"), 1);
    }
  }
}

// Marking comes before activation here. A component already marked must not be woken, and since it
// never had Awake, its deletion at the end of the step runs no hook either.
TEST_F(Lifecycle, DestroyedComponentThatNeverWokeStaysAsleepWhenActivated) {
  SceneObject& object = world.CreateObject("a");
  object.SetActive(false);
  auto* r = object.AddComponent<Recorder>(trace, "a");
  world.Destroy(*r);
  object.SetActive(true);
  world.Step(0.01f);
  EXPECT_THAT(trace, IsEmpty());
}

// Overrides LateUpdate alone, so it can leave the update pass while it stays in the late one.
class LateOnly : public Component {
 public:
  int lateCalls = 0;

 protected:
  void LateUpdate() override { ++lateCalls; }
};

class Counter : public Component {
 public:
  int updates = 0;
  std::function<void()> onUpdate;

 protected:
  void Update() override {
    // Counted before the action, so a call that deletes its own component has no member left to
    // touch afterwards.
    ++updates;
    // A copy keeps the function alive when it deletes the component that owns it.
    if (auto act = onUpdate) act();
  }
};

TEST_F(Lifecycle, ComponentsWithoutUpdateLeaveTheListWithoutSkippingOthers) {
  // LateOnly and Idle each stand right before or between the counters. If dropping one from the
  // list shifted the walk, the counter behind it would miss a call and end below 3.
  SceneObject& object = world.CreateObject("a");
  auto* lateOnly = object.AddComponent<LateOnly>();
  auto* b = object.AddComponent<Counter>();
  object.AddComponent<Idle>();
  auto* d = object.AddComponent<Counter>();
  for (int i = 0; i < 3; ++i) {
    world.Step(0.01f);
  }

  EXPECT_EQ(b->updates, 3);
  EXPECT_EQ(d->updates, 3);
  EXPECT_EQ(lateOnly->lateCalls, 3);
  // The world notes for each hook whether a component lacks it, so LateOnly is out of the update
  // pass only.
  EXPECT_TRUE(lateOnly->lacksHook(Component::kHookUpdate));
  EXPECT_FALSE(lateOnly->lacksHook(Component::kHookLateUpdate));
  EXPECT_FALSE(b->lacksHook(Component::kHookUpdate));
}

TEST_F(Lifecycle, ComponentsDestroyedDuringUpdatePassAreSkipped) {
  SceneObject& object = world.CreateObject("a");
  SceneObject& other = world.CreateObject("other");
  // Creation order matters: the killer has to run before its victims to delete them ahead of their
  // turn, and the survivor comes last to show that the pass goes on past the gaps.
  auto* killer = object.AddComponent<Counter>();
  auto* self = object.AddComponent<Counter>();
  auto* victim = object.AddComponent<Counter>();
  auto* victimObject = other.AddComponent<Counter>();
  auto* survivor = object.AddComponent<Counter>();
  world.Step(0.01f);

  killer->onUpdate = [&] {
    world.DestroyNow(*victim);
    world.DestroyNow(other);
  };
  self->onUpdate = [&] { world.DestroyNow(*self); };
  const Ref<Counter> victimRef(victim);
  const Ref<Counter> victimObjectRef(victimObject);
  world.Step(0.01f);
  EXPECT_FALSE(victimRef);
  EXPECT_FALSE(victimObjectRef);
  // One update from the first step and one from this one, despite three deletions ahead of it.
  EXPECT_EQ(survivor->updates, 2);
  EXPECT_EQ(killer->updates, 2);
  // The victim and the other object are gone, so this function must not run a second time.
  killer->onUpdate = nullptr;
  world.Step(0.01f);
  EXPECT_EQ(survivor->updates, 3);
  // The killer and the survivor are left.
  EXPECT_EQ(object.components().size(), 2u);
}

// Writes "label.Update" and "label.Late"; pauses itself in Update when asked.
class Pausing : public Component {
 public:
  Pausing(Trace& trace, std::string label) : _trace(trace), _label(std::move(label)) {}
  bool pauseInUpdate = false;
  // Lets a test pause the component from outside a frame, not only from within Update.
  void Pause() { PauseUntilTransformChanges(); }

 protected:
  void Update() override {
    _trace.push_back(_label + ".Update");
    if (pauseInUpdate) PauseUntilTransformChanges();
  }
  void LateUpdate() override { _trace.push_back(_label + ".Late"); }

 private:
  Trace& _trace;
  std::string _label;
};

TEST_F(Lifecycle, PausedComponentSkipsFrameHooksUntilItsTransformChangesThenReturnsInOrder) {
  SceneObject& parent = world.CreateObject("parent");
  auto* a = world.CreateObject("a", &parent.transform()).AddComponent<Pausing>(trace, "a");
  world.CreateObject("b").AddComponent<Pausing>(trace, "b");
  world.Step(0.01f);
  trace.clear();

  a->pauseInUpdate = true;
  world.Step(0.01f);  // paused inside Update: this frame's LateUpdate is skipped already
  EXPECT_THAT(trace, ElementsAre("a.Update", "b.Update", "b.Late"));
  // Switched off while paused, so that the component does not pause itself again in its first
  // update after waking.
  a->pauseInUpdate = false;
  trace.clear();
  world.Step(0.01f);
  EXPECT_THAT(trace, ElementsAre("b.Update", "b.Late"));
  EXPECT_TRUE(a->pausedUntilTransformChanges());

  parent.transform().SetLocalScale(glm::vec3(2.0f));  // a parent's change wakes it too
  EXPECT_FALSE(a->pausedUntilTransformChanges());
  trace.clear();
  world.Step(0.01f);
  // The woken component runs ahead of b again, in its old place and not at the end of the list.
  EXPECT_THAT(trace, ElementsAre("a.Update", "b.Update", "a.Late", "b.Late"));
}

TEST_F(Lifecycle, PausedComponentWokenBeforeItLeftRunsOnceAndOneDestroyedWhilePausedStaysGone) {
  SceneObject& object = world.CreateObject("o");
  auto* a = object.AddComponent<Pausing>(trace, "a");
  auto* b = object.AddComponent<Pausing>(trace, "b");
  world.Step(0.01f);
  trace.clear();

  // Paused and woken between two frames, so the component may still be in the hook lists. Adding
  // it again would make it run twice in one frame.
  a->Pause();
  object.transform().SetPosition({1, 0, 0});  // woken before a hook pass saw it paused
  // Paused only after the move above, so that change does not wake it.
  b->Pause();
  world.Step(0.01f);
  EXPECT_THAT(trace, ElementsAre("a.Update", "a.Late"));

  // Deleted while outside the frame passes. The move that follows must not bring it back, and two
  // steps then show a alone, once per frame.
  world.DestroyNow(*b);
  object.transform().SetPosition({2, 0, 0});
  trace.clear();
  world.Step(0.01f);
  world.Step(0.01f);
  EXPECT_THAT(trace, ElementsAre("a.Update", "a.Late", "a.Update", "a.Late"));
}

class QuitCounter : public Component {
 public:
  explicit QuitCounter(int& count) : _count(count) {}

 protected:
  void OnApplicationQuit() override { ++_count; }

 private:
  // The components share one counter, so the total shows how many were reached.
  int& _count;
};

// Covers three ways of being off: on an inactive object, below one, and disabled on an active
// object. Each adds one, which makes 3, and no step is needed first.
TEST_F(Lifecycle, QuitReachesEveryComponentEvenInactiveOnes) {
  int quits = 0;
  SceneObject& off = world.CreateObject("off");
  off.SetActive(false);
  off.AddComponent<QuitCounter>(quits);
  world.CreateObject("child", &off.transform()).AddComponent<QuitCounter>(quits);
  world.CreateObject("on").AddComponent<QuitCounter>(quits)->SetEnabled(false);
  world.Quit();
  EXPECT_EQ(quits, 3);
}

TEST_F(Lifecycle, WorldTeardownRunsDestroyHooks) {
  // Declared outside the block because the world's destructor still writes to it.
  Trace local;
  {
    World w;
    SceneObject& root = w.CreateObject("root");
    w.CreateObject("child", &root.transform()).AddComponent<Recorder>(local, "c");
    // Drops the Awake and OnEnable lines, so what follows comes from the teardown alone. No step
    // runs, and the hooks still come in the usual order.
    local.clear();
  }
  EXPECT_THAT(local, ElementsAre("c.OnDisable", "c.OnDestroy"));
}

}  // namespace
}  // namespace engine
