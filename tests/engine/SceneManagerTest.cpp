/*
 * Loads small JSON scenes from a temporary folder through the scene manager and checks when their
 * objects appear and disappear. The fixture points the world's asset store at that folder and sets
 * the list of build scenes before each test. Asynchronous calls return an operation to ask for the
 * outcome, and the tests step the world before they expect it to be done.
 */
#include "engine/assets/SceneManager.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "engine/assets/AssetStore.h"
#include "engine/core/Log.h"

namespace {

namespace fs = std::filesystem;

class SceneManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes that run at once out of each other's folder.
    root = fs::temp_directory_path() / ("ff_scenes_" + std::to_string(::getpid()));
    fs::create_directories(root);
    std::ofstream(root / "loading.json")
        << R"({ "name": "Loading", "buildIndex": 0, "objects": [ { "name": "Splash" } ] })";
    std::ofstream(root / "main.json")
        << R"({ "name": "Main", "buildIndex": 1, "objects": [ { "name": "Hub" } ] })";
    world.Service<engine::AssetStore>().SetRoot(root);
    // The position in this list is the build index. missing.json is never written, so index 2 is
    // in range but has no file to load.
    scenes.SetBuildScenes({"loading.json", "main.json", "missing.json"});
  }
  void TearDown() override { fs::remove_all(root); }

  engine::World world;
  // Initialised from world, so it must stay declared after it.
  engine::SceneManager& scenes = world.Service<engine::SceneManager>();
  fs::path root;
};

TEST_F(SceneManagerTest, AnAdditiveLoadCompletesAtTheStartOfTheNextFrame) {
  engine::Scene* loading = scenes.LoadScene(0);
  ASSERT_NE(loading, nullptr);
  engine::AsyncOperation op = scenes.LoadSceneAsync(1);
  EXPECT_FALSE(op.isDone());
  EXPECT_EQ(world.FindObject("Hub"), nullptr);
  world.Step(0.016f);
  EXPECT_TRUE(op.isDone());
  ASSERT_NE(op.scene(), nullptr);
  EXPECT_EQ(op.scene()->buildIndex(), 1);
  EXPECT_NE(world.FindObject("Splash"), nullptr);  // additive: the loading scene stays
  EXPECT_NE(world.FindObject("Hub"), nullptr);

  engine::AsyncOperation unload = scenes.UnloadSceneAsync(*loading);
  world.Step(0.016f);
  EXPECT_TRUE(unload.isDone());
  EXPECT_EQ(world.FindObject("Splash"), nullptr);
  EXPECT_EQ(world.FindSceneByBuildIndex(0), nullptr);
}

TEST_F(SceneManagerTest, ASingleLoadReplacesTheScenesButNotTheSurvivors) {
  scenes.LoadScene(0);
  world.DontDestroyOnLoad(world.CreateObject("Settings"));
  engine::Scene* main = scenes.LoadScene(1, engine::LoadSceneMode::Single);
  ASSERT_NE(main, nullptr);
  // The replaced scene's objects are looked for only after a frame has ended.
  world.Step(0.016f);
  EXPECT_EQ(world.activeScene(), main);
  EXPECT_EQ(world.FindObject("Splash"), nullptr);
  EXPECT_NE(world.FindObject("Settings"), nullptr);
}

TEST_F(SceneManagerTest, FailedLoadsAreDoneWithNoSceneAndOneLine) {
  EXPECT_EQ(scenes.sceneCountInBuildSettings(), 3);
  engine::LogCapture log;
  engine::AsyncOperation outside = scenes.LoadSceneAsync(7);
  engine::AsyncOperation missing = scenes.LoadSceneAsync(2);
  world.Step(0.016f);
  EXPECT_TRUE(outside.isDone());
  EXPECT_TRUE(missing.isDone());
  EXPECT_EQ(outside.scene(), nullptr);
  EXPECT_EQ(missing.scene(), nullptr);
  EXPECT_TRUE(log.Has(engine::LogLevel::Error,
                      "Scene with build index 7 is not in the build (it has 3 scenes)"));
  // One line for each failed load: index 7 is outside the list, index 2 has no file.
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u);
}

}  // namespace
