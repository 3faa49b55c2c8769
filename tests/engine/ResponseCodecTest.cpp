// Responses read from files: how calls bind to methods by argument kind, how targets are found,
// and how a fault refuses the whole file with its file, object path and field.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "tests/support/ScratchFolder.h"

namespace engine {
namespace {

// Records every call it gets, with its argument.
struct Tally : Component {
  // Calls are kept in order as text and tests compare the whole list, so a call made twice or out
  // of turn fails as surely as a missing one.
  std::vector<std::string> seen;
  void Ping() { seen.push_back("ping"); }
  void Count(int v) { seen.push_back("int " + std::to_string(v)); }
  void Scale(float v) {
    // %g writes at most six significant digits and drops trailing zeros, so 2 becomes "float 2"
    // and 0.5 becomes "float 0.5". The longest result fits well within 32 characters.
    char text[32];
    std::snprintf(text, sizeof text, "float %g", v);
    seen.emplace_back(text);
  }
  void Flag(bool v) { seen.push_back(v ? "bool true" : "bool false"); }
  void Say(const std::string& v) { seen.push_back("string " + v); }
  void Meet(SceneObject& o) { seen.push_back("object " + o.name()); }
  int Lock() { return 0; }  // has a result: files may call it only through a wrapper
  // As a level reloaded from inside itself: its object goes at once.
  void Crush() { world().DestroyNow(sceneObject()); }
};

// A response of every kind.
struct Source : Component {
  // The template argument is the kind of value Invoke carries. This one carries nothing, so a
  // method that takes an argument can be bound to it only with a constant from the file.
  ResponseEvent<> plain;
  ResponseEvent<int> count;
  ResponseEvent<float> scale;
  ResponseEvent<bool> flag;
  ResponseEvent<std::string> text;
  ResponseEvent<SceneObject&> met;

  // Gives Source a method that files may call, so a call to it on Other is refused for the missing
  // component and not for an unknown method.
  void Reset() {}

  // These names are the keys a file uses and also what fault lines print, as in "Source.plain[0]".
  static void RegisterFields(TypeBuilder<Source>& t) {
    t.Field("plain", &Source::plain)
        .Field("count", &Source::count)
        .Field("scale", &Source::scale)
        .Field("flag", &Source::flag)
        .Field("text", &Source::text)
        .Field("met", &Source::met);
  }
};

// Root (Tally) / Emitter (Source, Tally) / Inner (Tally); Root / Other (Tally).
nlohmann::json Fixture(const std::string& field, const nlohmann::json& calls) {
  // The calls go in unchecked under whichever field is named, so the same tree serves good lists,
  // faulty ones and values that are not lists at all.
  nlohmann::json source = {{"type", "Source"}};
  source[field] = calls;
  // Source is the first component of Emitter, and a test below edits it as components[0], so keep
  // that order. Seen from Emitter, the other objects are "Inner", "..", and "../Other".
  return {{"name", "Root"},
          {"components", {{{"type", "Tally"}}}},
          {"children",
           {{{"name", "Emitter"},
             {"components", {source, {{"type", "Tally"}}}},
             {"children", {{{"name", "Inner"}, {"components", {{{"type", "Tally"}}}}}}}},
            {{"name", "Other"}, {"components", {{{"type", "Tally"}}}}}}}};
}

// GoogleTest makes a new fixture for each test, so every test starts with an empty world of its
// own.
class ResponseCodec : public ::testing::Test {
 protected:
  // Methods are added in the order the listing test expects to read them back. Lock goes in
  // through a lambda that drops its int result, which leaves a call without argument or result.
  ResponseCodec() {
    Registry::Get()
        .AddComponent<Tally>("Tally")
        .Method("Ping", &Tally::Ping)
        .Method("Count", &Tally::Count)
        .Method("Scale", &Tally::Scale)
        .Method("Flag", &Tally::Flag)
        .Method("Say", &Tally::Say)
        .Method("Meet", &Tally::Meet)
        .Method("Lock", [](Tally& t) { t.Lock(); })
        .Method("Crush", &Tally::Crush);
    Registry::Get().AddComponent<Source>("Source").Method("Reset", &Source::Reset);
  }
  // Gives null when the file is refused. The builder ends with this function and takes its fault
  // list along, so a test that needs the list makes its own builder. The file name is only a label
  // here, and it opens the expected fault lines.
  SceneObject* Build(const nlohmann::json& node) {
    ObjectBuilder builder(world, world.Service<AssetStore>());
    return builder.Build(node, "fixture.json", nullptr);
  }
  // The path starts below root, and an empty one means root itself. The object must exist and
  // carry a Tally, since both results are dereferenced unchecked.
  static Tally& TallyAt(SceneObject& root, std::string_view path) {
    SceneObject& object = path.empty() ? root : root.transform().Find(path)->sceneObject();
    return *object.GetComponent<Tally>();
  }
  // Needs a tree from Fixture that still has its Emitter. The reference is of no use once that
  // object is destroyed.
  static Source& SourceOf(SceneObject& root) {
    return *root.transform().Find("Emitter")->sceneObject().GetComponent<Source>();
  }

