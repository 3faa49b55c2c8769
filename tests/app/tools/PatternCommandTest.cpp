#include "app/tools/PatternCommand.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include <CLI/CLI.hpp>
#include <nlohmann/json.hpp>

#include "app/GameTypes.h"
#include "app/tools/Commands.h"
#include "app/tools/ToolFiles.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/scene/World.h"
#include "tests/support/FileBytes.h"
#include "tests/support/ScratchFolder.h"
#include "tools/ObjectSpawnerEditorTool.h"

using namespace app::tools;
using nlohmann::json;
using Tools::Pattern;
using Tools::PatternPlane;

namespace {

/// The most digits after a decimal point in `text` (std::regex trips GCC 12's sanitizer build).
std::size_t LongestDecimals(const std::string& text) {
  std::size_t longest = 0;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    if (text[i] != '.' || !std::isdigit(static_cast<unsigned char>(text[i - 1]))) continue;
    std::size_t n = 0;
    while (i + 1 + n < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1 + n])))
      ++n;
    longest = std::max(longest, n);
  }
  return longest;
}

// A line of two copies one unit apart: small enough to write the whole expected file out.
PatternRequest TwoCopyLine() {
  PatternRequest r = SpawnerDefaults(Pattern::Line);
  r.templatePath = "t.json";
  r.count = 2;
  r.distance = 1;
  return r;
}

std::vector<std::string> ChildNames(const std::string& text) {
  std::vector<std::string> names;
  const json doc = json::parse(text);
  for (const json& child : doc["children"])
    names.push_back(child.value("name", ""));
  return names;
}

}  // namespace

TEST(PatternText, NumbersAreWrittenShort) {
  const std::pair<float, const char*> cases[] = {
      {1.5f, "1.5"},          {0.9f, "0.9"},        {10, "10"},
      {-0.0f, "0"},           {-0.00001f, "0"},     {1e5f, "100000"},
      {-1.73206f, "-1.7321"}, {0.00006f, "0.0001"}, {2.30001f, "2.3"},
  };
  for (const auto& [value, text] : cases)
    EXPECT_EQ(ShortNumber(value), text) << value;
}

