/*
 * Checks that lookups by component type, on one SceneObject or across a World, find what a plain
 * walk with a cast would find, in the same order. The fixed tests build small hierarchies, change
 * them and compare the labels found with lists worked out by hand. The random test compares with
 * Walked after each edit instead. Lookups are also made from inside hooks and destructors, where
 * components are partly added or partly gone.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/scene/World.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

// A side class: it does not derive from Component, so getting from a component to its Labelled
// part takes a cross-cast that only the full runtime type can answer.
struct Labelled {
  virtual ~Labelled() = default;
  std::string label;
};

class Marker : public Component, public Labelled {
 public:
  // The label belongs to a base class, so it has to be assigned in the body; a member initializer
  // could not name it.
  explicit Marker(std::string n = {}) { label = std::move(n); }
};
class Beacon : public Marker {
 public:
  using Marker::Marker;
};
class Flare : public Beacon {
 public:
  using Beacon::Beacon;
};
// Neither a Marker nor a Labelled, so it must not turn up in lookups for those types.
class Plain : public Component {};

// T needs a label member, and the pointers must not be null. The labels are copied, so the result
// can still be compared after the components have died.
template <class T>
std::vector<std::string> TypeLabels(const std::vector<T*>& found) {
  std::vector<std::string> out;
  for (const T* f : found)
    out.push_back(f->label);
  return out;
}

// T cannot be deduced from the arguments and has to be named at the call. Inactive objects are
// left out unless asked for.
template <class T>
std::vector<std::string> Found(const World& world, bool includeInactive = false) {
  std::vector<T*> found;
  world.FindObjectsByType(found, includeInactive);
  return TypeLabels(found);
}

// What a walk of the scenes with a cast on every component finds: the order the lookups keep.
template <class T>
std::vector<T*> Walked(const World& world, bool includeInactive) {
  std::vector<T*> out;
  world.ForEachObject(
      [&](SceneObject& o) {
        for (const auto& c : o.components()) {
          // The cast looks at the runtime type, so it also matches derived classes and side
          // classes; a null result means no match.
          if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
        }
        // True lets the walk go on, so that every object is visited.
        return true;
      },
      includeInactive);
  return out;
}

TEST(TypeLookup, BaseTypesAndSideClassesFindDerivedComponentsInOrder) {
  World world;
  SceneObject& a = world.CreateObject("a");
  // Added first, so components() on a holds the Plain at 0, the Flare at 1 and the Marker at 2;
  // the index checks below rely on this.
  a.AddComponent<Plain>();
  a.AddComponent<Flare>("a.flare");
  a.AddComponent<Marker>("a.marker");
  SceneObject& b = world.CreateObject("b");
  b.AddComponent<Beacon>("b.beacon");
  world.CreateObject("b.child", &b.transform()).AddComponent<Marker>("b.child.marker");

  // The first match in order of adding wins: the Flare was added before the Marker, although
  // Marker is the exact type asked for.
  EXPECT_EQ(a.GetComponent<Marker>()->label, "a.flare");
  EXPECT_EQ(a.GetComponent<Labelled>()->label, "a.flare");
  EXPECT_EQ(b.GetComponent<Flare>(), nullptr);
  EXPECT_EQ(b.GetComponent<Plain>(), nullptr);
  EXPECT_EQ(a.components()[0]->As<Marker>(), nullptr);
  EXPECT_EQ(a.components()[1]->As<Labelled>()->label, "a.flare");
  // Takes the const form of As. Component 2 is exactly a Marker, and a base object does not count
  // as its derived type.
  EXPECT_EQ(std::as_const(*a.components()[2]).As<Beacon>(), nullptr);
  std::vector<Marker*> onA;
  a.GetComponents(onA);
  EXPECT_THAT(TypeLabels(onA), ElementsAre("a.flare", "a.marker"));

  EXPECT_THAT(Found<Marker>(world),
              ElementsAre("a.flare", "a.marker", "b.beacon", "b.child.marker"));
  EXPECT_THAT(Found<Labelled>(world),
              ElementsAre("a.flare", "a.marker", "b.beacon", "b.child.marker"));
  EXPECT_THAT(Found<Beacon>(world), ElementsAre("a.flare", "b.beacon"));
  EXPECT_THAT(Found<Flare>(world), ElementsAre("a.flare"));
  // No component before a.flare matches, and a Flare is a Beacon by inheritance, so it comes ahead
  // of b's exact Beacon.
  EXPECT_EQ(world.FindFirstObjectByType<Beacon>()->label, "a.flare");
  EXPECT_EQ(world.FindFirstObjectByType<Labelled>()->label, "a.flare");

  // The same answers in a second world, where the pairs are already known.
  World other;
  other.CreateObject("x").AddComponent<Beacon>("x.beacon");
  EXPECT_THAT(Found<Labelled>(other), ElementsAre("x.beacon"));
  EXPECT_EQ(other.FindFirstObjectByType<Flare>(), nullptr);
}

TEST(TypeLookup, ComponentsComeAndGoWithTheirObjects) {
  World world;
  SceneObject& first = world.CreateObject("first");
  Marker& kept = *first.AddComponent<Marker>("kept");
  Marker& dropped = *first.AddComponent<Marker>("dropped");
  SceneObject& second = world.CreateObject("second");
  second.AddComponent<Beacon>("second");
  SceneObject& parent = world.CreateObject("parent");
  world.CreateObject("child", &parent.transform()).AddComponent<Marker>("child");

  // Destroy only marks its target; the component and the object below are still found until Step
  // runs.
  world.Destroy(dropped);
  world.Destroy(second);
  // Turning the parent off hides the child too, though the child itself is not touched; turning
  // the parent on again brings it back.
  parent.SetActive(false);
  // Destroyed ones stay until the frame ends; inactive ones only when asked for.
  EXPECT_THAT(Found<Marker>(world), ElementsAre("kept", "dropped", "second"));
  EXPECT_THAT(Found<Marker>(world, true), ElementsAre("kept", "dropped", "second", "child"));
  // The end of this frame removes dropped and second. The child is still inactive, which leaves
  // kept alone.
  world.Step(0.01f);
  EXPECT_THAT(Found<Marker>(world), ElementsAre("kept"));
  EXPECT_EQ(world.FindFirstObjectByType<Beacon>(), nullptr);

  parent.SetActive(true);
  EXPECT_THAT(Found<Marker>(world), ElementsAre("kept", "child"));
  // Unlike Destroy, this takes effect within the call, so the next lookup needs no Step.
  world.DestroyNow(kept);
  EXPECT_THAT(Found<Marker>(world), ElementsAre("child"));
  EXPECT_EQ(first.GetComponent<Marker>(), nullptr);

  // A scene being unloaded is out of the lookups at once.
  Scene& menu = world.CreateScene("menu");
  world.CreateObject("menu.item", menu).AddComponent<Marker>("menu");
  EXPECT_THAT(Found<Marker>(world), ElementsAre("child", "menu"));
  // The lookup after this includes inactive objects, which shows that the item is really out and
  // not merely inactive.
  world.UnloadScene(menu);
  EXPECT_THAT(Found<Marker>(world, true), ElementsAre("child"));
}

// Adds a Beacon in Awake; looks the Markers up as it dies, then adds one more.
class Spawner : public Marker {
 public:
  // Must be set before the component is destroyed, since OnDestroy writes through it without a
  // check.
  std::vector<std::string>* seenAtDestroy = nullptr;

 protected:
  // The label is read here, so it has to be set before Awake runs.
  void Awake() override { sceneObject().AddComponent<Beacon>(label + ".added"); }
  // The lookup comes before the late Marker is added, so the recorded list does not contain it.
  void OnDestroy() override {
    *seenAtDestroy = Found<Marker>(world());
    sceneObject().AddComponent<Marker>(label + ".late");
  }
};

TEST(TypeLookup, ComponentsAddedInsideHooksAreFoundAtOnce) {
  World world;
  SceneObject& host = world.CreateObject("host");
  // Awake waits while the host is inactive. That gives time to set the label, and lets the first
  // lookup see the spawner without its added Beacon.
  host.SetActive(false);
  // Declared after the world and so destroyed before it; the Spawner must be gone by then, which
  // the DestroyNow below sees to.
  std::vector<std::string> seen;
  host.AddComponentWith<Spawner>([&](Spawner& s) {
    s.label = "spawner";
    s.seenAtDestroy = &seen;
  });
  EXPECT_THAT(Found<Marker>(world, true), ElementsAre("spawner"));
  host.SetActive(true);  // Awake runs now
  EXPECT_THAT(Found<Marker>(world), ElementsAre("spawner", "spawner.added"));

  world.DestroyNow(*host.GetComponent<Spawner>());
  // Still there in its own OnDestroy, gone after it; what that hook added stays.
  EXPECT_THAT(seen, ElementsAre("spawner", "spawner.added"));
  EXPECT_THAT(Found<Marker>(world), ElementsAre("spawner.added", "spawner.late"));
}

// Looks up from its destructor, where its own dynamic type is no longer the most derived one.
class Noisy : public Component {
 public:
  // Bases are destroyed in reverse order, so in LoudMarker the Labelled part is already gone when
  // this body runs. A lookup that still returned this component would read a dead label. The seen
  // pointer must have been set by then.
  ~Noisy() override { *seen = Found<Labelled>(world()); }
  std::vector<std::string>* seen = nullptr;
};
// Each number makes a separate type, so one check cannot profit from what the lookups learned
// about the type in another. Noisy has to be the first base, so that Labelled is destroyed before
// Noisy's destructor makes its lookup.
template <int>
class LoudMarker : public Noisy, public Labelled {};

template <int N>
void CheckDestructorLookup(bool destroyTheObject) {
  // The starting entry tells a destructor that found nothing from one that did not run: only a
  // real run empties the list.
  std::vector<std::string> seen{"not run"};  // outlives the world: the last one writes it too
  World world;
  SceneObject& a = world.CreateObject("a");
  auto* dying = a.AddComponent<LoudMarker<N>>();
  dying->seen = &seen;
  // Covers both ways for the component to die: together with its object, or alone while the object
  // stays.
  destroyTheObject ? world.DestroyNow(a) : world.DestroyNow(*dying);
  EXPECT_THAT(seen, IsEmpty());
  // What its pair of types is was not learned from it half destroyed.
  auto* next = world.CreateObject("b").AddComponent<LoudMarker<N>>();
  next->label = "next";
  next->seen = &seen;
  EXPECT_THAT(Found<Labelled>(world), ElementsAre("next"));
}

TEST(TypeLookup, LookupsFromDestructorsNeverMeetTheDyingComponent) {
  // The two calls use different numbers so that each starts with a type not looked up before.
  CheckDestructorLookup<0>(false);
  CheckDestructorLookup<1>(true);
}

TEST(TypeLookup, OrderFollowsTheHierarchyAsItIsRearranged) {
  World world;
  Scene& main = world.CreateScene("main");
  SceneObject& a = world.CreateObject("a", main);
  SceneObject& b = world.CreateObject("b", main);
  SceneObject& c = world.CreateObject("c", main);
  a.AddComponent<Marker>("a");
  b.AddComponent<Beacon>("b");
  c.AddComponent<Marker>("c");
  SceneObject& bChild = world.CreateObject("b.child", &b.transform());
  bChild.AddComponent<Marker>("b.child");
  // Made last, placed before the others in the walk: under the first root.
  world.CreateObject("a.child", &a.transform()).AddComponent<Flare>("a.child");
  // Each object comes before its children, and a whole subtree before the next root, whatever the
  // order of creation.
  EXPECT_THAT(Found<Marker>(world), ElementsAre("a", "a.child", "b", "b.child", "c"));

  c.transform().SetAsFirstSibling();
  EXPECT_THAT(Found<Marker>(world), ElementsAre("c", "a", "a.child", "b", "b.child"));
  // b takes its child along, so both now follow c and precede a.
  b.transform().SetParent(&c.transform());
  EXPECT_THAT(Found<Marker>(world), ElementsAre("c", "b", "b.child", "a", "a.child"));
  EXPECT_EQ(world.FindFirstObjectByType<Beacon>()->label, "b");
  // Without a parent it becomes a root, placed after the existing roots.
  bChild.transform().SetParent(nullptr);
  EXPECT_THAT(Found<Marker>(world), ElementsAre("c", "b", "a", "a.child", "b.child"));
  // b is a child of c and moves with it, so both now come after everything left in main.
  world.DontDestroyOnLoad(c);  // into a scene made after this one
  EXPECT_THAT(Found<Marker>(world), ElementsAre("a", "a.child", "b.child", "c", "b"));
  EXPECT_EQ(world.FindFirstObjectByType<Beacon>()->label, "a.child");
  // The roots left in main are a and b.child; index 1 puts a second, and a.child follows it.
  a.transform().SetSiblingIndex(1);
  EXPECT_THAT(Found<Marker>(world), ElementsAre("b.child", "a", "a.child", "c", "b"));
}

TEST(TypeLookup, SiblingMovesThatExhaustTheGapsKeepTheOrder) {
  World world;
  std::vector<SceneObject*> roots;
  for (int i = 0; i < 4; ++i) {
    roots.push_back(&world.CreateObject("r"));
    roots.back()->AddComponent<Marker>(std::to_string(i));
  }
  // Each move to the front halves the room before the old first: renumbering must follow.
  for (int round = 0; round < 80; ++round)
    roots[static_cast<std::size_t>(round % 4)]->transform().SetAsFirstSibling();
  // The last four rounds, 76 to 79, move roots 0, 1, 2 and 3 to the front in turn, so the last one
  // moved stands first.
  EXPECT_THAT(Found<Marker>(world), ElementsAre("3", "2", "1", "0"));
  // Root 3 leaves the front, and among the remaining 2, 1, 0 it lands at index 2, giving 2, 1, 3,
  // 0.
  roots[3]->transform().SetSiblingIndex(2);
  EXPECT_THAT(Found<Marker>(world), ElementsAre("2", "1", "3", "0"));
}

// Random edits of a small world, each followed by a check of every lookup against the walk.
TEST(TypeLookup, RandomEditsKeepEveryLookupEqualToAWalk) {
  // The fixed seed repeats the same edits on each run, so a reported step can be reproduced.
  // Another standard library may map the numbers to picks differently.
  std::mt19937 rng(1234);
  // Gives 0 to n - 1. n must not be 0, since n - 1 would wrap to the largest value; callers check
  // for empty lists first.
  const auto pick = [&](std::size_t n) {
    return static_cast<std::size_t>(std::uniform_int_distribution<std::size_t>(0, n - 1)(rng));
  };
  World world;
  std::vector<Scene*> scenes{&world.CreateScene("s0"), &world.CreateScene("s1")};
  std::vector<Ref<SceneObject>> objects;
  int made = 0;
  for (int step = 0; step < 3000; ++step) {
    std::erase_if(objects, [](const Ref<SceneObject>& r) { return !r; });
    std::vector<SceneObject*> live;
    for (const auto& r : objects) {
      // Objects marked for destruction or in a scene being unloaded still exist, but are not
      // picked for further edits.
      if (!r->isDestroying() && r->scene().isLoaded()) live.push_back(r.Get());
    }
    // With fewer than five live objects only cases 0 and 1 can come up, so the world fills again
    // after many removals.
    const std::size_t op = pick(live.size() < 5 ? 2 : 12);
    SceneObject* target = live.empty() ? nullptr : live[pick(live.size())];
    // May be the same object as target.
    SceneObject* other = live.empty() ? nullptr : live[pick(live.size())];
    // A new number for each step keeps the component labels distinct, so equal label lists mean
    // the same components in the same order.
    const std::string label = std::to_string(++made);
    switch (op) {
      case 0: {  // a new root in a random loaded scene
        std::vector<Scene*> loaded;
        for (Scene* s : scenes) {
          if (s->isLoaded()) loaded.push_back(s);
        }
        if (loaded.empty()) loaded.push_back(&world.CreateScene("more"));
        objects.emplace_back(&world.CreateObject(label, *loaded[pick(loaded.size())]));
        break;
      }
      case 1:  // a new child
        if (target) objects.emplace_back(&world.CreateObject(label, &target->transform()));
        break;
      case 2:
        if (target) {
          switch (pick(3)) {
            case 0:
              target->AddComponent<Marker>(label);
              break;
            case 1:
              target->AddComponent<Beacon>(label);
              break;
            default:
              target->AddComponent<Flare>(label);
              break;
          }
        }
        break;
      case 3:
        // Hanging other below target while target already lies below other would close a loop, so
        // such pairs are skipped. One time in four other becomes a root instead.
        if (target && other && !target->transform().IsChildOf(other->transform()))
          other->transform().SetParent(pick(4) == 0 ? nullptr : &target->transform());
        break;
      case 4:
        // The index runs from 0 to 5 and may lie beyond the last sibling.
        if (target) target->transform().SetSiblingIndex(static_cast<int>(pick(6)));
        break;
      case 5:
        if (target) target->SetActive(!target->activeSelf());
        break;
      case 6:
        if (target) world.Destroy(*target);
        break;
      case 7:
        if (target) world.DestroyNow(*target);
        break;
      case 8:
        if (target && !target->components().empty()) {
          Component& c = *target->components()[pick(target->components().size())];
          pick(2) == 0 ? world.Destroy(c) : world.DestroyNow(c);
        }
        break;
      case 9:
        // Carries out the destructions that cases 3 and later have left waiting, so both pending
        // and finished ones get checked.
        world.Step(0.01f);
        break;
      case 10:
        if (target && pick(8) == 0 && target->transform().parent() == nullptr)
          world.DontDestroyOnLoad(*target);
        break;
      default:
        // Case 11 comes up once in twelve picks and this passes once in forty, so about one step
        // in 480 unloads a scene. A new one is added to keep scenes to pick from.
        if (pick(40) == 0) {
          world.UnloadScene(*scenes[pick(scenes.size())]);
          scenes.push_back(&world.CreateScene("next"));
        }
        break;
    }
    // The list holds plain pointers, so scenes the world has dropped must leave it before the next
    // step calls isLoaded on them. Only addresses are compared here, which works even for a scene
    // already freed.
    std::erase_if(scenes, [&](Scene* s) {
      for (const auto& kept : world.scenes()) {
        if (kept.get() == s) return false;
      }
      return true;
    });
    for (const bool inactive : {false, true}) {
      ASSERT_EQ(Found<Marker>(world, inactive), TypeLabels(Walked<Marker>(world, inactive)))
          << "step " << step;
      ASSERT_EQ(Found<Beacon>(world, inactive), TypeLabels(Walked<Beacon>(world, inactive)))
          << "step " << step;
      const auto flares = Walked<Flare>(world, inactive);
      // Compares pointers rather than labels, and expects null when the walk finds no Flare.
      ASSERT_EQ(world.FindFirstObjectByType<Flare>(inactive),
                flares.empty() ? nullptr : flares.front())
          << "step " << step;
    }
  }
}

TEST(TypeLookup, TypeIdsAreFixedPerTypeAndGivenToAttachedComponents) {
  World world;
  SceneObject& o = world.CreateObject("o");
  // Held as a plain Component, so the checks below must get Beacon from the attached object and
  // not from the static type.
  const Component& beacon = *o.AddComponent<Beacon>();
  EXPECT_EQ(ComponentTypes::Of<Beacon>(), ComponentTypes::Of<const Beacon>());
  EXPECT_NE(ComponentTypes::Of<Beacon>(), ComponentTypes::Of<Marker>());
  EXPECT_EQ(beacon.typeId(), ComponentTypes::Of<Beacon>());
  EXPECT_EQ(ComponentTypes::OfInstance(beacon), ComponentTypes::Of<Beacon>());
}

}  // namespace
}  // namespace engine
