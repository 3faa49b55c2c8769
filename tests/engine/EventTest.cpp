/*
 * Checks that an event calls its handlers in the order they were added, and what happens when
 * handlers are added, removed or destroyed around and during a raise. Listeners and lambdas append
 * to one shared trace, so a single comparison shows who was called, in what order and with which
 * value. The response event at the end is put through similar changes and differs in one rule:
 * unbinding everything stops the listeners still waiting in the current call.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Event.h"
#include "engine/core/ResponseEvent.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

using ::testing::ElementsAre;
using Trace = std::vector<std::string>;

// A plain listener (not an engine object).
struct Listener {
  Listener(Trace& t, std::string n) : trace(t), name(std::move(n)) {}
  void OnValue(int v) { trace.push_back(name + ".value" + std::to_string(v)); }
  void OnOther(int v) { trace.push_back(name + ".other" + std::to_string(v)); }
  Trace& trace;
  std::string name;
};

// Being a Component ties it to a world, which lets an event find out that its target has been
// deleted.
class ListenerComponent : public Component {
 public:
  explicit ListenerComponent(Trace& t) : trace(t) {}
  void OnValue(int v) { trace.push_back("component" + std::to_string(v)); }
  Trace& trace;
};

TEST(Event, RaiseCallsHandlersInAddOrderWithArguments) {
  Trace trace;
  Listener a(trace, "a");
  Listener b(trace, "b");
  Event<int> event;
  event.Add<&Listener::OnValue>(&b);
  event.Add<&Listener::OnValue>(&a);
  event.Add<&Listener::OnOther>(&b);
  event.Raise(7);
  event(8);
  EXPECT_THAT(trace,
              ElementsAre("b.value7", "a.value7", "b.other7", "b.value8", "a.value8", "b.other8"));
  EXPECT_EQ(event.count(), 3u);
}

TEST(Event, RaiseWithoutHandlersDoesNothing) {
  Event<int> event;
  event.Raise(1);
  EXPECT_TRUE(event.empty());
}

TEST(Event, RemoveTakesOutTheLastMatchingHandlerOnly) {
  Trace trace;
  Listener a(trace, "a");
  Listener b(trace, "b");
  Event<int> event;
  event.Add<&Listener::OnValue>(&a);
  event.Add<&Listener::OnValue>(&b);
  event.Add<&Listener::OnValue>(&a);
  event.Add<&Listener::OnOther>(&a);

  // Object and method must both match, and the search takes the latest: the third entry goes, not
  // the first. Removing the first would have put b.value1 ahead of a.value1.
  event.Remove<&Listener::OnValue>(&a);
  event.Raise(1);
  EXPECT_THAT(trace, ElementsAre("a.value1", "b.value1", "a.other1"));

  trace.clear();
  event.Remove<&Listener::OnValue>(&a);
  event.Remove<&Listener::OnValue>(&a);  // none left: nothing
  event.Remove<&Listener::OnOther>(&b);  // never added: nothing
  event.Raise(2);
  EXPECT_THAT(trace, ElementsAre("b.value2", "a.other2"));
  EXPECT_EQ(event.count(), 2u);
}

TEST(Event, RaiseCallsTheListAsItWasWhenItBegan) {
  Trace trace;
  Listener late(trace, "late");
  Listener victim(trace, "victim");
  Event<int> event;
  bool changed = false;
  event.Add([&](int v) {
    trace.push_back("first" + std::to_string(v));
    if (changed) return;
    changed = true;
    event.Add<&Listener::OnValue>(&late);
    event.Remove<&Listener::OnValue>(&victim);
  });
  event.Add<&Listener::OnValue>(&victim);

  event.Raise(1);
  EXPECT_THAT(trace, ElementsAre("first1", "victim.value1"));
  trace.clear();
  event.Raise(2);
  EXPECT_THAT(trace, ElementsAre("first2", "late.value2"));
}

TEST(Event, HandlerMayRemoveItselfAndClearTheList) {
  Trace trace;
  Listener a(trace, "a");
  Event<int> event;
  const int key = 0;
  event.Add(
      [&](int v) {
        trace.push_back("self" + std::to_string(v));
        // A lambda has no object and method to match on, so the pair given to Add identifies it:
        // two addresses, here those of the trace and of key.
        event.Remove(&trace, &key);
      },
      nullptr, &trace, &key);
  event.Add([&](int) { event.Clear(); });
  event.Add<&Listener::OnValue>(&a);
  event.Raise(1);
  EXPECT_THAT(trace, ElementsAre("self1", "a.value1"));
  EXPECT_TRUE(event.empty());
  event.Raise(2);
  EXPECT_THAT(trace, ElementsAre("self1", "a.value1"));
}

TEST(Event, NestedRaiseSeesChangesMadeBeforeIt) {
  Trace trace;
  Listener added(trace, "added");
  Listener removed(trace, "removed");
  Event<int> event;
  event.Add([&](int v) {
    trace.push_back("outer" + std::to_string(v));
    // The inner raise comes in with 2 and returns here, which stops the handler from raising
    // without end.
    if (v != 1) return;
    event.Remove<&Listener::OnValue>(&removed);
    event.Add<&Listener::OnValue>(&added);
    event.Raise(2);
    trace.push_back("back");
  });
  event.Add<&Listener::OnValue>(&removed);

  event.Raise(1);
  // The inner raise started after the add and the remove; the outer one before both.
  EXPECT_THAT(trace, ElementsAre("outer1", "outer2", "added.value2", "back", "removed.value1"));
  EXPECT_EQ(event.count(), 2u);
}

TEST(Event, HandlerOfDeletedComponentIsSkippedAndDropped) {
  Trace trace;
  World world;
  auto* listener = world.CreateObject("a").AddComponent<ListenerComponent>(trace);
  Event<int> event;
  event.Add<&ListenerComponent::OnValue>(listener);
  // The second argument names the lambda's owner, so this handler goes away with the component
  // although it never touches it.
  event.Add([&](int v) { trace.push_back("free" + std::to_string(v)); }, listener);
  event.Add([&](int v) { trace.push_back("unowned" + std::to_string(v)); });

  world.Destroy(*listener);
  event.Raise(1);  // still alive until the frame ends
  world.Step(0.01f);
  event.Raise(2);
  EXPECT_THAT(trace, ElementsAre("component1", "free1", "unowned1", "unowned2"));
  EXPECT_EQ(event.count(), 1u);
}

TEST(Event, ComponentDeletedMidRaiseIsNotCalled) {
  Trace trace;
  World world;
  SceneObject& object = world.CreateObject("a");
  auto* listener = object.AddComponent<ListenerComponent>(trace);
  Event<int> event;
  // DestroyNow deletes the component at once, so the next handler's target is gone before its
  // turn. Unlike a removal, which the running raise ignores, a deletion must be noticed just
  // before each call.
  event.Add([&](int) { world.DestroyNow(object); });
  event.Add<&ListenerComponent::OnValue>(listener);
  event.Raise(1);
  EXPECT_TRUE(trace.empty());
  EXPECT_EQ(event.count(), 1u);
}

TEST(Event, FreeCallablesRemoveByGivenIdentity) {
  Trace trace;
  Event<> event;
  // Both keys hold 0, so only their addresses tell them apart. Removing keyA takes the later
  // match, a2, and leaves a and b.
  const int keyA = 0;
  const int keyB = 0;
  event.Add([&] { trace.push_back("a"); }, nullptr, &trace, &keyA);
  event.Add([&] { trace.push_back("b"); }, nullptr, &trace, &keyB);
  event.Add([&] { trace.push_back("a2"); }, nullptr, &trace, &keyA);
  event.Remove(&trace, &keyA);
  event.Raise();
  EXPECT_THAT(trace, ElementsAre("a", "b"));
}

TEST(ResponseEvent, InvokesInOrderAndLateBindingsWaitForTheNextInvoke) {
  std::vector<int> seen;
  ResponseEvent<int> response;
  response.AddListener([&](int v) { seen.push_back(v); });
  response.AddListener([&](int v) {
    seen.push_back(v * 10);
    // The count is 2 only before the third listener exists, so it is bound once. Invoke(2) then
    // gives 2, 20 and -2.
    if (response.listenerCount() == 2) response.AddListener([&](int w) { seen.push_back(-w); });
  });
  response.Invoke(1);
  EXPECT_THAT(seen, ElementsAre(1, 10));
  response.Invoke(2);
  EXPECT_THAT(seen, ElementsAre(1, 10, 2, 20, -2));
}

TEST(ResponseEvent, ListenerMayUnbindEverything) {
  int calls = 0;
  ResponseEvent<> response;
  response.AddListener([&] {
    ++calls;
    // The two listeners behind this one are skipped at once, where Event::Clear would have let
    // them run.
    response.RemoveAllListeners();
  });
  response.AddListener([&] { ++calls; });
  response.AddListener([&] { ++calls; });
  response.Invoke();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(response.listenerCount(), 0u);
  response.Invoke();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace engine