TEST(PatternText, APatternGoesInAsTheLastChildInTheFilesOwnLayout) {
  struct Case {
    const char* what;
    std::string before, after;
    bool removalRestoresTheFile;
  };
  const Case cases[] = {
      {"one child a line, as the shipped levels are written",
       "{ \"name\": \"L\", \"children\": [\n  {\"name\": \"A\", \"position\": [0.9, 0, 1]}\n] }\n",
       "{ \"name\": \"L\", \"children\": [\n  {\"name\": \"A\", \"position\": [0.9, 0, 1]},\n"
       "  {\"name\": \"Line Pattern\", \"position\": [0, 0, 0], \"children\": [\n"
       "    {\"template\": \"t.json\", \"position\": [0, 0, 0]},\n"
       "    {\"template\": \"t.json\", \"position\": [1, 0, 0]}\n"
       "  ]}\n] }\n",
       true},
      {"pretty-printed, children deeper",
       "{\n  \"name\": \"L\",\n  \"children\": [\n    {\n      \"name\": \"A\"\n    }\n  ]\n}\n",
       "{\n  \"name\": \"L\",\n  \"children\": [\n    {\n      \"name\": \"A\"\n    },\n"
       "    {\"name\": \"Line Pattern\", \"position\": [0, 0, 0], \"children\": [\n"
       "      {\"template\": \"t.json\", \"position\": [0, 0, 0]},\n"
       "      {\"template\": \"t.json\", \"position\": [1, 0, 0]}\n"
       "    ]}\n  ]\n}\n",
       true},
      {"tabs and CRLF", "{\r\n\t\"children\": [\r\n\t\t{\"name\": \"A\"}\r\n\t]\r\n}",
       "{\r\n\t\"children\": [\r\n\t\t{\"name\": \"A\"},\r\n"
       "\t\t{\"name\": \"Line Pattern\", \"position\": [0, 0, 0], \"children\": [\r\n"
       "\t\t\t{\"template\": \"t.json\", \"position\": [0, 0, 0]},\r\n"
       "\t\t\t{\"template\": \"t.json\", \"position\": [1, 0, 0]}\r\n"
       "\t\t]}\r\n\t]\r\n}",
       true},
      {"children on one line", "{\"children\": [{\"name\": \"A\"}, {\"name\": \"B\"}]}",
       "{\"children\": [{\"name\": \"A\"}, {\"name\": \"B\"},\n"
       "  {\"name\": \"Line Pattern\", \"position\": [0, 0, 0], \"children\": [\n"
       "    {\"template\": \"t.json\", \"position\": [0, 0, 0]},\n"
       "    {\"template\": \"t.json\", \"position\": [1, 0, 0]}\n"
       "  ]}]}",
       true},
      {"no children yet", "{\"name\": \"L\", \"children\": []}",
       "{\"name\": \"L\", \"children\": [\n"
       "  {\"name\": \"Line Pattern\", \"position\": [0, 0, 0], \"children\": [\n"
       "    {\"template\": \"t.json\", \"position\": [0, 0, 0]},\n"
       "    {\"template\": \"t.json\", \"position\": [1, 0, 0]}\n"
       "  ]}\n]}",
       true},
      {"no children key", "{\n  \"name\": \"L\"\n}\n",
       "{\n  \"name\": \"L\",\n  \"children\": [\n"
       "    {\"name\": \"Line Pattern\", \"position\": [0, 0, 0], \"children\": [\n"
       "      {\"template\": \"t.json\", \"position\": [0, 0, 0]},\n"
       "      {\"template\": \"t.json\", \"position\": [1, 0, 0]}\n"
       "    ]}\n  ]\n}\n",
       false},
      {"an empty root", "{}",
       "{\n  \"children\": [\n"
       "    {\"name\": \"Line Pattern\", \"position\": [0, 0, 0], \"children\": [\n"
       "      {\"template\": \"t.json\", \"position\": [0, 0, 0]},\n"
       "      {\"template\": \"t.json\", \"position\": [1, 0, 0]}\n"
       "    ]}\n  ]\n}",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PatternEdit added = AddPattern("level.json", c.before, TwoCopyLine());
    ASSERT_EQ(added.error, "");
    EXPECT_EQ(added.text, c.after);
    EXPECT_EQ(added.patternName, "Line Pattern");
    EXPECT_EQ(added.copies, 2);
    const PatternEdit removed = RemoveLastPattern("level.json", added.text);
    ASSERT_EQ(removed.error, "");
    EXPECT_EQ(removed.patternName, "Line Pattern");
    if (c.removalRestoresTheFile) {
      EXPECT_EQ(removed.text, c.before);
    } else {
      json expected = json::parse(c.before);
      expected["children"] = json::array();
      EXPECT_EQ(json::parse(removed.text), expected);
    }
  }
}

TEST(PatternText, AShippedLevelKeepsEveryLineItHad) {
  std::string level;
  ASSERT_TRUE(ReadText(DefaultContentFolder() / "templates/levels/level_01.json", level));
  PatternRequest circle = SpawnerDefaults(Pattern::Circle);
  circle.templatePath = "templates/balloon.json";
  circle.count = 6;
  const PatternEdit edit = AddPattern("level_01.json", level, circle);
  ASSERT_EQ(edit.error, "");
  // Only the old last child gains a comma; the pattern's eight lines follow it.
  const std::size_t cut = level.rfind("}\n]");
  ASSERT_NE(cut, std::string::npos);
  EXPECT_EQ(edit.text.substr(0, cut + 1), level.substr(0, cut + 1));
  EXPECT_EQ(edit.text.substr(edit.text.size() - (level.size() - cut - 1)), level.substr(cut + 1));
  EXPECT_EQ(std::count(edit.text.begin(), edit.text.end(), '\n'),
            std::count(level.begin(), level.end(), '\n') + 8);
  EXPECT_EQ(LongestDecimals(edit.text), 4u);
  EXPECT_EQ(RemoveLastPattern("level_01.json", edit.text).text, level);
}

TEST(PatternText, RemovesTheLastPatternChildOfTheRootOnly) {
  struct Case {
    std::vector<std::string> children;
    std::vector<std::string> left;  // empty with `refused`
    bool refused = false;
  };
  const Case cases[] = {
      // Objects a designer added after the pattern stay.
      {{"Track", "Circle Pattern", "Gate"}, {"Track", "Gate"}},
      {{"Circle Pattern", "Gate"}, {"Gate"}},
      {{"Square Pattern", "Disc Pattern", "Cube Pattern"}, {"Square Pattern", "Disc Pattern"}},
      // The names older versions of the tool gave.
      {{"Pattern 1: circle", "Pattern 2: line", "Gate"}, {"Pattern 1: circle", "Gate"}},
      {{"Spiral Pattern", "Pattern 12: spiral"}, {"Spiral Pattern"}},
      {{"My Pattern", "Pattern: circle", "Pattern 2: blob", "Circle", "Pattern 3 circle"},
       {},
       true},
      {{}, {}, true},
  };
  for (const Case& c : cases) {
    json doc = {{"name", "L"}, {"children", json::array()}};
    for (const std::string& name : c.children)
      doc["children"].push_back({{"name", name}});
    const std::string text = doc.dump(2);
    SCOPED_TRACE(text);
    const PatternEdit edit = RemoveLastPattern("level.json", text);
    if (c.refused) {
      EXPECT_EQ(edit.text, "");
      EXPECT_NE(edit.error.find("level.json: has no pattern to remove"), std::string::npos);
      continue;
    }
    ASSERT_EQ(edit.error, "");
    EXPECT_EQ(ChildNames(edit.text), c.left);
  }
  // A disc's rings are its own: the disc goes as a whole.
  PatternRequest disc = SpawnerDefaults(Pattern::Disc);
  disc.templatePath = "t.json";
  disc.circles = 3;
  const std::string before = "{\"children\": [{\"name\": \"A\"}]}";
  EXPECT_EQ(RemoveLastPattern("l", AddPattern("l", before, disc).text).text, before);
}

TEST(PatternText, RefusesFilesThatAreNotLevelTemplates) {
  const std::pair<const char*, const char*> cases[] = {
      {"{\"children\": [", "level.json: is not valid JSON"},
      {"[1, 2]", "level.json: not a level template"},
      {R"({"type": "LevelData", "levelTemplate": "t.json"})", "level.json: not a level template"},
      {R"({"objects": []})", "level.json: not a level template"},
      {R"({"children": {}})", "level.json: children: expected a list"},
      {R"({"children": [], "children": []})", "level.json: children: written twice"},
  };
  for (const auto& [text, error] : cases) {
    SCOPED_TRACE(text);
    for (const PatternEdit& edit :
         {AddPattern("level.json", text, TwoCopyLine()), RemoveLastPattern("level.json", text)}) {
      EXPECT_EQ(edit.text, "");
      EXPECT_NE(edit.error.find(error), std::string::npos) << edit.error;
    }
  }
}

// ---- The file's pattern and the in-game spawner's, built side by side.

class PatternAgainstSpawner : public ::testing::Test {
 protected:
  PatternAgainstSpawner() {
    app::RegisterGameTypes();
    scratch.Write("ball.json", R"({"name": "Ball"})");
    assets.SetRoot(scratch.path());
  }

  engine::Transform& BuildFromFile(const PatternRequest& request) {
    PatternRequest r = request;
    r.templatePath = "ball.json";
    const PatternEdit edit = AddPattern("level.json", R"({"name": "Level", "children": []})", r);
    EXPECT_EQ(edit.error, "");
    engine::ObjectBuilder builder(world, assets);
    engine::SceneObject* level = builder.Build(json::parse(edit.text), "level.json", nullptr);
    EXPECT_NE(level, nullptr);
    return *level->transform().GetChild(0);
  }

  engine::Transform& BuildWithSpawner(
      Pattern shape, const std::function<void(Tools::ObjectSpawnerEditorTool&)>& set) {
    engine::SceneObject& object = world.CreateObject("Tool");
    auto* tool = object.AddComponentWith<Tools::ObjectSpawnerEditorTool>(
        [&](Tools::ObjectSpawnerEditorTool& t) {
          t.Template = assets.Load<engine::ObjectTemplate>("ball.json");
          t.builderPattern = shape;
          set(t);
        });
    tool->CreatePattern();
    return *object.transform().GetChild(0);
  }

  static void ExpectSameTree(engine::Transform& file, engine::Transform& spawner,
                             const std::string& path) {
    SCOPED_TRACE(path);
    ASSERT_EQ(file.sceneObject().name(), spawner.sceneObject().name());
    EXPECT_LT(glm::length(file.localPosition() - spawner.localPosition()), 2e-4f);
    ASSERT_EQ(file.childCount(), spawner.childCount());
    for (int i = 0; i < file.childCount(); ++i) {
      ExpectSameTree(*file.GetChild(i), *spawner.GetChild(i),
                     path + "/" + std::to_string(i) + " " + file.GetChild(i)->sceneObject().name());
    }
  }

  testsupport::ScratchFolder scratch{"pattern_spawner"};
  engine::World world;
  engine::Scene& scene = world.CreateScene("Main");
  engine::AssetStore& assets = world.Service<engine::AssetStore>();
};

TEST_F(PatternAgainstSpawner, DefaultsNamesAndLayoutsAreTheSpawners) {
  struct Case {
    Pattern shape;
    std::function<void(PatternRequest&)> file;
    std::function<void(Tools::ObjectSpawnerEditorTool&)> spawner;
  };
  const auto none = [](auto&) {};
  const Case cases[] = {
      {Pattern::Line, none, none},
      {Pattern::Square, none, none},
      {Pattern::Circle, none, none},
      // The spawner's disc has no rings until the designer sets some.
      {Pattern::Disc, [](PatternRequest& r) { r.circles = 4; },
       [](Tools::ObjectSpawnerEditorTool& t) { t.numberOfCircles = 4; }},
      {Pattern::Spiral, none, none},
      {Pattern::Cube, none, none},
      {Pattern::Line,
       [](PatternRequest& r) {
         r.count = 3;
         r.direction = {0, 0, 2};
         r.distance = 6;
       },
       [](Tools::ObjectSpawnerEditorTool& t) {
         t.numberOfBallsLine = 3;
         t.lineDirection = {0, 0, 2};
         t.lineDistance = 6;
       }},
      {Pattern::Square,
       [](PatternRequest& r) {
         r.counts = {2, 3, 1};
         r.width = 4;
         r.height = 2;
       },
       [](Tools::ObjectSpawnerEditorTool& t) {
         t.numberOfWidthBallSquare = 2;
         t.numberOfHeightBallSquare = 3;
         t.widthSquare = 4;
         t.heightSquare = 2;
       }},
      {Pattern::Disc,
       [](PatternRequest& r) {
         r.count = 9;
         r.circles = 3;
         r.radius = 3;
         r.arcDegrees = 180;
       },
       [](Tools::ObjectSpawnerEditorTool& t) {
         t.numberOfBallsOfOuterCircle = 9;
         t.numberOfCircles = 3;
         t.radiusDisc = 3;
         t.arcAngleDisc = 180;
       }},
      {Pattern::Spiral,
       [](PatternRequest& r) {
         r.constantDistance = true;
         r.delta = 0.5f;
       },
       [](Tools::ObjectSpawnerEditorTool& t) {
         t.constantDistanceBetweenNodes = true;
         t.delta = 0.5f;
       }},
      {Pattern::Cube,
       [](PatternRequest& r) {
         r.counts = {2, 3, 2};
         r.size = {2, 4, 6};
       },
       [](Tools::ObjectSpawnerEditorTool& t) {
         t.numberOfWidthBallCube = 2;
         t.numberOfHeightBallCube = 3;
         t.numberOfDepthBallCube = 2;
         t.widthCube = 2;
         t.heightCube = 4;
         t.depthCube = 6;
       }},
  };
  for (const Case& c : cases) {
    PatternRequest request = SpawnerDefaults(c.shape);
    c.file(request);
    engine::Transform& file = BuildFromFile(request);
    engine::Transform& spawner = BuildWithSpawner(c.shape, c.spawner);
    ExpectSameTree(file, spawner, Tools::PatternName(c.shape));
  }
}

TEST_F(PatternAgainstSpawner, TheGroundPlaneLaysFlatShapesOnTheFloor) {
  for (Pattern shape : {Pattern::Square, Pattern::Circle, Pattern::Disc, Pattern::Spiral}) {
    SCOPED_TRACE(Tools::PatternName(shape));
    PatternRequest request = SpawnerDefaults(shape);
    request.circles = 2;
    request.plane = PatternPlane::Ground;
    engine::Transform& ground = BuildFromFile(request);
    request.plane = PatternPlane::Upright;
    engine::Transform& upright = BuildFromFile(request);
    std::vector<std::pair<engine::Transform*, engine::Transform*>> copies;
    for (int i = 0; i < ground.childCount(); ++i) {
      engine::Transform& g = *ground.GetChild(i);
      if (shape != Pattern::Disc) {
        copies.emplace_back(&g, upright.GetChild(i));
        continue;
      }
      for (int j = 0; j < g.childCount(); ++j)
        copies.emplace_back(g.GetChild(j), upright.GetChild(i)->GetChild(j));
    }
    ASSERT_FALSE(copies.empty());
    for (const auto& [g, u] : copies) {
      // Upright up turns into forward.
      EXPECT_EQ(g->localPosition().y, 0.0f);
      EXPECT_NEAR(g->localPosition().x, u->localPosition().x, 1e-4f);
      EXPECT_NEAR(g->localPosition().z, u->localPosition().y, 1e-4f);
    }
  }
}

// ---- The command line, as the program runs it.

namespace {

struct ToolRun {
  int status = 0;
  std::string out, err;
};

ToolRun RunTool(std::vector<std::string> args) {
  CLI::App app{"fingerfire-tools"};
  app.require_subcommand(1);
  ToolRun run;
  AddPatternCommands(app, run.status);
  args.insert(args.begin(), "fingerfire-tools");
  std::vector<char*> argv;
  for (std::string& a : args)
    argv.push_back(a.data());
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  try {
    app.parse(static_cast<int>(argv.size()), argv.data());
  } catch (const CLI::ParseError& e) {
    run.status = app.exit(e) == 0 ? 0 : 2;
  }
  run.out = testing::internal::GetCapturedStdout();
  run.err = testing::internal::GetCapturedStderr();
  return run;
}

}  // namespace

class PatternCommand : public ::testing::Test {
 protected:
  PatternCommand() {
    scratch.Write("content/templates/ball.json", R"({"name": "Ball"})");
    scratch.Write("content/templates/broken.json", R"({"name": "B", "colour": 3})");
    scratch.Write("content/data.json", R"({"type": "LevelData", "levelTemplate": "x.json"})");
    scratch.Write("level.json", kLevel);
  }

  ToolRun RunPattern(std::vector<std::string> options) {
    std::vector<std::string> args = {"pattern", file, "--content", content};
    if (std::find(options.begin(), options.end(), "--template") == options.end()) {
      args.push_back("--template");
      args.push_back("templates/ball.json");
    }
    args.insert(args.end(), options.begin(), options.end());
    return RunTool(args);
  }
  /// The copies of the file's last pattern (a disc's ring by ring), as positions.
  std::vector<glm::vec3> Copies() const {
    std::vector<glm::vec3> positions;
    std::function<void(const json&)> walk = [&](const json& node) {
      if (node.contains("template")) {
        positions.emplace_back(node["position"][0], node["position"][1], node["position"][2]);
      }
      for (const json& child : node.value("children", json::array()))
        walk(child);
    };
    walk(json::parse(testsupport::ReadBytes(file))["children"].back());
    return positions;
  }

  static constexpr const char* kLevel =
      "{\"name\": \"L\", \"children\": [\n  {\"name\": \"A\"}\n]}\n";
  testsupport::ScratchFolder scratch{"pattern_command"};
  std::string file = (scratch.path() / "level.json").string();
  std::string content = (scratch.path() / "content").string();
};

TEST_F(PatternCommand, RefusesWrongCommandLinesNamingTheOptionAndLeavesTheFile) {
  struct Case {
    std::vector<std::string> options;
    int status;
    std::string error;
  };
  const Case cases[] = {
      {{"--shape", "circle", "--count", "1"},
       2,
       "--count: a circle takes 2 to 10000 copies, not 1"},
      {{"--shape", "spiral", "--count", "1"}, 2, "--count: a spiral takes 2 to"},
      {{"--shape", "disc", "--count", "1", "--circles", "1"}, 2, "--count: a disc takes 2 to"},
      {{"--shape", "line", "--count", "0"}, 2, "--count: Value 0 not in range 1 to 10000"},
      {{"--shape", "disc"}, 2, "--circles: a disc takes 1 to 1000 rings, not 0 (the default)"},
      {{"--shape", "square", "--counts", "3,0"}, 2, "--counts: Value 0 not in range 1 to 10000"},
      {{"--shape", "cube", "--counts", "3,4"}, 2, "--counts: a cube takes A,B,C"},
      {{"--shape", "square", "--counts", "3,4,5"}, 2, "--counts: a square takes A,B"},
      {{"--shape", "cube", "--counts", "100,100,2"},
       2,
       "--counts: makes 20000 copies; at most 10000"},
      {{"--shape", "circle", "--arc", "361"}, 2, "--arc: '361' is not a number from -360 to 360"},
      {{"--shape", "circle", "--radius", "-1"},
       2,
       "--radius: '-1' is not a number from 0 to 100000"},
      {{"--shape", "circle", "--radius", "nan"}, 2, "--radius: 'nan' is not a number from 0 to"},
      {{"--shape", "line", "--direction", "0,0,0"}, 2, "--direction: a line needs a direction"},
      {{"--shape", "line", "--direction", "1,0"}, 2, "--direction"},
      {{"--shape", "spiral", "--constant-distance", "yes"}, 2, "--constant-distance: yes not in"},
      {{"--shape", "spiral", "--constant-distance"}, 2, "--constant-distance"},
      {{"--shape", "line", "--radius", "2"},
       2,
       "--radius: does not apply to a line (it takes --count, --direction, --distance)"},
      {{"--shape", "cube", "--plane", "ground"}, 2, "--plane: does not apply to a cube"},
      {{"--shape", "circle", "--plane", "floor"}, 2, "--plane: floor not in {upright,ground}"},
      {{"--shape", "star"}, 2, "--shape: star not in"},
      // Templates: missing, outside the content folder, not a template, broken.
      {{"--shape", "line", "--template", "templates/nope.json"},
       2,
       "--template: templates/nope.json: no such file in the content folder"},
      {{"--shape", "line", "--template", "../level.json"}, 2, "leaves the content folder"},
      {{"--shape", "line", "--template", "data.json"},
       2,
       "--template: not a template: data.json: is a data asset"},
      {{"--shape", "line", "--template", "templates/broken.json"},
       2,
       "--template: not a template: templates/broken.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    const ToolRun run = RunPattern(c.options);
    EXPECT_EQ(run.status, c.status);
    EXPECT_NE(run.err.find(c.error), std::string::npos) << run.err;
    EXPECT_EQ(testsupport::ReadBytes(file), kLevel);
  }
  const ToolRun missing = RunTool({"pattern", file + ".gone", "--content", content, "--template",
                                   "templates/ball.json", "--shape", "line"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("level.json.gone: cannot be read"), std::string::npos);
}

TEST_F(PatternCommand, LaysOutWhatTheOptionsSay) {
  const float r3 = std::sqrt(3.0f);
  struct Case {
    std::vector<std::string> options;
    std::string added;
    std::vector<glm::vec3> first;  // the first copies, in order
    std::size_t copies;
  };
  const Case cases[] = {
      {{"--shape", "square", "--counts", "3,4", "--width", "2", "--height", "3"},
       "Square Pattern with 12 copies",
       {{-1, -1.5f, 0}, {-1, -0.5f, 0}},
       12},
      {{"--shape", "disc", "--count", "4", "--circles", "1", "--radius", "2", "--arc", "180"},
       "Disc Pattern with 4 copies",
       {{0, 2, 0}, {-r3, 1, 0}, {-r3, -1, 0}, {0, -2, 0}},
       4},
      // The defaults: a radius of 10, and a whole turn in ten steps of 36 degrees.
      {{"--shape", "circle"},
       "Circle Pattern with 10 copies",
       {{0, 10, 0}, {-10 * std::sin(glm::radians(36.0f)), 10 * std::cos(glm::radians(36.0f)), 0}},
       10},
      {{"--shape", "spiral"},
       "Spiral Pattern with 10 copies",
       {{0.5f, 0, 0}, {0.6f * std::cos(0.2f), 0.6f * std::sin(0.2f), 0}},
       10},
      {{"--shape", "spiral", "--constant-distance", "0"},
       "Spiral Pattern with 10 copies",
       {{0.5f, 0, 0}, {0.6f * std::cos(0.2f), 0.6f * std::sin(0.2f), 0}},
       10},
      {{"--shape", "spiral", "--constant-distance", "true", "--start-radius", "1", "--grow", "0.5",
        "--delta", "1"},
       "Spiral Pattern with 10 copies",
       {{std::cos(2 * std::asin(0.5f)), std::sin(2 * std::asin(0.5f)), 0}},
       10},
      {{"--shape", "line", "--at", "1,2,3"},
       "Line Pattern with 10 copies",
       {{0, 0, 0}, {10.0f / 9, 0, 0}},
       10},
      {{"--shape", "circle", "--count", "4", "--radius", "1", "--plane", "ground"},
       "Circle Pattern with 4 copies",
       {{0, 0, 1}, {-1, 0, 0}, {0, 0, -1}},
       4},
      {{"--shape", "cube"}, "Cube Pattern with 1000 copies", {{-5, -5, -5}}, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.added);
    testsupport::WriteBytes(file, kLevel);
    const ToolRun run = RunPattern(c.options);
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("added " + c.added + " of templates/ball.json"), std::string::npos)
        << run.out;
    const std::vector<glm::vec3> copies = Copies();
    ASSERT_EQ(copies.size(), c.copies);
    for (std::size_t i = 0; i < c.first.size(); ++i)
      EXPECT_LT(glm::length(copies[i] - c.first[i]), 2e-4f) << i;
    // No two copies share a spot (a whole turn once put the last on the first).
    for (std::size_t i = 0; i < copies.size(); ++i) {
      for (std::size_t j = i + 1; j < copies.size() && c.copies < 100; ++j)
        EXPECT_GT(glm::length(copies[i] - copies[j]), 1e-3f) << i << " " << j;
    }
  }
  testsupport::WriteBytes(file, kLevel);
  ASSERT_EQ(RunPattern({"--shape", "line", "--at", "1,2,3"}).status, 0);
  EXPECT_EQ(json::parse(testsupport::ReadBytes(file))["children"][1]["position"],
            json::parse("[1, 2, 3]"));
}

TEST_F(PatternCommand, AddsAndRemovesPatternsLeavingTheFileAsItWas) {
  ASSERT_EQ(RunPattern({"--shape", "circle", "--count", "3"}).status, 0);
  ASSERT_EQ(RunPattern({"--shape", "disc", "--circles", "2"}).status, 0);
  EXPECT_EQ(ChildNames(testsupport::ReadBytes(file)),
            (std::vector<std::string>{"A", "Circle Pattern", "Disc Pattern"}));
  const ToolRun disc = RunTool({"remove-last-pattern", file});
  EXPECT_EQ(disc.status, 0);
  EXPECT_NE(disc.out.find("removed Disc Pattern"), std::string::npos);
  EXPECT_EQ(RunTool({"remove-last-pattern", file}).status, 0);
  EXPECT_EQ(testsupport::ReadBytes(file), kLevel);
  const ToolRun none = RunTool({"remove-last-pattern", file});
  EXPECT_EQ(none.status, 1);
  EXPECT_NE(none.err.find("has no pattern to remove"), std::string::npos);
  EXPECT_EQ(testsupport::ReadBytes(file), kLevel);
}

TEST_F(PatternCommand, HelpListsEveryOptionWithItsDefault) {
  const ToolRun run = RunTool({"pattern", "--help"});
  EXPECT_EQ(run.status, 0);
  const std::pair<const char*, const char*> defaults[] = {
      {"--count", "=10"},
      {"--direction", "=1,0,0"},
      {"--distance", "=10"},
      {"--width", "=10"},
      {"--height", "=10"},
      {"--counts", "=10,10 or 10,10,10"},
      {"--radius", "=10"},
      {"--arc", "=360"},
      {"--circles", "=0"},
      {"--start-radius", "=0.5"},
      {"--grow", "=0.1"},
      {"--delta", "=0.2"},
      {"--constant-distance", "=false"},
      {"--size", "=10,10,10"},
      {"--plane", "=upright"},
      {"--at", "=0,0,0"},
      {"--content", "="},
  };
  for (const auto& [option, value] : defaults) {
    const std::size_t at = run.out.find(std::string("  ") + option + " ");
    ASSERT_NE(at, std::string::npos) << option;
    const std::string line = run.out.substr(at, run.out.find('\n', at) - at);
    EXPECT_NE(line.find(value), std::string::npos) << line;
  }
}
