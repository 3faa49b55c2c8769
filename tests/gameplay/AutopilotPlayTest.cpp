// The autopilot playing whole levels headless, through real finger events only: the small fixture
// level and the first shipped level, with and without steering, and its taps on the end panel.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "core/CoreTypes.h"
#include "engine/EngineTypes.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"
#include "gameplay/GameplayTypes.h"
#include "gameplay/autopilot/Autopilot.h"
#include "gameplay/autopilot/TrackSurvey.h"
#include "gameplay/nails/NailUpgradeManager.h"
#include "tests/support/Frame.h"
#include "tests/support/MainSceneManagers.h"

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;
namespace fs = std::filesystem;

namespace {

using testsupport::kFrame;
// Far more than any shipped level takes (under a minute): a run that never ends fails instead.
constexpr int kAutopilotFrameCap = 60 * 90;
const fs::path kAutopilotRepo = fs::path(FINGERFIRE_SOURCE_DIR);

// This library's tests link the game without its motion helpers (spinning coins, swinging
// hazards): their components are dropped from the copied templates so the levels still load.
void StripComponents(nlohmann::json& node) {
  if (node.is_array()) {
    for (auto& child : node)
      StripComponents(child);
    return;
  }
  if (!node.is_object()) return;
  if (auto it = node.find("components"); it != node.end() && it->is_array()) {
    nlohmann::json kept = nlohmann::json::array();
    for (auto& component : *it) {
      if (engine::Registry::Get().Find(component.value("type", "")) != nullptr)
        kept.push_back(component);
    }
    *it = kept;
  }
  for (auto& [key, value] : node.items())
    StripComponents(value);
}

void StripUnknownComponents(const fs::path& folder) {
  for (const auto& entry : fs::recursive_directory_iterator(folder)) {
    if (entry.path().extension() != ".json") continue;
    nlohmann::json doc = nlohmann::json::parse(std::ifstream(entry.path()));
    StripComponents(doc);
    std::ofstream(entry.path()) << doc.dump(1);
  }
}

// How often the hand's sideways motion turns back along a trace of its x.
int Reversals(const std::vector<float>& xs) {
  int reversals = 0;
  float lastStep = 0.0f;
  for (std::size_t i = 1; i < xs.size(); ++i) {
    const float step = xs[i] - xs[i - 1];
    if (std::abs(step) < 1e-4f) continue;
    if (lastStep * step < 0.0f) ++reversals;
    lastStep = step;
  }
  return reversals;
}

class AutopilotPlayTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::RegisterEngineTypes(engine::Registry::Get());
    Core::RegisterCoreTypes(engine::Registry::Get());
    RegisterGameplayTypes(engine::Registry::Get());
    root = fs::temp_directory_path() /
           ("ff_autopilot_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root);
    fs::copy(kAutopilotRepo / "content", root, fs::copy_options::recursive);
    StripUnknownComponents(root / "templates");
    fs::copy_file(kAutopilotRepo / "tests/gameplay/fixtures/small_level.json",
                  root / "templates/levels/small_level.json");
    std::ofstream(root / "levels/small.json")
        << R"({ "type": "LevelData", "levelTemplate": "templates/levels/small_level.json" })";
  }
  void TearDown() override { fs::remove_all(root); }

  /// Loads the main scene with `level` as the only level and an autopilot in it.
  void Load(engine::World& world, const std::string& level, bool steer) {
    world.Service<engine::AssetStore>().SetRoot(root);
    engine::ObjectBuilder builder(world, world.Service<engine::AssetStore>());
    ASSERT_NE(builder.LoadScene(testsupport::MainSceneManagers(level), "main.json"), nullptr)
        << builder.error();
    world.CreateObject("Autopilot").AddComponentWith<Autopilot>([steer](Autopilot& pilot) {
      pilot.steer = steer;
    });
  }