  World world;
};

// Each case builds the tree with one call, fires the response from code and reads what the Tally
// beside the Source recorded.
TEST_F(ResponseCodec, CallsPassTheResponsesValueTheirConstantOrNothing) {
  struct Case {
    std::string field;
    nlohmann::json call;
    std::function<void(Source&, SceneObject& root)> fire;
    std::vector<std::string> seen;
  };
  using J = nlohmann::json;
  // The carried 7 differs from the constant 3 used in one case, so "int 3" there proves that a
  // constant in the file wins over the carried value.
  const auto fireCount = [](Source& s, SceneObject&) { s.count.Invoke(7); };
  const auto firePlain = [](Source& s, SceneObject&) { s.plain.Invoke(); };
  const std::vector<Case> cases = {
      {"plain", J{{"component", "Tally"}, {"method", "Ping"}}, firePlain, {"ping"}},
      {"count", J{{"component", "Tally"}, {"method", "Count"}}, fireCount, {"int 7"}},
      {"count", J{{"component", "Tally"}, {"method", "Ping"}}, fireCount, {"ping"}},
      {"count",
       J{{"component", "Tally"}, {"method", "Count"}, {"argument", 3}},
       fireCount,
       {"int 3"}},
      {"scale",
       J{{"component", "Tally"}, {"method", "Scale"}},
       [](Source& s, SceneObject&) { s.scale.Invoke(0.5f); },
       {"float 0.5"}},
      {"plain",
       J{{"component", "Tally"}, {"method", "Scale"}, {"argument", 2}},
       firePlain,
       {"float 2"}},
      {"flag",
       J{{"component", "Tally"}, {"method", "Flag"}},
       [](Source& s, SceneObject&) { s.flag.Invoke(true); },
       {"bool true"}},
      {"plain",
       J{{"component", "Tally"}, {"method", "Flag"}, {"argument", false}},
       firePlain,
       {"bool false"}},
      {"text",
       J{{"component", "Tally"}, {"method", "Say"}},
       [](Source& s, SceneObject&) { s.text.Invoke("hi"); },
       {"string hi"}},
      {"count",
       J{{"component", "Tally"}, {"method", "Say"}, {"argument", "go"}},
       fireCount,
       {"string go"}},
      {"met",
       J{{"component", "Tally"}, {"method", "Meet"}},
       [](Source& s, SceneObject& root) {
         // Passes Other, not the holder, so the record shows that the carried object itself
         // reached the method.
         s.met.Invoke(root.transform().Find("Other")->sceneObject());
       },
       {"object Other"}},
      {"plain",
       J{{"component", "Tally"}, {"method", "Meet"}, {"argument", "../Other"}},
       firePlain,
       {"object Other"}},
      {"plain", J{{"component", "Tally"}, {"method", "Lock"}}, firePlain, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field + " " + c.call.dump());
    // Opened before the build, so that messages from loading and from the call both count. A new
    // one for each case keeps earlier lines out.
    LogCapture log;
    SceneObject* root = Build(Fixture(c.field, nlohmann::json::array({c.call})));
    // On a refusal the first captured line says why, which a bare null would not.
    ASSERT_NE(root, nullptr) << (log.lines().empty() ? "" : log.lines()[0].text);
    Source& source = SourceOf(*root);
    c.fire(source, *root);
    // The Lock case expects an empty list: its method records nothing, so the case shows that the
    // wrapped method binds and runs without a message.
    EXPECT_EQ(TallyAt(*root, "Emitter").seen, c.seen);
    EXPECT_EQ(log.Count(), 0u);
    // No frame is stepped here, so a plain Destroy would leave this Root standing beside the one
    // the next case builds.
    world.DestroyNow(*root);
  }
}

// The response sits on Emitter, so a missing target and "." both mean Emitter, ".." is Root, and a
// leading slash starts from the scene root whatever the holder.
TEST_F(ResponseCodec, TargetsStartAtTheObjectCarryingTheResponse) {
  struct Case {
    nlohmann::json target;  // null: left out
    std::string tallyPath;  // below Root; empty: Root itself
  };
  const std::vector<Case> cases = {
      {nullptr, "Emitter"},       {".", "Emitter"},
      {"Inner", "Emitter/Inner"}, {"..", ""},
      {"../Other", "Other"},      {"/Root", ""},
      {"/Root/Other", "Other"},   {"/Root/Emitter/Inner", "Emitter/Inner"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target.dump());
    nlohmann::json call = {{"component", "Tally"}, {"method", "Ping"}};
    // A null case tests the absent key, not a target written as null.
    if (!c.target.is_null()) call["target"] = c.target;
    SceneObject* root = Build(Fixture("plain", nlohmann::json::array({call})));
    ASSERT_NE(root, nullptr);
    SourceOf(*root).plain.Invoke();
    // The path here is the test's own, counted from Root, while the target in the call is counted
    // from Emitter: "../Other" there is "Other" here.
    EXPECT_EQ(TallyAt(*root, c.tallyPath).seen, std::vector<std::string>{"ping"});
    world.DestroyNow(*root);
  }
}

// Every case holds a single fault, so one exact line can be expected for it.
TEST_F(ResponseCodec, AFaultRefusesTheFileAndNamesFileObjectAndField) {
  struct Case {
    std::string field;
    nlohmann::json calls;
    std::string line;
  };
  using J = nlohmann::json;
  // The fault lines share this start: file, path of the object, component type. The field and the
  // index of the call follow, counted from 0, so "plain[1]" is the second call.
  const std::string at = "fixture.json: Root/Emitter: Source.";
  const J ping = {{"component", "Tally"}, {"method", "Ping"}};
  const auto call = [](J target, const char* component, const char* method) {
    J c = {{"component", component}, {"method", method}};
    if (!target.is_null()) c["target"] = target;
    return c;
  };
  // The call is taken by value, so adding an argument leaves the shared ping as it was for later
  // cases.
  const auto with = [](J c, J argument) {
    c["argument"] = argument;
    return c;
  };
  // The first case puts a good call ahead of the bad one, to show that the index is counted and
  // not fixed at 0. "../../.." is well formed but climbs past Root from Emitter, so it is a
  // missing object, unlike "Inner//x", which is no target at all. 3000000000 is a whole number but
  // above 2147483647, the largest 32-bit int, so it fails on range and not on kind.
  const std::vector<Case> cases = {
      // Unknown targets, and paths that are not targets at all.
      {"plain", {ping, call("Nowhere", "Tally", "Ping")}, at + "plain[1]: no object at 'Nowhere'"},
      {"plain", {call("../../..", "Tally", "Ping")}, at + "plain[0]: no object at '../../..'"},
      {"plain", {call("/Elsewhere", "Tally", "Ping")}, at + "plain[0]: no object at '/Elsewhere'"},
      {"plain",
       {call("Inner//x", "Tally", "Ping")},
       at + "plain[0]: 'Inner//x' is not a target: use '.', a path below this object ('a/b'), "
            "'..' to go up a level, or a path from the scene root ('/Root/a')"},
      {"plain",
       {call("/Root/../Other", "Tally", "Ping")},
       at + "plain[0]: '/Root/../Other' is not a target: use '.', a path below this object "
            "('a/b'), '..' to go up a level, or a path from the scene root ('/Root/a')"},
      // Unknown component types and methods, and a target without the component.
      {"plain", {call(".", "Gate", "Ping")}, at + "plain[0]: no component type 'Gate'"},
      {"plain",
       {call(".", "Tally", "Open")},
       at + "plain[0]: Tally has no method 'Open' that files may call"},
      {"plain",
       {call("../Other", "Source", "Reset")},
       at + "plain[0]: object 'Root/Other' has no Source"},
      {"plain",
       {call("../Other", "SceneObject", "Hide")},
       at + "plain[0]: SceneObject has no method 'Hide' that files may call"},
      // Arguments of the wrong kind, given or carried.
      {"plain", {with(ping, 1)}, at + "plain[0]: Tally.Ping takes no argument, got the number 1"},
      {"plain",
       {with(call(".", "Tally", "Count"), "x")},
       at + "plain[0]: Tally.Count takes an int, got the string \"x\""},
      {"plain",
       {with(call(".", "Tally", "Count"), 2.5)},
       at + "plain[0]: Tally.Count takes an int, got the number 2.5"},
      {"plain",
       {with(call(".", "Tally", "Flag"), 1)},
       at + "plain[0]: Tally.Flag takes a bool, got the number 1"},
      {"plain",
       {with(call(".", "Tally", "Count"), 3000000000LL)},
       at + "plain[0]: argument: number 3000000000 is out of range"},
      {"plain",
       {with(call(".", "Tally", "Meet"), "Nowhere")},
       at + "plain[0]: argument: no object at 'Nowhere'"},
      {"plain",
       {call(".", "Tally", "Count")},
       at + "plain[0]: Tally.Count takes an int and this response carries nothing: give it an "
            "\"argument\""},
      {"count",
       {call(".", "Tally", "Scale")},
       at + "count[0]: Tally.Scale takes a float and this response carries an int: give it an "
            "\"argument\""},
      {"met",
       {call(".", "Tally", "Say")},
       at + "met[0]: Tally.Say takes a string and this response carries an object: give it an "
            "\"argument\""},
      // Records that are not calls.
      {"plain", J::object(), at + "plain: expected a list of calls, got an object"},
      {"plain",
       {J{{"targte", "."}, {"component", "Tally"}, {"method", "Ping"}}},
       at + "plain[0]: unknown key 'targte' (a call has target, component, method and argument)"},
      {"plain", {J{{"component", "Tally"}}}, at + "plain[0]: a call needs a \"method\""},
      {"plain",
       {J{{"component", 3}, {"method", "Ping"}}},
       at + "plain[0].component: expected a non-empty string, got the number 3"},
      {"plain",
       {with(ping, J::array())},
       at + "plain[0].argument: expected a number, true or false, or a string, got a list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    LogCapture log;
    EXPECT_EQ(Build(Fixture(c.field, c.calls)), nullptr);
    EXPECT_TRUE(log.Has(LogLevel::Error, c.line))
        << (log.lines().empty() ? "(no line)" : log.lines()[0].text);
    // One message for the refused file, with no follow-up errors from later steps.
    EXPECT_EQ(log.Count(), 1u);
    // A refused build must take back objects it has already made. The loop relies on this too, as
    // it destroys nothing between cases.
    EXPECT_EQ(world.FindObject("Root"), nullptr) << "nothing of the file stays";
  }
}

// Faults in three fields at once show that loading goes on after the first one and gathers them
// all. The third plain call is correct and must add nothing.
TEST_F(ResponseCodec, EveryFaultyCallIsListedWithTheNameItMostLikelyMeant) {
  nlohmann::json node = Fixture("plain", nlohmann::json::parse(R"([
    {"component": "Taly", "method": "Ping"},
    {"component": "Tally", "method": "Pnig"},
    {"component": "Tally", "method": "Ping"}])"));
  // A reference into node, so the lines below change the document that is built. The indices pick
  // Emitter, then its Source.
  nlohmann::json& source = node["children"][0]["components"][0];
  source["count"] =
      nlohmann::json::parse(R"([{"targte": ".", "component": "Tally", "method": "Count"}])");
  source["text"] =
      nlohmann::json::parse(R"([{"component": "Tally", "method": "Say", "argument": []}])");
  LogCapture log;
  // Made here and not through Build, because the fault list is read from the builder afterwards.
  ObjectBuilder builder(world, world.Service<AssetStore>());
  EXPECT_EQ(builder.Build(node, "fixture.json", nullptr), nullptr);
  std::vector<std::string> faults;
  for (const LoadFault& fault : builder.faults())
    faults.push_back(fault.Text());
  // Records are read with the fields; calls bind once every object exists, so come last.
  const std::string at = "fixture.json: Root/Emitter: Source.";
  // The bad records in count and text do not keep the calls in plain from being bound and checked.
  // The misspelt type and method get a suggestion, while the unknown key gets the list of valid
  // keys.
  EXPECT_EQ(faults,
            (std::vector<std::string>{
                at + "count[0]: unknown key 'targte' (a call has target, component, method and "
                     "argument)",
                at + "text[0].argument: expected a number, true or false, or a string, got a list",
                at + "plain[0]: no component type 'Taly'; did you mean 'Tally'?",
                at + "plain[1]: Tally has no method 'Pnig' that files may call; did you mean "
                     "'Ping'?"}));
  // Four faults still make one log message.
  EXPECT_EQ(log.Count(), 1u);
}

TEST_F(ResponseCodec, TheRecordsWriteBackAsRead) {
  // The first call has neither target nor argument and must come back without them, while the "."
  // in the fourth must stay although it means the same as no target. The arguments cover an int, a
  // float, a bool and a string.
  const nlohmann::json calls = nlohmann::json::parse(R"([
    {"component": "Tally", "method": "Ping"},
    {"target": "..", "component": "Tally", "method": "Count", "argument": 4},
    {"target": "/Root/Other", "component": "Tally", "method": "Scale", "argument": 0.25},
    {"target": ".", "component": "Tally", "method": "Flag", "argument": true},
    {"target": "Inner", "component": "Tally", "method": "Say", "argument": "hello"}
  ])");
  SceneObject* root = Build(Fixture("plain", calls));
  ASSERT_NE(root, nullptr);
  const TypeInfo* type = Registry::Get().Find<Source>();
  ASSERT_NE(type, nullptr);
  // The object is passed as a bare pointer, so the type information must be that of Source, as
  // looked up above.
  const nlohmann::json written = WriteFields(*type, &SourceOf(*root));
  EXPECT_EQ(written["plain"], calls);
  // A response without calls is written as an empty list and not left out.
  EXPECT_EQ(written["count"], nlohmann::json::array());
  // The type name shows what a response carries, and has no brackets when it carries nothing.
  EXPECT_EQ(type->FindField("met")->typeName, "response<object>");
  EXPECT_EQ(type->FindField("plain")->typeName, "response");
}

TEST_F(ResponseCodec, FileCallsRunBeforeCodeListenersAndSkipTargetsThatHaveGone) {
  SceneObject* root = Build(
      Fixture("plain", {{{"component", "Tally"}, {"method", "Ping"}},
                        {{"target", "../Other"}, {"component", "Tally"}, {"method", "Ping"}}}));
  ASSERT_NE(root, nullptr);
  Source& source = SourceOf(*root);
  Tally& own = TallyAt(*root, "Emitter");
  // Added after the file's calls were bound. The captured Tally sits on Emitter, which outlives
  // every Invoke in this test.
  source.plain.AddListener([&] { own.seen.push_back("code"); });
  source.plain.Invoke();
  EXPECT_EQ(own.seen, (std::vector<std::string>{"ping", "code"}));
  EXPECT_EQ(TallyAt(*root, "Other").seen, std::vector<std::string>{"ping"});

  // Removes the target of the second call while the call itself stays in the response.
  world.DestroyNow(root->transform().Find("Other")->sceneObject());
  LogCapture log;
  source.plain.Invoke();
  // The second Invoke adds "ping" and "code" once more: the call whose target has gone is passed
  // over silently and the listener after it still runs.
  EXPECT_EQ(own.seen, (std::vector<std::string>{"ping", "code", "ping", "code"}));
  EXPECT_EQ(log.Count(), 0u);
  source.plain.RemoveAllListeners();
  // Both calls from the file are counted, even the one whose target is gone. Only the listener
  // added from code was removed.
  EXPECT_EQ(source.plain.listenerCount(), 2u) << "the file's calls stay";
}

// Crush destroys Emitter, and the Source with it, while Invoke is still going through its calls.
// The second call aims at Other, which is alive, so an empty record there shows that the rest was
// dropped and not merely skipped for want of a target.
TEST_F(ResponseCodec, ACallThatDestroysTheResponsesHolderEndsTheResponse) {
  SceneObject* root = Build(
      Fixture("plain", {{{"component", "Tally"}, {"method", "Crush"}},
                        {{"target", "../Other"}, {"component", "Tally"}, {"method", "Ping"}}}));
  ASSERT_NE(root, nullptr);
  // The Source is not kept in a variable, because it no longer exists when Invoke returns.
  SourceOf(*root).plain.Invoke();
  EXPECT_EQ(root->transform().Find("Emitter"), nullptr);
  EXPECT_TRUE(TallyAt(*root, "Other").seen.empty());
}

// "SceneObject" stands where a component type would, and the call then goes to the target object
// itself. The fixture does not register these methods.
TEST_F(ResponseCodec, SceneObjectSetsTheTargetActiveOrDestroysItAtTheFramesEnd) {
  SceneObject* root = Build(Fixture(
      "plain", {{{"target", "Inner"},
                 {"component", "SceneObject"},
                 {"method", "SetActive"},
                 {"argument", false}},
                {{"target", "../Other"}, {"component", "SceneObject"}, {"method", "Destroy"}}}));
  ASSERT_NE(root, nullptr);
  SourceOf(*root).plain.Invoke();
  EXPECT_FALSE(root->transform().Find("Emitter/Inner")->sceneObject().activeSelf());
  // Asserted and not just expected, since the next line dereferences the result.
  ASSERT_NE(root->transform().Find("Other"), nullptr) << "destroyed at the frame's end";
  EXPECT_TRUE(root->transform().Find("Other")->sceneObject().isDestroying());
  // Finishes a frame, which is when the pending destruction is carried out.
  world.Step(0.02f);
  EXPECT_EQ(root->transform().Find("Other"), nullptr);
}

TEST_F(ResponseCodec, AnOverriddenTemplateResponseBindsOnlyTheOverride) {
  testsupport::ScratchFolder content("ff_responses");
  // The template carries a call to Other of its own, so a list that was merged instead of replaced
  // would show up there.
  content.Write(
      "templates/emitter.json",
      Fixture("plain", {{{"target", "../Other"}, {"component", "Tally"}, {"method", "Ping"}}})
          .dump());
  // Must come before the build, since the template's path is given relative to this root.
  world.Service<AssetStore>().SetRoot(content.path());
  // The override key is the object's path below the template's root followed by the component
  // type. Its list has two calls against the template's one, so a match by index would not explain
  // the result.
  const nlohmann::json instance = {
      {"template", "templates/emitter.json"},
      {"override",
       {{"Emitter/Source",
         {{"plain",
           {{{"component", "Tally"}, {"method", "Count"}, {"argument", 9}},
            {{"target", "Inner"}, {"component", "Tally"}, {"method", "Ping"}}}}}}}}};
  SceneObject* root = Build(instance);
  ASSERT_NE(root, nullptr);
  SourceOf(*root).plain.Invoke();
  EXPECT_EQ(TallyAt(*root, "Emitter").seen, std::vector<std::string>{"int 9"});
  EXPECT_EQ(TallyAt(*root, "Emitter/Inner").seen, std::vector<std::string>{"ping"});
  EXPECT_TRUE(TallyAt(*root, "Other").seen.empty()) << "the template's own call is replaced";
}

// The listing is searched and not compared whole, so other registered types may appear in it.
TEST_F(ResponseCodec, TheMethodListingNamesEachMethodsArgumentKind) {
  const std::string text = DescribeMethods(Registry::Get());
  // Each expected text is one unbroken block, so a method added, renamed or moved within it fails
  // the test. Lock shows empty brackets and no result, as its wrapper has neither.
  EXPECT_NE(text.find("SceneObject\n  SetActive(bool)\n  Destroy()\n"), std::string::npos) << text;
  EXPECT_NE(text.find("Tally\n  Ping()\n  Count(int)\n  Scale(float)\n  Flag(bool)\n  "
                      "Say(string)\n  Meet(object)\n  Lock()\n  Crush()\n"),
            std::string::npos)
      << text;
}

}  // namespace
}  // namespace engine
