/*
 * Checks the static helpers of Utils: record files, child search by tag, material changes, angle
 * and range arithmetic, and random draws. The file tests share a fixture that points Utils at a
 * fresh folder and clears that setting afterwards. Tests of helpers that work on the current world
 * create a World first, since those helpers take no world argument. The random test runs a second
 * generator with the same seed beside the world's, so its calls have to follow the order in which
 * the helpers draw.
 */
#include "core/Utils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/core/Preferences.h"
#include "engine/core/Random.h"
#include "engine/fx/Material.h"
#include "engine/fx/MeshRenderer.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"

using engine::LogLevel;
using Helpers::Utils;

namespace {

struct SaveRecord {
  int coins = 0;
  std::string name;
  std::vector<int> levels;
  static void RegisterFields(engine::TypeBuilder<SaveRecord>& t) {
    t.Field("coins", &SaveRecord::coins).Field("name", &SaveRecord::name);
    t.Field("levels", &SaveRecord::levels);
  }
};

class UtilsFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::Registry::Get().AddRecord<SaveRecord>("UtilsTestSaveRecord");
    folder = std::filesystem::temp_directory_path() /
             ("utils_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
              "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    Utils::SetDataFolder(folder);
  }
  void TearDown() override {
    // The data folder is a static setting of Utils that outlives the test, so it is cleared before
    // the folder is deleted; a later test could otherwise be sent to a folder that is gone.
    Utils::SetDataFolder({});
    std::filesystem::remove_all(folder);
  }
  std::string FileText(const std::string& file) {
    std::ifstream in(folder / file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  engine::World world;
  std::filesystem::path folder;
};

TEST_F(UtilsFilesTest, SavedRecordLoadsBackAndASecondSaveReplacesIt) {
  SaveRecord first{3, "a \"quoted\" name", {1, 2}};
  ASSERT_TRUE(Utils::SaveSerializable("progress", first));
  // One JSON string literal holding the record's JSON text.
  const nlohmann::json record = nlohmann::json::parse(FileText("progress.txt"));
  ASSERT_TRUE(record.is_string());
  EXPECT_EQ(nlohmann::json::parse(record.get<std::string>())["coins"], 3);

  ASSERT_TRUE(Utils::SaveSerializable("progress", SaveRecord{9, "b", {}}));
  const std::optional<SaveRecord> loaded = Utils::LoadSerializable<SaveRecord>("progress");
  ASSERT_TRUE(loaded.has_value());
  EXPECT_EQ(loaded->coins, 9);
  EXPECT_EQ(loaded->name, "b");
  EXPECT_TRUE(loaded->levels.empty());
}

TEST_F(UtilsFilesTest, MissingOrDamagedFilesGiveNoResult) {
  engine::LogCapture log;
  EXPECT_FALSE(Utils::LoadSerializable<SaveRecord>("absent").has_value());
  EXPECT_TRUE(log.Has(LogLevel::Error, "File not found in " + (folder / "absent.txt").string()));

  // The three texts fail at different stages: an object where a string is expected, a string whose
  // text is not JSON, and a string with a record whose coins is no number. Each must give one
  // error, not a chain of them.
  for (const char* content :
       {"{\"coins\": 3}", "\"{not json\"", "\"{\\\"coins\\\": \\\"x\\\"}\""}) {
    std::ofstream(folder / "bad.txt") << content;
    log.Clear();
    EXPECT_FALSE(Utils::LoadSerializable<SaveRecord>("bad").has_value()) << content;
    EXPECT_EQ(log.Count(LogLevel::Error), 1u) << content;
  }
  // A file that never ends is refused at the cap, not read until memory runs out.
  std::filesystem::create_symlink("/dev/zero", folder / "endless.txt");
  log.Clear();
  // The cap is 16 * 1024 * 1024 = 16777216 bytes. /dev/zero states no useful size beforehand, so
  // the cap has to act on the bytes read.
  EXPECT_FALSE(Utils::LoadSerializable<SaveRecord>("endless").has_value());
  EXPECT_TRUE(log.Has(LogLevel::Error, "Record " + (folder / "endless.txt").string() +
                                           " is larger than 16777216 bytes"));
}

TEST_F(UtilsFilesTest, NamesThatWouldLeaveTheFolderAreRefused) {
  // "x..y" would stay inside the folder, yet it is refused like the others; so is the empty name.
  for (const char* name : {"", "..", "../escape", "a/b", "a\\b", "/abs", "x..y"}) {
    engine::LogCapture log;
    EXPECT_FALSE(Utils::SaveSerializable(name, SaveRecord{})) << name;
    EXPECT_FALSE(Utils::LoadSerializable<SaveRecord>(name).has_value()) << name;
    EXPECT_EQ(log.Count(LogLevel::Error), 2u) << name;
  }
  EXPECT_FALSE(std::filesystem::exists(folder.parent_path() / "escape.txt"));
  EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(UtilsFilesTest, WithoutASetFolderFilesGoNextToThePreferences) {
  Utils::SetDataFolder({});
  {
    engine::LogCapture log;  // an in-memory store has no folder
    EXPECT_FALSE(Utils::SaveSerializable("save", SaveRecord{}));
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  }
  world.SetPreferences(engine::Preferences::Open(folder / "prefs.db"));
  ASSERT_TRUE(Utils::SaveSerializable("save", SaveRecord{5, "", {}}));
  EXPECT_TRUE(std::filesystem::exists(folder / "save.txt"));
  EXPECT_EQ(Utils::LoadSerializable<SaveRecord>("save")->coins, 5);
}

TEST(UtilsTest, RequestMakesOneNamedObject) {
  engine::World world;
  Utils* first = Utils::Request();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(Utils::Request(), first);
  std::vector<Utils*> all;
  world.FindObjectsByType(all);
  ASSERT_EQ(all.size(), 1u);
  EXPECT_EQ(all[0]->sceneObject().name(), "vantor_miscellaneous");
}

TEST(UtilsTest, TaggedChildSearchIsDepthFirstAndSkipsTheParent) {
  engine::World world;
  engine::SceneObject& parent = world.CreateObject("Parent");
  parent.SetTag("Goal");
  engine::SceneObject& first = world.CreateObject("First", &parent.transform());
  engine::SceneObject& grandchild = world.CreateObject("Grandchild", &first.transform());
  engine::SceneObject& second = world.CreateObject("Second", &parent.transform());
  grandchild.SetTag("Goal");
  second.SetTag("Goal");

  // Going down before going sideways meets Grandchild under First ahead of Second, though Second
  // is nearer to the parent. Parent's own tag and, in the next check, Grandchild's do not count,
  // because the search starts below the given transform.
  EXPECT_EQ(Utils::FindObjectInChildWithTag(parent.transform(), "Goal"), &grandchild);
  EXPECT_EQ(Utils::FindObjectInChildWithTag(grandchild.transform(), "Goal"), nullptr);
  EXPECT_EQ(Utils::FindObjectInChildWithTag(parent.transform(), "Other"), nullptr);
}

TEST(UtilsTest, OpaqueMaterialDropsBlendingAndTheOwnQueue) {
  engine::Material mat;
  // The start values differ from those expected afterwards, so a property left out would show.
  // _EMISSION is switched on to prove that just the three alpha keywords are removed.
  mat.SetInt("_SrcBlend", 5);
  mat.SetInt("_DstBlend", 10);
  mat.SetInt("_ZWrite", 0);
  for (const char* k : {"_ALPHATEST_ON", "_ALPHABLEND_ON", "_ALPHAPREMULTIPLY_ON", "_EMISSION"})
    mat.EnableKeyword(k);
  mat.SetRenderQueue(3000);

  Utils::ChangeMaterialToOpaque(mat);
  EXPECT_EQ(mat.GetInt("_SrcBlend"), 1);
  EXPECT_EQ(mat.GetInt("_DstBlend"), 0);
  EXPECT_EQ(mat.GetInt("_ZWrite"), 1);
  EXPECT_EQ(mat.keywords(), std::vector<std::string>{"_EMISSION"});
  EXPECT_EQ(mat.rawRenderQueue(), engine::kRenderQueueFromShader);
}

TEST(UtilsTest, ClampAngleCorrectsOnceEachWayThenClamps) {
  struct Case {
    float angle, min, max, expected;
  };
  // One turn of 360 is applied at most, and then the limits: -400 + 360 = -40; 400 - 360 = 40 is
  // cut to 30; -800 + 360 = -440 is not turned again. Exactly -360 stays, as the correction needs
  // an angle beyond it.
  for (const Case& c : std::vector<Case>{{-400, -90, 90, -40},
                                         {400, 0, 30, 30},
                                         {720, 0, 1000, 360},
                                         {-800, -1000, 1000, -440},
                                         {-360, -1000, 1000, -360},
                                         {10, 20, 30, 20}}) {
    EXPECT_EQ(Utils::ClampAngle(c.angle, c.min, c.max), c.expected) << c.angle;
  }
}

TEST(UtilsTest, RemapIsLinearAndUnclamped) {
  EXPECT_FLOAT_EQ(Utils::Remap(5, 0, 10, 100, 200), 150);
  EXPECT_FLOAT_EQ(Utils::Remap(15, 0, 10, 100, 200), 250);
  EXPECT_FLOAT_EQ(Utils::Remap(2, 0, 10, 200, 100), 180);
  // An input range of zero width divides by zero: -2 / 0 is infinite and 0 / 0 is not a number, so
  // callers must keep the two input limits apart.
  EXPECT_TRUE(std::isinf(Utils::Remap(1, 3, 3, 0, 1)));
  EXPECT_TRUE(std::isnan(Utils::Remap(3, 3, 3, 0, 1)));
}

TEST(UtilsTest, RandomHelpersDrawFromTheWorldsSource) {
  engine::World world;
  world.random().InitState(77);
  engine::Random same(77);

  // One draw shared by all axes: the point lies on the segment.
  const float r = same.value();
  EXPECT_EQ(Utils::GetRandomVector3Between({0, 0, 0}, {10, 20, 30}), glm::vec3(10, 20, 30) * r);
  const float r2 = same.value();
  // The fractions cut the segment at both ends: 0.2 of 10 from the start gives 2, 0.3 of 10 from
  // the end gives 7, and the draw falls between them.
  EXPECT_EQ(Utils::GetRandomVector3Between({0, 0, 0}, {10, 0, 0}, 0.2f, 0.3f),
            glm::vec3(2, 0, 0) + (glm::vec3(7, 0, 0) - glm::vec3(2, 0, 0)) * r2);

  // Three independent draws inside the box.
  const engine::Bounds box = engine::Bounds::FromMinMax({-1, 2, 10}, {1, 4, 10});
  // Braces evaluate their elements from left to right, so x is drawn before y as in the helper;
  // parentheses would leave the order open.
  const glm::vec3 expected{same.Range(-1.0f, 1.0f), same.Range(2.0f, 4.0f), 10.0f};
  same.value();  // the flat axis still takes its draw
  EXPECT_EQ(Utils::RandomPointInBounds(box), expected);

  // Drawn in separate statements to fix the order red, green, blue; alpha is a constant 1 and
  // takes no draw.
  const float red = same.value();
  const float green = same.value();
  const float blue = same.value();
  EXPECT_EQ(Utils::RandomColor(), glm::vec4(red, green, blue, 1.0f));
}

TEST(UtilsTest, TestPositionPlacesACube) {
  engine::World world;
  engine::SceneObject* cube = Utils::TestPosition({1, 2, 3});
  ASSERT_NE(cube, nullptr);
  EXPECT_EQ(cube->name(), "TestObject");
  EXPECT_EQ(cube->transform().position(), glm::vec3(1, 2, 3));
  auto* renderer = cube->GetComponent<engine::MeshRenderer>();
  ASSERT_NE(renderer, nullptr);
  EXPECT_NE(renderer->mesh, nullptr);
}

}  // namespace