  /// Steps until the first game ends; "won", "lost", or "" when it never ends. `xs` gets the
  /// hand's x every frame.
  std::string PlayOneGame(engine::World& world, std::vector<float>* xs = nullptr) {
    ActionManager* hub = ActionManager::Instance();
    if (hub == nullptr) return "no hub";
    // The listeners stay on the hub after this call (a later game ends too): they share the
    // result instead of pointing into this frame.
    auto result = std::make_shared<std::string>();
    hub->AddListenerToAction("OnGameWin", ActionManager::Callback<>([result] { *result = "won"; }));
    hub->AddListenerToAction("OnGameLost",
                             ActionManager::Callback<>([result] { *result = "lost"; }));
    engine::SceneObject* player = world.FindObject("Player");
    for (int i = 0; i < kAutopilotFrameCap && result->empty(); ++i) {
      world.Step(kFrame);
      if (xs != nullptr && player != nullptr) xs->push_back(player->transform().position().x);
    }
    return *result;
  }

  fs::path root;
};

TEST_F(AutopilotPlayTest, WinsTheSmallLevelTheSameWayEveryTime) {
  std::vector<float> firstRun;
  {
    engine::LogCapture log;
    engine::World world;
    Load(world, "levels/small.json", true);
    EXPECT_EQ(PlayOneGame(world, &firstRun), "won");
    // The damage gate on the left, not the range gate on the right: the planner took the good one
    // and steered there through the finger.
    const auto* upgrades = world.FindObject("Player")->GetComponent<NailUpgradeManager>();
    EXPECT_EQ(upgrades->damageLevel, 2);
    EXPECT_EQ(upgrades->rangeLevel, 1);
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
    EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u);
  }
  std::vector<float> secondRun;
  engine::World world;
  Load(world, "levels/small.json", true);
  EXPECT_EQ(PlayOneGame(world, &secondRun), "won");
  EXPECT_EQ(firstRun, secondRun) << "the same level gives the same run";
  // A decent player's line: a few deliberate moves (gate, balloon, pusher gate, obstacle), no
  // twitching from frame to frame.
  EXPECT_LE(Reversals(firstRun), 6) << Reversals(firstRun) << " reversals";
}

TEST_F(AutopilotPlayTest, TheTrackMappedOnceSeesWhatAFreshLookSeesAsTheLevelChanges) {
  engine::LogCapture log;
  engine::World world;
  Load(world, "levels/small.json", true);
  engine::SceneObject* player = world.FindObject("Player");
  ASSERT_NE(player, nullptr);
  TrackSurvey mapped;
  HandState hand;
  HandState freshHand;
  std::vector<TrackThing> seen;
  std::vector<TrackThing> fresh;
  // Compares the survey mapped at the first look with one that maps the scene as it is now.
  auto expectSame = [&](const char* when) {
    ASSERT_TRUE(mapped.Survey(world, *player, hand, seen)) << when;
    TrackSurvey now;
    ASSERT_TRUE(now.Survey(world, *player, freshHand, fresh)) << when;
    EXPECT_EQ(seen, fresh) << when << ": " << seen.size() << " things seen, " << fresh.size()
                           << " there";
  };
  // The whole game: gates taken, the balloon popped and its drop released, the pusher gate
  // broken, pickups taken, everything passed.
  ActionManager* hub = ActionManager::Instance();
  ASSERT_NE(hub, nullptr);
  bool over = false;
  hub->AddListenerToAction("OnGameWin", ActionManager::Callback<>([&over] { over = true; }));
  hub->AddListenerToAction("OnGameLost", ActionManager::Callback<>([&over] { over = true; }));
  bool started = false;
  int checks = 0;
  for (int i = 0; i < kAutopilotFrameCap && !over; ++i) {
    world.Step(kFrame);
    started = started || CoreManager::Instance()->IsGameStarted();
    if (!started || i % 5 != 0) continue;
    expectSame("in play");
    ++checks;
  }
  EXPECT_TRUE(over);
  EXPECT_GT(checks, 100);
  CoreManager::Instance()->ReloadLevel();
  for (int i = 0; i < 30; ++i)
    world.Step(kFrame);
  mapped.Map(world, *player);
  expectSame("a new track");
  EXPECT_GE(mapped.trackedCount(), 8u);
  // Changes no level makes by itself, on the gates just ahead: one destroyed, one hidden and
  // shown again.
  engine::SceneObject* gate = world.FindObject("DamageGate");
  ASSERT_NE(gate, nullptr);
  world.DestroyNow(*world.FindObject("RangeGate"));
  gate->SetActive(false);
  expectSame("a gate destroyed, the other hidden");
  gate->SetActive(true);
  expectSame("the gate shown again");
  EXPECT_EQ(seen.size(), 2u) << "the gate shown again and the balloon behind it";
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u);
}

