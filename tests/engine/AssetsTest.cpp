/*
 * Checks how JSON files become objects, components and assets in a World, and how faulty files are
 * refused. The AssetsTest cases register a few small types, write files into a temporary folder
 * that becomes the AssetStore's root, and load them through the store or an ObjectBuilder. They
 * then compare field values, object counts, fault texts and the captured log. Types must be
 * registered and the root set before a load, which is why SetUp does both. The last test stands
 * apart: it takes the engine's own registered types and feeds each field's recorded initial value
 * back through its reader.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/EngineTypes.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace {

using engine::LogLevel;
namespace fs = std::filesystem;

// RegisterTestTypes lists the names of these values in the same order. Keep the two lists in step:
// the scene test expects the text "Golden" to arrive as Kind::Golden.
enum class Kind { Plain, Striped, Golden };

// A record nested in Balloon's list. Both initial values matter to the tests: a step written as {
// "count": 2 } must still end up with a delay of 0.5.
struct Step {
  int count = 1;
  float delay = 0.5f;
  // The strings are the keys a file uses and the member pointers say where each value goes, so
  // renaming a string changes the file format while renaming a member does not.
  static void RegisterFields(engine::TypeBuilder<Step>& t) {
    t.Field("count", &Step::count).Field("delay", &Step::delay);
  }
};

// An asset kept in its own file, which names its type in a "type" key. Its layout field names a
// further file, so loading one LevelInfo can pull in a template as well.
struct LevelInfo : engine::Asset {
  std::string title = "untitled";
  // Written in the file as a content path and filled in by the load. This struct never frees it.
  const engine::ObjectTemplate* layout = nullptr;
  static void RegisterFields(engine::TypeBuilder<LevelInfo>& t) {
    t.Field("title", &LevelInfo::title).Field("layout", &LevelInfo::layout);
  }
};

// Has one field for each kind of value the tests read: numbers, a bool, text, vectors, a rotation,
// an enum, a list of records, references to an object and to a component, and an asset. The
// initial values are checked too, for example 10 for health in the registry test, so changing one
// here means changing that test.
struct Balloon : engine::Component {
  int health = 10;
  float speed = 1.5f;
  bool popped = false;
  std::string label;
  glm::vec3 offset{0.0f};
  glm::vec4 colour{1.0f};
  glm::quat turn{1, 0, 0, 0};
  Kind kind = Kind::Plain;
  std::vector<Step> steps;
  engine::Ref<engine::SceneObject> target;
  engine::Ref<Balloon> buddy;
  const LevelInfo* level = nullptr;

  // What Awake saw: fields and references are in place before anything wakes.
  int healthAtAwake = -1;
  bool buddyAtAwake = false;
  // Copies what is already set when the component wakes. The -1 in healthAtAwake would show that
  // Awake never ran, because no file here sets a health of -1.
  void Awake() override {
    healthAtAwake = health;
    buddyAtAwake = static_cast<bool>(buddy);
  }

  // healthAtAwake and buddyAtAwake are left out on purpose of being results: a key that is not
  // registered here is refused with "no such field", so no file can set them.
  static void RegisterFields(engine::TypeBuilder<Balloon>& t) {
    t.Field("health", &Balloon::health)
        .Field("speed", &Balloon::speed)
        .Field("popped", &Balloon::popped)
        .Field("label", &Balloon::label)
        .Field("offset", &Balloon::offset)
        .Field("colour", &Balloon::colour)
        .Field("turn", &Balloon::turn)
        .Field("kind", &Balloon::kind)
        .Field("steps", &Balloon::steps)
        .Field("target", &Balloon::target)
        .Field("buddy", &Balloon::buddy)
        .Field("level", &Balloon::level);
  }
};

// Runs from SetUp, so the same names are registered again for every test that shares a process.
// The registry has to accept that repetition.
void RegisterTestTypes() {
  auto& registry = engine::Registry::Get();
  // The names are also what a fault prints as the valid values, in this order: "Plain, Striped,
  // Golden".
  registry.AddEnum<Kind>("Kind", {"Plain", "Striped", "Golden"});
  registry.AddRecord<Step>("Step");
  registry.AddAsset<LevelInfo>("LevelInfo");
  registry.AddComponent<Balloon>("Balloon");
}

// Gives each test an empty content folder and a new World. GoogleTest builds a new fixture object
// per test, so objects, scenes and loaded files do not carry over from one test to the next; only
// the registry does.
class AssetsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    RegisterTestTypes();
    // The process id and the test name together keep test processes that run at the same time out
    // of each other's folders.
    root = fs::temp_directory_path() /
           ("ff_assets_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier run that ended before TearDown may have left under the same name, so
    // that a test sees only the files it writes itself.
    fs::remove_all(root);
    fs::create_directories(root);
    store().SetRoot(root);
  }
  void TearDown() override { fs::remove_all(root); }

  // The store is reached through the world, so it is the same one that objects built in that world
  // would find.
  engine::AssetStore& store() { return world.Service<engine::AssetStore>(); }
  // Takes a path relative to the content root. The parent folders are made first because an
  // ofstream does not create them and would write nothing.
  void Write(const std::string& path, const std::string& text) {
    fs::create_directories((root / path).parent_path());
    // The stream is a temporary, so it is closed and flushed at the end of this statement and the
    // file is complete before the next line can load it. Writing to an existing path replaces its
    // text.
    std::ofstream(root / path) << text;
  }
  // The tests take this count before and after a refused load; equal numbers show that no
  // half-built object stayed behind.
  int ObjectCount() {
    int n = 0;
    // The comma expression adds one and then gives back true whatever the object is, so the visit
    // is never cut short by the callback.
    world.ForEachObject([&](engine::SceneObject&) { return ++n, true; }, true);
    return n;
  }

  engine::World world;
  fs::path root;
};

// The reference "Knot" is written relative to the template's own root, so it has to be bound anew
// in each copy. The position [0, 1, 0] is the one a copy gets when nothing else is asked for.
constexpr const char* kBalloonTemplate = R"({
  "name": "Balloon", "position": [0, 1, 0],
  "components": [ { "type": "Balloon", "health": 10, "buddy": "Knot" } ],
  "children": [ { "name": "Knot", "components": [ { "type": "Balloon", "label": "knot" } ] } ]
})";

// One scene that uses most features together: plain fields, paths from the scene's roots such as
// "Track/Big/Knot", an asset that itself names a template, and overrides for the template's root
// ("Balloon") and for a child ("Knot/Balloon").
TEST_F(AssetsTest, ASceneWithTemplatesReferencesAndAssetsBuildsRight) {
  Write("templates/balloon.json", kBalloonTemplate);
  Write("levels/first.json",
        R"({ "type": "LevelInfo", "title": "First", "layout": "templates/balloon.json" })");
  Write("scenes/main.json", R"({
    "name": "Main", "buildIndex": 1,
    "objects": [
      { "name": "Player", "tag": "Player", "layer": 3, "position": [1, 2, 3], "rotation": [0, 90, 0],
        "components": [ { "type": "Balloon", "health": 3, "speed": 2, "popped": true, "label": "hand",
                          "offset": [1, 2, 3], "colour": "#FF000080", "kind": "Golden",
                          "steps": [ { "count": 2 }, { "delay": 1 } ],
                          "target": "Track/Big", "buddy": "Track/Big/Knot", "level": "levels/first.json" } ] },
      { "name": "Track", "children": [
        { "name": "Big", "template": "templates/balloon.json", "position": [0, 0, 9], "active": true,
          "override": { "Balloon": { "health": 14 }, "Knot/Balloon": { "label": "big knot" } } },
        { "name": "Hidden", "active": false, "template": "templates/balloon.json" } ] }
    ] })");

  // Starts before the load so that any line logged on the way is caught. A correct file must log
  // nothing at all.
  engine::LogCapture log;
  engine::ObjectBuilder builder(world, store());
  engine::Scene* scene = builder.LoadScene("scenes/main.json");
  // Stops the test here on failure, since everything below follows the scene's objects, and prints
  // the builder's own message as the reason.
  ASSERT_NE(scene, nullptr) << builder.error();
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(scene->name(), "Main");
  EXPECT_EQ(scene->buildIndex(), 1);

  engine::SceneObject* player = world.FindObject("Player");
  ASSERT_NE(player, nullptr);
  EXPECT_EQ(player->tag(), "Player");
  EXPECT_EQ(player->layer(), 3);
  EXPECT_EQ(player->transform().localPosition(), glm::vec3(1, 2, 3));
  auto* hand = player->GetComponent<Balloon>();
  ASSERT_NE(hand, nullptr);
  EXPECT_EQ(hand->health, 3);
  // The file says 2 without a fraction; a float field accepts a whole number, while an int field
  // refuses 1.5, as a case further down shows.
  EXPECT_EQ(hand->speed, 2.0f);
  EXPECT_TRUE(hand->popped);
  EXPECT_EQ(hand->label, "hand");
  EXPECT_EQ(hand->offset, glm::vec3(1, 2, 3));
  // The colour is given as #RRGGBBAA. The last pair is hex 80, which is 128, so alpha is 128/255
  // or about 0.502; the first pair FF gives exactly 1 for red.
  EXPECT_NEAR(hand->colour.a, 128.0f / 255.0f, 1e-6f);
  EXPECT_EQ(hand->colour.r, 1.0f);
  EXPECT_EQ(hand->kind, Kind::Golden);
  ASSERT_EQ(hand->steps.size(), 2u);
  EXPECT_EQ(hand->steps[0].count, 2);
  EXPECT_EQ(hand->steps[0].delay, 0.5f);  // unnamed fields keep their initial values
  EXPECT_EQ(hand->steps[1].delay, 1.0f);
  ASSERT_NE(hand->level, nullptr);
  EXPECT_EQ(hand->level->title, "First");
  // The asset's name comes from its file, levels/first.json, and is separate from its title, which
  // is "First".
  EXPECT_EQ(hand->level->name(), "first");
  ASSERT_NE(hand->level->layout, nullptr);

  engine::SceneObject* big = world.FindObject("Big");
  ASSERT_NE(big, nullptr);
  // The player stands before Track in the file, yet its reference to Track/Big is filled. Paths
  // can therefore point forward to objects that are read later.
  EXPECT_EQ(hand->target.Get(), big);
  auto* bigBalloon = big->GetComponent<Balloon>();
  EXPECT_EQ(bigBalloon->health, 14);
  EXPECT_EQ(bigBalloon->healthAtAwake, 14);                         // overrides land before Awake
  EXPECT_TRUE(bigBalloon->buddyAtAwake);                            // so do references
  EXPECT_EQ(big->transform().localPosition(), glm::vec3(0, 0, 9));  // the instance's position wins
  // Looks the child up below this one copy. The Hidden object holds another Knot from the same
  // template, so a search by name alone would not show which copy was meant.
  auto* knot = big->transform().Find("Knot")->sceneObject().GetComponent<Balloon>();
  EXPECT_EQ(bigBalloon->buddy.Get(), knot);  // the template's own reference, remapped to the copy
  EXPECT_EQ(knot->label, "big knot");
  EXPECT_EQ(hand->buddy.Get(), knot);

  engine::SceneObject* hidden = world.FindObject("Hidden");
  EXPECT_EQ(hidden, nullptr);  // inactive objects are not found by name
  auto* hiddenBalloon = world.FindFirstObjectByType<Balloon>(true);
  EXPECT_NE(hiddenBalloon, nullptr);
}

// Loads one template and stamps it out twice under the same parent, once with a position and once
// without, to show that the copies share nothing that refers to the other.
TEST_F(AssetsTest, TemplatesInstantiateAsFreshCopies) {
  Write("templates/balloon.json", kBalloonTemplate);
  const auto* tmpl = store().Load<engine::ObjectTemplate>("templates/balloon.json");
  ASSERT_NE(tmpl, nullptr);
  auto& parent = world.CreateObject("Level");
  // The position passed here replaces the one in the template; the second call gives none and so
  // keeps the template's (0, 1, 0).
  engine::SceneObject* a = tmpl->Instantiate(world, &parent.transform(), glm::vec3(0, 0, 5));
  engine::SceneObject* b = tmpl->Instantiate(world, &parent.transform());
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(a->transform().parent(), &parent.transform());
  EXPECT_EQ(a->transform().localPosition(), glm::vec3(0, 0, 5));
  EXPECT_EQ(b->transform().localPosition(), glm::vec3(0, 1, 0));
  // Each copy's internal reference points into that copy.
  EXPECT_EQ(&a->GetComponent<Balloon>()->buddy->sceneObject().transform().root(),
            &parent.transform());
  // Both copies have the same root, so the root check above cannot tell them apart. Testing
  // against a and b separately does: a reference left pointing into the other copy would fail
  // here.
  EXPECT_TRUE(
      a->GetComponent<Balloon>()->buddy->sceneObject().transform().IsChildOf(a->transform()));
  EXPECT_TRUE(
      b->GetComponent<Balloon>()->buddy->sceneObject().transform().IsChildOf(b->transform()));
  // Comparing pointers shows that the "." in the path is removed before the lookup. Without that,
  // two spellings of one file would give two templates.
  EXPECT_EQ(store().Load<engine::ObjectTemplate>("templates/./balloon.json"), tmpl);  // loaded once
}

// Each case is a scene with one thing wrong. The load must return null, log a single error and
// leave the world's objects and scenes as they were.
TEST_F(AssetsTest, BadFilesAreRefusedWithOneLineAndLeaveNothing) {
  Write("templates/balloon.json", kBalloonTemplate);
  // Template a holds b as a child and b is itself based on a, so following either one leads back
  // to the start. The fault is reported against b.json, the file whose "template" key closes the
  // circle.
  Write("templates/a.json",
        R"({ "name": "A", "children": [ { "template": "templates/b.json" } ] })");
  Write("templates/b.json", R"({ "name": "B", "template": "templates/a.json" })");
  Write("levels/bad.json", R"({ "type": "LevelInfo", "title": 7 })");
  struct Case {
    const char* name;
    const char* scene;
    const char* error;  // the whole line
  };
  // The expected lines share one form: file, object path, then component and field, then the
  // complaint. "A/B: Balloon.health" means child B of A, an object without a name appears as
  // "Object", and list entries count from 0, as in steps[1]. A close misspelling such as "helth"
  // brings a suggestion, while "hp" is too far from any field to get one.
  const Case cases[] = {
      {"syntax", R"({ "name": "S", "objects": [ )", ""},
      {"unknown type",
       R"({ "name": "S", "objects": [ { "name": "A", "components": [ { "type": "Ghost" } ] } ] })",
       "bad.json: A: Ghost: unknown component type 'Ghost'"},
      {"unknown field",
       R"({ "name": "S", "objects": [ { "name": "A", "components": [ { "type": "Balloon", "hp": 1 } ] } ] })",
       "bad.json: A: Balloon.hp: no such field"},
      {"misspelt field",
       R"({ "name": "S", "objects": [ { "name": "A", "components": [ { "type": "Balloon", "helth": 1 } ] } ] })",
       "bad.json: A: Balloon.helth: no such field; did you mean 'health'?"},
      {"misspelt type",
       R"({ "name": "S", "objects": [ { "name": "A", "components": [ { "type": "Baloon" } ] } ] })",
       "bad.json: A: Baloon: unknown component type 'Baloon'; did you mean 'Balloon'?"},
      {"misspelt key", R"({ "name": "S", "objects": [ { "name": "A", "postion": [0, 0, 1] } ] })",
       "bad.json: A: unknown key 'postion'; did you mean 'position'?"},
      {"misspelt override",
       R"({ "name": "S", "objects": [ { "name": "T", "template": "templates/balloon.json", "override": { "Knot/baloon": {} } } ] })",
       "bad.json: T: override Knot/baloon: no baloon component to override; did you mean "
       "'Balloon'?"},
      {"enum number",
       R"({ "name": "S", "objects": [ { "name": "A", "components": [ { "type": "Balloon", "kind": 7 } ] } ] })",
       "bad.json: A: Balloon.kind: 7 is not a value of Kind; valid values: Plain, Striped, Golden"},
      {"wrong value type",
       R"({ "name": "S", "objects": [ { "name": "A", "children": [ { "name": "B", "components": [ { "type": "Balloon", "health": "ten" } ] } ] } ] })",
       "bad.json: A/B: Balloon.health: expected a whole number, got the string \"ten\""},
      {"fraction for int",
       R"({ "name": "S", "objects": [ { "name": "A", "components": [ { "type": "Balloon", "health": 1.5 } ] } ] })",
       "bad.json: A: Balloon.health: expected a whole number, got the number 1.5"},
      {"bad enum",
       R"({ "name": "S", "objects": [ { "name": "A", "components": [ { "type": "Balloon", "kind": "Spotted" } ] } ] })",
       "bad.json: A: Balloon.kind: 'Spotted' is not a value of Kind; valid values: Plain, Striped, "
       "Golden"},
      {"bad record field",
       R"({ "name": "S", "objects": [ { "name": "A", "components": [ { "type": "Balloon", "steps": [ {}, { "count": true } ] } ] } ] })",
       "bad.json: A: Balloon.steps[1].count: expected a whole number, got true"},
      {"dangling reference",
       R"({ "name": "S", "objects": [ { "name": "A", "components": [ { "type": "Balloon", "target": "Nowhere" } ] } ] })",
       "bad.json: A: Balloon.target: no object at 'Nowhere'"},
      {"reference to the wrong kind",
       R"({ "name": "S", "objects": [ { "name": "A", "components": [ { "type": "Balloon", "buddy": "B" } ] }, { "name": "B" } ] })",
       "bad.json: A: Balloon.buddy: object 'B' has no such component"},
      {"template cycle",
       R"({ "name": "S", "objects": [ { "name": "X", "template": "templates/a.json" } ] })",
       "templates/b.json: B: template: templates include each other: templates/a.json -> "
       "templates/b.json -> templates/a.json"},
      {"missing template",
       R"({ "name": "S", "objects": [ { "template": "templates/none.json" } ] })", ""},
      {"escaping path", R"({ "name": "S", "objects": [ { "template": "../secret.json" } ] })",
       "bad.json: Object: template: content path '../secret.json' leaves the content folder"},
      {"bad asset",
       R"({ "name": "S", "objects": [ { "name": "A", "components": [ { "type": "Balloon", "level": "levels/bad.json" } ] } ] })",
       "bad.json: A: Balloon.level: levels/bad.json: LevelInfo.title: expected a string, got the "
       "number 7"},
      {"bad override",
       R"({ "name": "S", "objects": [ { "name": "T", "template": "templates/balloon.json", "override": { "Knot/Balloon": { "health": [] } } } ] })",
       "bad.json: T: override Knot/Balloon.health: expected a whole number, got a list"},
      {"unknown object key", R"({ "name": "S", "objects": [ { "name": "A", "colour": 1 } ] })",
       "bad.json: A: unknown key 'colour'"},
      {"layer out of range", R"({ "name": "S", "objects": [ { "name": "A", "layer": 32 } ] })",
       "bad.json: A: layer: expected a layer number 0 to 31, got the number 32"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case uses the same file name, so all the expected lines can begin with "bad.json".
    Write("bad.json", c.scene);
    // Taken anew for each case, so that objects left by one case would not be blamed on the next.
    const int before = ObjectCount();
    // Lives for one pass of the loop, so the count of errors below belongs to this case alone.
    engine::LogCapture log;
    engine::ObjectBuilder builder(world, store());
    store().SetRoot(root);  // drop cached files: each case rewrites bad.json
    EXPECT_EQ(builder.LoadScene("bad.json"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    // A case with an empty expected text skips the exact comparison, and the check after it still
    // demands that some message is there.
    if (*c.error != '\0') {
      EXPECT_EQ(builder.error(), c.error);
    }
    EXPECT_FALSE(builder.error().empty());
    EXPECT_EQ(ObjectCount(), before);
    // Runs one frame before the scene is looked up, so that work put off until a step has had its
    // chance and a refused scene cannot turn up later.
    world.Step(0.016f);
    EXPECT_EQ(world.FindScene("S"), nullptr);
  }
}

// Checks that size and depth are worked out from the files alone. Building first and counting
// afterwards would use up memory or the stack long before a limit could be reported.
TEST_F(AssetsTest, FilesThatExpandPastTheLimitsAreRefusedBeforeAnythingIsBuilt) {
  // Each template holds ten copies of the next: a few hundred bytes that ask for millions of
  // objects ("b", 11,111,111 from b/1) or more than any integer holds ("c", 10^25).
  const auto writeBomb = [this](const std::string& prefix, int depth) {
    // Files 1 to depth - 1 each hold ten copies of the next, and the last file is a single empty
    // object. With depth 8, b/1 expands to 1 + 10 + 100 + ... + 10,000,000 = 11,111,111 objects.
    for (int i = 1; i < depth; ++i) {
      std::string children;
      for (int copy = 0; copy < 10; ++copy) {
        // The comma goes before every entry except the first, because JSON allows none at the
        // start or end of a list.
        children += std::string(copy == 0 ? "" : ",") + R"({"template":")" + prefix +
                    std::to_string(i + 1) + R"("})";
      }
      Write(prefix + std::to_string(i), R"({"children":[)" + children + "]}");
    }
    Write(prefix + std::to_string(depth), "{}");
  };
  writeBomb("b/", 8);
  // The last level alone would be 10^25 objects, while a 64-bit count ends near 1.8 * 10^19. The
  // count must stop at that maximum; if it wrapped round, the total could look small enough to
  // pass.
  writeBomb("c/", 26);
  // A chain of templates, each naming the next once: few objects, but every step is a recursion.
  for (int i = 1; i < 40; ++i)
    Write("d/" + std::to_string(i),
          R"({"children":[{"template":"d/)" + std::to_string(i + 1) + R"("}]})");
  Write("d/40", "{}");
  struct Case {
    const char* name;
    const char* text;
    bool scene;
    const char* error;
  };
  // How the numbers come about: the scene is A plus the 11,111,111 of b/1, giving 11,111,112. In
  // the tree, b/3 is 111,111 and b/2 is 1,111,111, and Level and Row add two, giving 1,222,224. In
  // the chain, d/1 is the first level, so d/32 is the last one allowed and d/33 is refused.
  const Case cases[] = {
      {"a scene",
       R"({ "name": "S", "objects": [ { "name": "A" }, { "name": "Bomb", "template": "b/1" } ] })",
       true, "bomb.json: Bomb: expands to 11111112 objects; at most 50000 are allowed"},
      {"an object tree",
       R"({ "name": "Level", "children": [ { "name": "Row", "children": [ { "template": "b/3" }, { "template": "b/2" } ] } ] })",
       false, "bomb.json: Level/Row/Object: expands to 1222224 objects; at most 50000 are allowed"},
      {"copies past the count of any integer",
       R"({ "name": "Level", "children": [ { "name": "Row", "template": "c/1" } ] })", false,
       "bomb.json: Level/Row: expands to more than 18446744073709551615 objects; at most 50000 "
       "are allowed"},
      {"templates nested past the limit",
       R"({ "name": "Level", "children": [ { "name": "Deep", "template": "d/1" } ] })", false,
       "bomb.json: Level/Deep: templates nest more than 32 deep (d/33 is one too many)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = ObjectCount();
    engine::LogCapture log;
    engine::ObjectBuilder builder(world, store());
    // The text is parsed here and handed over as a document. No bomb.json is written; the name
    // only serves as the start of the fault line, while the templates do come from disk.
    const nlohmann::json doc = nlohmann::json::parse(c.text);
    // A scene counts all of its root objects together, and Build takes a single object tree. Both
    // ways in must apply the limits.
    if (c.scene) {
      EXPECT_EQ(builder.LoadScene(doc, "bomb.json"), nullptr);
    } else {
      EXPECT_EQ(builder.Build(doc, "bomb.json", nullptr), nullptr);
    }
    EXPECT_EQ(builder.error(), c.error);
    // Counts lines of every level, so a warning next to the one error would fail the test as well.
    EXPECT_EQ(log.Count(), 1u);
    EXPECT_EQ(ObjectCount(), before);
    EXPECT_EQ(world.FindScene("S"), nullptr);
  }
}

// Puts many kinds of fault into one file to show that reading goes on after each of them, so that
// an author can mend a file in one pass.
TEST_F(AssetsTest, EveryFaultOfAFileIsListedAndTheFirstIsTheOneLogged) {
  // The template's own fault is met in both copies but is one fault.
  Write("templates/knot.json",
        R"({ "name": "Knot", "components": [ { "type": "Balloon", "speed": "fast" } ] })");
  Write("levels/bad.json", R"({ "name": "Level", "colour": 1, "children": [
    { "name": "A", "components": [ { "type": "Balloon", "health": "ten", "kind": "Spotted" },
                                   { "type": "Ghost" } ] },
    { "name": "B", "children": [ { "name": "C", "layer": 40, "components": [
      { "type": "Balloon", "target": "Nowhere", "steps": [ { "count": true }, { "count": "x" } ] } ] } ] },
    { "name": "K1", "template": "templates/knot.json" },
    { "name": "K2", "template": "templates/knot.json" },
    { "name": "M", "template": "templates/missing.json", "override": { "Balloon": { "health": 1 } } } ] })");
  const nlohmann::json* node = nullptr;
  std::string error;
  // The assignment sits inside the assertion so that the store's error text can be printed if the
  // file cannot be read.
  ASSERT_NE(node = store().ReadJson("levels/bad.json", error), nullptr) << error;
  const int before = ObjectCount();
  engine::LogCapture log;
  engine::ObjectBuilder builder(world, store());
  EXPECT_EQ(builder.Build(*node, "levels/bad.json", nullptr), nullptr);

  std::vector<std::string> faults;
  for (const engine::LoadFault& fault : builder.faults())
    faults.push_back(fault.Text());
  // Faults follow the order of the file: the root's own key, then A, C, the template and M. The
  // template's fault is given by its own file and root name, "templates/knot.json: Knot", and not
  // by K1 or K2, so both copies produce the same text and it is listed once.
  const std::vector<std::string> expected = {
      "levels/bad.json: Level: unknown key 'colour'",
      "levels/bad.json: Level/A: Balloon.health: expected a whole number, got the string \"ten\"",
      "levels/bad.json: Level/A: Balloon.kind: 'Spotted' is not a value of Kind; valid values: "
      "Plain, Striped, Golden",
      "levels/bad.json: Level/A: Ghost: unknown component type 'Ghost'",
      "levels/bad.json: Level/B/C: layer: expected a layer number 0 to 31, got the number 40",
      "levels/bad.json: Level/B/C: Balloon.steps[0].count: expected a whole number, got true",
      "levels/bad.json: Level/B/C: Balloon.steps[1].count: expected a whole number, got the string "
      "\"x\"",
      "templates/knot.json: Knot: Balloon.speed: expected a number, got the string \"fast\"",
      // A template that cannot be read: its overrides name nothing and add no faults.
      "levels/bad.json: Level/M: template: templates/missing.json: cannot be read (No such file or "
      "directory)",
      // References are resolved once every object exists, so their faults come last.
      "levels/bad.json: Level/B/C: Balloon.target: no object at 'Nowhere'",
  };
  // Compares the whole list, so a missing, repeated, extra or reordered fault fails here.
  EXPECT_EQ(faults, expected);
  EXPECT_EQ(builder.error(), expected.front());
  ASSERT_EQ(log.Count(), 1u);  // the game's log names the first fault only
  EXPECT_TRUE(log.Has(LogLevel::Error, expected.front()));
  EXPECT_EQ(ObjectCount(), before);
}

TEST_F(AssetsTest, ASceneListsEveryFaultOfItsRootsAndLeavesNoScene) {
  // A's Balloon is refused but its references are still resolved into it (one that resolves,
  // one that does not): it must outlive the reading of the whole file.
  Write("bad.json", R"({ "name": "S", "objects": [
    { "name": "A", "components": [ { "type": "Balloon", "popped": 1, "target": "B", "buddy": "None" } ] },
    { "name": "B", "tag": 5 } ] })");
  engine::LogCapture log;
  engine::ObjectBuilder builder(world, store());
  EXPECT_EQ(builder.LoadScene("bad.json"), nullptr);
  std::vector<std::string> faults;
  for (const engine::LoadFault& fault : builder.faults())
    faults.push_back(fault.Text());
  // The bad tag of B comes before A's bad reference, since references wait until all objects are
  // read. A's target "B" adds no line: B can still be found although it has a fault of its own.
  EXPECT_EQ(faults, (std::vector<std::string>{
                        "bad.json: A: Balloon.popped: expected true or false, got the number 1",
                        "bad.json: B: tag: expected a string, got the number 5",
                        "bad.json: A: Balloon.buddy: no object at 'None'"}));
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  world.Step(0.016f);
  EXPECT_EQ(world.FindScene("S"), nullptr);
}

// Initial values are held as JSON in the form a file would use, taken from the member
// initialisers. An enum is kept as its name "Plain" and not as a number, and an empty reference as
// null.
TEST_F(AssetsTest, RegistryKnowsFieldsTypesAndInitialValues) {
  const engine::TypeInfo* type = engine::Registry::Get().Find("Balloon");
  ASSERT_NE(type, nullptr);
  const engine::FieldInfo* health = type->FindField("health");
  ASSERT_NE(health, nullptr);
  EXPECT_EQ(health->typeName, "int");
  EXPECT_EQ(health->initial, 10);
  // Comparing a float with 1.5 exactly is sound because binary floating point holds 1.5 without
  // rounding.
  EXPECT_EQ(type->FindField("speed")->initial, 1.5);
  EXPECT_EQ(type->FindField("kind")->initial, "Plain");
  EXPECT_EQ(type->FindField("kind")->typeName, "Kind");
  EXPECT_EQ(type->FindField("steps")->typeName, "list<Step>");
  EXPECT_EQ(type->FindField("target")->typeName, "ref<object>");
  EXPECT_TRUE(type->FindField("target")->initial.is_null());
}

TEST_F(AssetsTest, ResourcesLoadByName) {
  Write("resources/Settings.json", R"({ "type": "LevelInfo", "title": "settings" })");
  // Only the bare name is passed; the store adds the resources folder and the .json ending, so
  // this reads resources/Settings.json.
  const auto* settings = store().LoadResource<LevelInfo>("Settings");
  ASSERT_NE(settings, nullptr);
  EXPECT_EQ(settings->title, "settings");
  // Begins after the good load, so the single error counted below can only come from the missing
  // name.
  engine::LogCapture log;
  EXPECT_EQ(store().LoadResource<LevelInfo>("Missing"), nullptr);
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

// A level's templates can be parsed ahead of its build, one file a call; a build afterwards reads
// them from memory, and a file that cannot be read is left for the build to name.
TEST_F(AssetsTest, ReadAheadParsesEveryTemplateABuildNamesOneFileACall) {
  Write("templates/a.json",
        R"({ "name": "A", "template": "templates/b.json",
             "children": [ { "template": "templates/c.json" } ] })");
  Write("templates/b.json", R"({ "name": "B" })");
  Write("templates/c.json", R"({ "name": "C" })");
  Write("templates/broken.json", "{ not json");
  // Names a.json twice in different spellings, a file that is not valid JSON, and a path that
  // leaves the content folder. Between them they cover the repeated, unreadable and refused
  // entries of the queue.
  const nlohmann::json level = nlohmann::json::parse(R"({ "name": "Level", "children": [
      { "template": "templates/a.json" }, { "template": "templates/./a.json" },
      { "template": "templates/broken.json" }, { "template": "../outside.json" } ] })");
  engine::LogCapture log;
  // The document names only a.json, the broken file and the outside path. Files b and c come to
  // light when a.json itself is parsed, so the queue grows while it is being worked off.
  store().QueueReadAhead(level);
  int parsed = 0;
  // Each call that handles a file gives true, the broken one included, and the first false means
  // that nothing is left.
  while (store().ReadAhead())
    ++parsed;
  EXPECT_EQ(parsed, 4);  // a, b, c and the broken file, each once
  EXPECT_EQ(log.Count(), 0u);

  // With these two files gone from the disk, the build below can succeed only if it uses the text
  // parsed ahead.
  fs::remove(root / "templates/b.json");
  fs::remove(root / "templates/c.json");
  engine::ObjectBuilder builder(world, store());
  const nlohmann::json good = nlohmann::json::parse(
      R"({ "name": "Level", "children": [ { "template": "templates/a.json" } ] })");
  engine::SceneObject* built = builder.Build(good, "levels/good.json", nullptr);
  ASSERT_NE(built, nullptr) << builder.error();
  // a.json is based on b.json yet the object is found as "A", so the name in the outer file wins
  // over the one it is based on. C comes from the child template.
  EXPECT_NE(built->transform().Find("A/C"), nullptr);
  EXPECT_EQ(builder.Build(level, "levels/level.json", nullptr), nullptr);
  // error() gives the first fault in file order, and the broken template stands before the outside
  // path in the list.
  EXPECT_NE(builder.error().find("templates/broken.json"), std::string::npos) << builder.error();
}

}  // namespace

namespace {

// Every engine type registers, and each registered field reads back its own initial value:
// the registry and the codecs agree on every field a file may set.
TEST(EngineTypes, EveryFieldReadsItsOwnInitialValue) {
  // The registry is shared by the whole process, so the loop below also meets the test types above
  // if their tests ran first.
  auto& registry = engine::Registry::Get();
  engine::RegisterEngineTypes(registry);
  for (const char* name : {"BoxCollider", "SphereCollider", "Rigidbody", "Camera", "VirtualCamera",
                           "CameraBrain", "MeshRenderer", "ParticleSystem", "Animator",
                           "FeedbackPlayer", "Canvas", "UIButton", "TouchInput"}) {
    EXPECT_NE(registry.Find(name), nullptr) << name;
  }
  for (const auto& type : registry.types()) {
    // Assets are read from their own files; the built-in SceneObject has methods only.
    if (type->kind == engine::TypeKind::Asset || type->kind == engine::TypeKind::Object) continue;
    // The object is held without its type, so it has to be released through the destroy function
    // of the same TypeInfo.
    void* instance = type->create();
    for (const engine::FieldInfo& field : type->fields) {
      // New for each field, so that the message printed on failure is about this field and no
      // earlier one.
      engine::ReadContext ctx;
      if (field.initial.is_null()) continue;  // empty references and assets
      // A failure here means that the form in which a field's initial value is written is not one
      // its own reader accepts.
      EXPECT_TRUE(field.read(instance, field.initial, ctx))
          << type->name << "." << field.name << ": " << ctx.error();
    }
    type->destroy(instance);
  }
}

}  // namespace