TEST_F(AutopilotPlayTest, TheFirstShippedLevelIsWonWithSteeringAndLostWithout) {
  for (bool steer : {true, false}) {
    engine::LogCapture log;
    engine::World world;
    Load(world, "levels/level_01.json", steer);
    EXPECT_EQ(PlayOneGame(world), steer ? "won" : "lost") << "steer " << steer;
    EXPECT_EQ(log.Count(engine::LogLevel::Error), 0u) << "steer " << steer;
  }
}

TEST_F(AutopilotPlayTest, TapsNextAfterAWinAndRetryAfterALoss) {
  engine::LogCapture log;
  engine::World world;
  Load(world, "levels/small.json", true);
  // The end panel's two buttons, both shown; the autopilot must pick by label.
  engine::SceneObject& canvas = world.CreateObject("Canvas");
  canvas.AddComponent<engine::Canvas>();
  int next = 0;
  int retry = 0;
  auto button = [&](const char* name, glm::vec2 at, int& clicks) {
    engine::SceneObject& object = world.CreateObject(name, &canvas.transform());
    object.AddComponentWith<engine::UIRect>([at](engine::UIRect& r) {
      r.sizeDelta = {200, 100};
      r.anchoredPosition = at;
    });
    object.AddComponent<engine::UIImage>();
    object.AddComponent<engine::UIButton>()->onClick.AddListener([&clicks] { ++clicks; });
  };
  button("Retry", {-150, 0}, retry);
  button("Next", {150, 0}, next);

  ASSERT_EQ(PlayOneGame(world), "won");
  for (int i = 0; i < 60 * 3 && next == 0; ++i)
    world.Step(kFrame);
  EXPECT_EQ(next, 1);
  EXPECT_EQ(retry, 0);
  // A loss asks for the other button.
  CoreManager::Instance()->ReloadLevel();
  for (int i = 0; i < 60 && !CoreManager::Instance()->IsGameStarted(); ++i)
    world.Step(kFrame);
  ASSERT_TRUE(CoreManager::Instance()->IsGameStarted());
  CoreManager::Instance()->LostGame();
  for (int i = 0; i < 60 * 3 && retry == 0; ++i)
    world.Step(kFrame);
  EXPECT_EQ(retry, 1);
  EXPECT_EQ(next, 1);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 0u) << "both buttons were found";
}

TEST_F(AutopilotPlayTest, WithoutAButtonItTapsTheCentreAndWarnsOnce) {
  engine::LogCapture log;
  engine::World world;
  Load(world, "levels/small.json", true);
  ASSERT_EQ(PlayOneGame(world), "won");
  for (int i = 0; i < 60 * 6; ++i)
    world.Step(kFrame);
  EXPECT_EQ(log.Count(engine::LogLevel::Warning), 1u);
  EXPECT_TRUE(log.Has(engine::LogLevel::Warning,
                      "Autopilot found no \"Next\" button; tapping the centre of the screen"));
}

}  // namespace
