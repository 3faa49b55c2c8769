// The shipped scenes as the program starts them: the loading scene hands over to the main scene,
// which must hold everything a level needs to play and be seen (the player and its hand, the
// camera rig, the screens), and a tap on the start panel must start the level.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/GameTypes.h"
#include "bench/BaselineContent.h"
#include "camera/CameraManager.h"
#include "camera/CameraTypes.h"
#include "core/CoreManager.h"
#include "core/CoreTypes.h"
#include "core/LevelData.h"
#include "core/LevelManager.h"
#include "core/RemoteConfig.h"
#include "engine/EngineTypes.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/SceneManager.h"
#include "engine/audio/SoundSystem.h"
#include "engine/camera/Camera.h"
#include "engine/camera/CameraBrain.h"
#include "engine/camera/VirtualCamera.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/fx/Animator.h"
#include "engine/fx/Material.h"
#include "engine/input/InputSystem.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/World.h"
#include "engine/services/RemoteSettings.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UITextLabel.h"
#include "gameplay/GameplayTypes.h"
#include "gameplay/level/LevelPalette.h"
#include "gameplay/nails/DoorScript.h"
#include "gameplay/nails/FingerNail.h"
#include "gameplay/nails/NailUpgradeManager.h"
#include "gameplay/nails/NailVisualController.h"
#include "gameplay/player/NailShooter.h"
#include "gameplay/player/PlayerAnimationController.h"
#include "gameplay/player/PlayerMovement.h"
#include "gameplay/player/PlayerStateController.h"
#include "tests/support/Frame.h"
#include "tools/ToolTypes.h"
#include "triggers/TriggerTypes.h"
#include "ui/EndUIController.h"
#include "ui/InGameUIController.h"
#include "ui/StartUIController.h"
#include "ui/TutorialUIController.h"
#include "ui/UIManager.h"
#include "ui/UiTypes.h"

namespace {

namespace fs = std::filesystem;
using Core::Managers::CoreManager;
using engine::LogLevel;
using Managers::CameraManager;
using Managers::CameraStatus;

using testsupport::kFrame;
// The loading scene waits 4.5 s; a level lost by a hand that never steers ends well within 20 s.
constexpr int kFrameCap = 60 * 30;
constexpr glm::vec2 kScreen{540.0f, 960.0f};

const fs::path kContent = fs::path(FINGERFIRE_SOURCE_DIR) / "content";

std::vector<std::string> BuildScenes() {
  std::ifstream in(kContent / "build.json");
  const nlohmann::json build = nlohmann::json::parse(in, nullptr, false);
  std::vector<std::string> scenes;
  if (build.is_object() && build.contains("scenes")) {
    for (const auto& scene : build["scenes"])
      scenes.push_back(scene.get<std::string>());
  }
  return scenes;
}

/// How many shapes the fired nail has: the hand's show nails must offer the same ones, or a
/// shape pickup leaves them with an error line.
std::size_t NailTemplateShapes() {
  std::ifstream in(kContent / "templates/nail.json");
  const nlohmann::json nail = nlohmann::json::parse(in, nullptr, false);
  if (!nail.is_object()) return 0;
  for (const auto& component : nail["components"]) {
    if (component.value("type", "") == "FingerNail") return component["nailTypes"].size();
  }
  return 0;
}

class ShippedScenes : public ::testing::Test {
 protected:
  void SetUp() override {
    app::RegisterGameTypes();
    world.settings().screenWidth = static_cast<int>(kScreen.x);
    world.settings().screenHeight = static_cast<int>(kScreen.y);
    world.Service<engine::AssetStore>().SetRoot(kContent);
    engine::RemoteSettingsOptions remote;  // offline: the shipped defaults
    remote.defaultsFile = kContent / "remote_defaults.json";
    world.Service<engine::RemoteSettings>().Configure(remote);
  }

  /// Runs the program's start-up until the loading scene has gone. `autoStart` is given to the
  /// game controller before anything in the main scene starts.
  void StartUp(bool autoStart) {
    auto& scenes = world.Service<engine::SceneManager>();
    scenes.SetBuildScenes(BuildScenes());
    scenes.OnSceneLoaded.Add([this, autoStart](engine::Scene& scene) {
      if (scene.buildIndex() != 1) return;
      if (auto* core = world.FindFirstObjectByType<CoreManager>()) core->autoStart = autoStart;
    });
    ASSERT_NE(scenes.LoadScene(0), nullptr);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    for (int i = 0; i < kFrameCap && world.FindSceneByBuildIndex(0) != nullptr &&
                    std::chrono::steady_clock::now() < limit;
         ++i) {
      world.Step(kFrame);
    }
    ASSERT_EQ(world.FindSceneByBuildIndex(0), nullptr) << "the loading scene never left";
    ASSERT_NE(world.FindSceneByBuildIndex(1), nullptr);
    core = CoreManager::Instance();
    ASSERT_NE(core, nullptr);
  }
  bool StepUntil(const std::function<bool()>& done) {
    for (int i = 0; i < kFrameCap && !done(); ++i)
      world.Step(kFrame);
    return done();
  }
  engine::SceneObject* Find(std::string_view root, std::string_view path) const {
    engine::SceneObject* object = world.FindObject(root);
    if (object == nullptr || path.empty()) return object;
    engine::Transform* found = object->transform().Find(path);
    return found != nullptr ? &found->sceneObject() : nullptr;
  }
  /// A finger down at `screen`, held for a frame, and lifted.
  void Tap(glm::vec2 screen) {
    auto& input = world.Service<engine::InputSystem>();
    input.Enqueue({.kind = engine::InputEventKind::FingerDown, .index = 0, .position = screen});
    world.Step(kFrame);
    input.Enqueue({.kind = engine::InputEventKind::FingerUp, .index = 0, .position = screen});
    world.Step(kFrame);
  }
  /// Taps the middle of the button at `path` under the canvas; false when it is not there to tap.
  bool TapButton(std::string_view path) {
    engine::SceneObject* object = Find("Canvas", path);
    if (object == nullptr || !object->activeInHierarchy()) return false;
    auto* button = object->GetComponent<engine::UIButton>();
    if (button == nullptr || !button->IsInteractable()) return false;
    Tap(button->ScreenRect().center());
    return true;
  }
  std::string LevelName() const {
    const auto* levels = Managers::LevelManager::Instance();
    return levels != nullptr && levels->ActiveLevelData() != nullptr
               ? levels->ActiveLevelData()->levelName()
               : "";
  }
  std::string Faults() const {
    std::string text;
    for (const auto& line : log.lines()) {
      if (line.level == LogLevel::Error || line.level == LogLevel::Warning)
        text += line.text + "\n";
    }
    return text;
  }

  engine::LogCapture log;
  engine::World world;
  CoreManager* core = nullptr;
};

TEST_F(ShippedScenes, TheMainSceneHoldsThePlayerTheCameraRigAndTheScreens) {
  StartUp(/*autoStart=*/true);
  ASSERT_TRUE(StepUntil([&] { return core->IsGameStarted(); }));
  for (int i = 0; i < 120; ++i)
    world.Step(kFrame);  // volleys, and likely the loss

  // The player: its contact volume, movement, shooter with a spawn point per finger, looks.
  engine::SceneObject* player = world.FindObject("Player");
  ASSERT_NE(player, nullptr);
  EXPECT_TRUE(player->CompareTag("Player"));
  EXPECT_NE(player->GetComponent<engine::Collider>(), nullptr);
  EXPECT_NE(player->GetComponent<engine::Rigidbody>(), nullptr);
  EXPECT_NE(player->GetComponent<PlayerMovement>(), nullptr);
  EXPECT_NE(player->GetComponent<PlayerStateController>(), nullptr);
  EXPECT_NE(player->GetComponent<NailUpgradeManager>(), nullptr);
  auto* shooter = player->GetComponent<NailShooter>();
  ASSERT_NE(shooter, nullptr);
  ASSERT_EQ(shooter->spawnPos.size(), 4u);
  std::set<engine::SceneObject*> points;
  for (const auto& point : shooter->spawnPos)
    points.insert(point.Get());
  EXPECT_EQ(points.size(), 4u);
  EXPECT_EQ(points.count(nullptr), 0u);
  EXPECT_TRUE(shooter->shootHand);
  auto* fingers = player->GetComponent<PlayerAnimationController>();
  ASSERT_NE(fingers, nullptr);
  ASSERT_TRUE(fingers->shootHandAnimator);
  EXPECT_EQ(fingers->shootHandAnimator->layerCount(), 4) << "a base pose and three fingers";
  auto* looks = player->GetComponent<NailVisualController>();
  ASSERT_NE(looks, nullptr);
  EXPECT_EQ(looks->cosmeticNails.size(), 5u);
  const std::size_t shapes = NailTemplateShapes();
  EXPECT_GT(shapes, 0u);
  for (const auto& nail : looks->cosmeticNails) {
    ASSERT_TRUE(nail);
    EXPECT_EQ(nail->nailTypes.size(), shapes) << nail->sceneObject().name();
  }

  // The camera rig: the main camera with its brain, one virtual camera per phase.
  engine::Camera* camera = engine::Camera::main(world);
  ASSERT_NE(camera, nullptr);
  EXPECT_NE(camera->GetComponent<engine::CameraBrain>(), nullptr);
  CameraManager* cameras = CameraManager::Instance();
  ASSERT_NE(cameras, nullptr);
  std::multiset<CameraStatus> phases;
  for (const auto& entry : cameras->virtualCameras) {
    EXPECT_TRUE(entry.camera);
    phases.insert(entry.cameraStatus);
  }
  EXPECT_EQ(phases,
            (std::multiset<CameraStatus>{CameraStatus::StartCamera, CameraStatus::InGameCamera,
                                         CameraStatus::WinCamera, CameraStatus::LostCamera}));

  // The screens: the canvas, its panels and the end panel's buttons.
  auto* ui = Core::UI::UIManager::Instance();
  ASSERT_NE(ui, nullptr);
  ASSERT_TRUE(ui->mainCanvas);
  EXPECT_EQ(ui->mainCanvas->referenceResolution, kScreen);
  for (const char* panel : {"StartPanel", "InGamePanel", "TutorialPanel", "EndPanel"}) {
    EXPECT_NE(Find("Canvas", panel), nullptr) << panel;
  }
  auto* end = world.FindFirstObjectByType<UI::EndUIController>();
  ASSERT_NE(end, nullptr);
  ASSERT_TRUE(end->winPanel && end->failPanel);
  for (const char* button : {"EndPanel/Win/Next", "EndPanel/Fail/Retry"}) {
    engine::SceneObject* object = Find("Canvas", button);
    ASSERT_NE(object, nullptr) << button;
    EXPECT_NE(object->GetComponent<engine::UIButton>(), nullptr) << button;
  }

  EXPECT_EQ(Faults(), "");
}

TEST_F(ShippedScenes, ATapOnTheStartPanelStartsTheLevelAndALossShowsRetry) {
  StartUp(/*autoStart=*/false);
  auto* start = world.FindFirstObjectByType<UI::StartUIController>();
  auto* inGame = world.FindFirstObjectByType<UI::InGameUIController>();
  auto* end = world.FindFirstObjectByType<UI::EndUIController>();
  ASSERT_TRUE(start && inGame && end);
  ASSERT_TRUE(StepUntil([&] { return start->IsActive(); }));
  for (int i = 0; i < 10; ++i)
    world.Step(kFrame);
  EXPECT_FALSE(core->IsGameStarted()) << "without a tap the level waits";
  EXPECT_EQ(CameraManager::Instance()->CurrentStatus(), CameraStatus::StartCamera);

  // Mid-screen, away from every control: the start panel takes it.
  auto& input = world.Service<engine::InputSystem>();
  const glm::vec2 tap = kScreen * 0.5f;
  input.Enqueue({.kind = engine::InputEventKind::FingerDown, .index = 0, .position = tap});
  world.Step(kFrame);
  input.Enqueue({.kind = engine::InputEventKind::FingerUp, .index = 0, .position = tap});
  world.Step(kFrame);
  EXPECT_TRUE(core->IsGameStarted());
  EXPECT_FALSE(start->IsActive());
  EXPECT_TRUE(inGame->IsActive());
  EXPECT_EQ(CameraManager::Instance()->CurrentStatus(), CameraStatus::InGameCamera);

  // The first level is lost by a hand that never steers: the fail page offers Retry.
  ASSERT_TRUE(StepUntil([&] { return !core->IsGameStarted(); }));
  EXPECT_TRUE(end->IsActive());
  EXPECT_FALSE(inGame->IsActive());
  EXPECT_EQ(CameraManager::Instance()->CurrentStatus(), CameraStatus::LostCamera);
  engine::SceneObject* retry = Find("Canvas", "EndPanel/Fail/Retry");
  ASSERT_NE(retry, nullptr);
  EXPECT_TRUE(retry->activeInHierarchy());
  EXPECT_TRUE(retry->GetComponent<engine::UIButton>()->IsInteractable());
  EXPECT_FALSE(Find("Canvas", "EndPanel/Win")->activeInHierarchy());

  EXPECT_EQ(Faults(), "");
}

TEST_F(ShippedScenes, TheTutorialHintHidesPastTheFirstGateAndUnderTheEndPages) {
  StartUp(/*autoStart=*/false);
  auto* start = world.FindFirstObjectByType<UI::StartUIController>();
  auto* end = world.FindFirstObjectByType<UI::EndUIController>();
  ASSERT_TRUE(start && end);
  ASSERT_TRUE(StepUntil([&] { return start->IsActive(); }));
  engine::SceneObject* hint = Find("Canvas", "TutorialPanel/Content/Hint");
  engine::SceneObject* player = world.FindObject("Player");
  ASSERT_TRUE(hint && player);
  const glm::vec2 away = kScreen * 0.5f;

  // The first level asks for the tutorial: the hint shows from the start until the hand takes
  // its first gate (the nearest pair raises the good or bad event), and stays away while the
  // level goes on to its loss.
  std::vector<DoorScript*> gates;
  world.FindObjectsByType<DoorScript>(gates);
  ASSERT_FALSE(gates.empty()) << "the first level has gates";
  float firstGateZ = gates.front()->transform().position().z;
  for (const DoorScript* gate : gates)
    firstGateZ = std::min(firstGateZ, gate->transform().position().z);
  Tap(away);
  ASSERT_TRUE(core->IsGameStarted());
  EXPECT_TRUE(hint->activeInHierarchy());
  ASSERT_TRUE(StepUntil([&] { return player->transform().position().z > firstGateZ - 1.0f; }));
  EXPECT_TRUE(hint->activeInHierarchy()) << "still before the gate";
  ASSERT_TRUE(StepUntil([&] { return player->transform().position().z > firstGateZ + 3.0f; }));
  EXPECT_TRUE(core->IsGameStarted());
  EXPECT_FALSE(hint->activeInHierarchy()) << "past the first gate";
  ASSERT_TRUE(StepUntil([&] { return !core->IsGameStarted(); }));
  EXPECT_TRUE(end->IsActive());
  EXPECT_FALSE(hint->activeInHierarchy()) << "under the fail page";

  // Retried, the hint is back; a loss before the first gate takes it away with the fail page.
  ASSERT_TRUE(TapButton("EndPanel/Fail/Retry"));
  ASSERT_TRUE(StepUntil([&] { return start->IsActive(); }));
  Tap(away);
  ASSERT_TRUE(core->IsGameStarted());
  EXPECT_TRUE(hint->activeInHierarchy());
  core->LostGame();
  world.Step(kFrame);
  EXPECT_TRUE(end->IsActive());
  EXPECT_FALSE(hint->activeInHierarchy()) << "under the fail page";

  // And under the win page.
  ASSERT_TRUE(TapButton("EndPanel/Fail/Retry"));
  ASSERT_TRUE(StepUntil([&] { return start->IsActive(); }));
  Tap(away);
  EXPECT_TRUE(hint->activeInHierarchy());
  core->WinGame();
  world.Step(kFrame);
  EXPECT_TRUE(end->IsActive());
  EXPECT_FALSE(hint->activeInHierarchy()) << "under the win page";
  EXPECT_EQ(Faults(), "");
}

TEST_F(ShippedScenes, AFingerLayerBlendedOpenStraightensItsCurledFinger) {
  StartUp(/*autoStart=*/true);
  ASSERT_TRUE(StepUntil([&] { return core->IsGameStarted(); }));
  auto* fingers = world.FindObject("Player")->GetComponent<PlayerAnimationController>();
  ASSERT_NE(fingers, nullptr);
  // How far a finger's tip stands ahead of its knuckle along the track: a finger's length when
  // straight, little or nothing when curled into the palm.
  const auto reach = [&](const char* finger) {
    const std::string joints = std::string("Hand/Model/Armature/") + finger;
    engine::SceneObject* knuckle = Find("Player", joints + "-phalanx-proximal");
    engine::SceneObject* tip = Find("Player", joints + "-tip");
    EXPECT_TRUE(knuckle && tip) << finger;
    return knuckle && tip ? tip->transform().position().z - knuckle->transform().position().z
                          : 0.0f;
  };
  const float index = reach("index-finger");
  EXPECT_GT(index, 0.5f) << "the first finger is open from the start";
  const float curled = reach("middle-finger");
  EXPECT_LT(curled, index * 0.3f);

  fingers->OpenFingerAnimation();
  const int frames = static_cast<int>(fingers->fingerOpenDuration / kFrame) + 10;
  for (int i = 0; i < frames; ++i)
    world.Step(kFrame);
  EXPECT_GT(reach("middle-finger"), index * 0.9f) << "the middle finger opened";
  EXPECT_NEAR(reach("ring-finger"), curled, 0.1f) << "the ring finger waits for its layer";
  // The muzzles ride on the fingertips.
  auto* shooter = world.FindObject("Player")->GetComponent<NailShooter>();
  ASSERT_NE(shooter, nullptr);
  ASSERT_EQ(shooter->spawnPos.size(), 4u);
  const engine::SceneObject* tip = Find("Player", "Hand/Model/Armature/middle-finger-tip");
  ASSERT_TRUE(tip && shooter->spawnPos[1]);
  EXPECT_LT(
      glm::distance(shooter->spawnPos[1]->transform().position(), tip->transform().position()),
      1e-4f);
  EXPECT_EQ(Faults(), "");
}

// The bench's kernel reads the player's muzzles from the files on its own: where the game has
// them, through the hand model's joints.
TEST_F(ShippedScenes, TheBenchKernelFindsTheMuzzlesWhereTheGameHasThem) {
  StartUp(/*autoStart=*/false);
  engine::SceneObject* player = world.FindObject("Player");
  ASSERT_NE(player, nullptr);
  auto* shooter = player->GetComponent<NailShooter>();
  ASSERT_NE(shooter, nullptr);
  // A finger fires only once open: every finger open, as the kernel has them.
  auto* hand = Find("Player", "Hand")->GetComponent<engine::Animator>();
  ASSERT_NE(hand, nullptr);
  for (int layer = 1; layer < hand->layerCount(); ++layer)
    hand->SetLayerWeight(layer, 1.0f);
  world.Step(kFrame);
  const bench::BaselineContent content(kContent);
  ASSERT_EQ(content.fingers().size(), shooter->spawnPos.size());
  for (std::size_t i = 0; i < shooter->spawnPos.size(); ++i) {
    SCOPED_TRACE(i);
    const engine::Transform& muzzle = shooter->spawnPos[i]->transform();
    const bench::BaselineFinger& finger = content.fingers()[i];
    EXPECT_LT(glm::distance(finger.offset, muzzle.position() - player->transform().position()),
              1e-3f);
    EXPECT_LT(glm::distance(finger.worldScale, muzzle.lossyScale()), 1e-3f);
    EXPECT_GT(std::abs(glm::dot(finger.rotation, muzzle.rotation())), 0.9999f);
  }
}

TEST_F(ShippedScenes, NextAfterAWinPlaysTheNextLevelAndRetryAfterALossReplaysIt) {
  StartUp(/*autoStart=*/false);
  auto* start = world.FindFirstObjectByType<UI::StartUIController>();
  auto* end = world.FindFirstObjectByType<UI::EndUIController>();
  ASSERT_TRUE(start && end);
  ASSERT_TRUE(StepUntil([&] { return start->IsActive(); }));
  const glm::vec2 away = kScreen * 0.5f;
  const std::string first = LevelName();
  ASSERT_FALSE(first.empty());

  // A loss: Retry hides the end panel and puts the same level back, waiting for a tap.
  Tap(away);
  ASSERT_TRUE(core->IsGameStarted());
  ASSERT_TRUE(StepUntil([&] { return !core->IsGameStarted(); }));
  EXPECT_FALSE(TapButton("EndPanel/Win/Next")) << "a loss offers no Next";
  ASSERT_TRUE(TapButton("EndPanel/Fail/Retry"));
  ASSERT_TRUE(StepUntil([&] { return start->IsActive(); }));
  EXPECT_FALSE(end->IsActive());
  EXPECT_EQ(core->Level(), 0);
  EXPECT_EQ(LevelName(), first);
  EXPECT_EQ(world.FindObject("Player")->transform().position(), glm::vec3(0.0f));
  // The view is the start view at once, not a swing from where the hand was lost.
  const engine::Camera* camera = engine::Camera::main(world);
  ASSERT_NE(camera, nullptr);
  const auto* brain = camera->GetComponent<engine::CameraBrain>();
  ASSERT_NE(brain, nullptr);
  EXPECT_FALSE(brain->isBlending());
  EXPECT_EQ(brain->liveCamera(),
            Find("Cameras", "StartCamera")->GetComponent<engine::VirtualCamera>());
  EXPECT_EQ(camera->transform().position(), brain->liveCamera()->transform().position());
  Tap(away);
  EXPECT_TRUE(core->IsGameStarted()) << "the retried level starts on a tap";

  // A win: Next hides the end panel and plays the next level of the funnel.
  core->WinGame();
  world.Step(kFrame);
  ASSERT_TRUE(end->IsActive());
  EXPECT_FALSE(TapButton("EndPanel/Fail/Retry")) << "a win offers no Retry";
  ASSERT_TRUE(TapButton("EndPanel/Win/Next"));
  ASSERT_TRUE(StepUntil([&] { return start->IsActive(); }));
  EXPECT_FALSE(end->IsActive());
  EXPECT_EQ(core->Level(), 1);
  EXPECT_NE(LevelName(), first);
  Tap(away);
  EXPECT_TRUE(core->IsGameStarted()) << "the next level starts on a tap";

  EXPECT_EQ(Faults(), "");
}

TEST_F(ShippedScenes, EveryLevelShowsAPaletteOfItsOwnAndNeighboursLookDifferent) {
  StartUp(/*autoStart=*/false);
  auto* levels = Managers::LevelManager::Instance();
  ASSERT_NE(levels, nullptr);
  ASSERT_TRUE(StepUntil([&] { return levels->LevelIsLoaded(); }));
  const auto* track =
      world.Service<engine::AssetStore>().Load<engine::Material>("materials/level/track.json");
  ASSERT_NE(track, nullptr);
  std::set<std::string> used;
  std::string before;
  for (int i = 0; i < levels->NumberOfTotalLevels(); ++i) {
    levels->LoadLevel(i);
    SCOPED_TRACE(LevelName());
    const auto* choice = levels->ActiveLevelObject()->GetComponent<LevelPalette>();
    ASSERT_TRUE(choice != nullptr && choice->palette != nullptr);
    EXPECT_EQ(track->color(), choice->palette->track) << "the main scene paints the palette";
    EXPECT_NE(choice->palette->path(), before) << "the level before looks the same";
    before = choice->palette->path();
    used.insert(before);
  }
  EXPECT_EQ(used.size(), 6u) << "the levels share six palettes";
  EXPECT_EQ(Faults(), "");
}

TEST_F(ShippedScenes, PlayIsHeardThroughTheSoundsTheMainSceneWires) {
  StartUp(/*autoStart=*/false);
  auto* start = world.FindFirstObjectByType<UI::StartUIController>();
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(StepUntil([&] { return start->IsActive(); }));
  auto& sounds = world.Service<engine::SoundSystem>();
  // The record keeps the latest plays only: read each frame's as it comes.
  std::set<std::string> heard;
  const auto listen = [&] {
    for (const engine::SoundPlayRecord& play : sounds.plays()) {
      if (play.frame == world.time().frameCount() && play.outcome == engine::SoundOutcome::Played)
        heard.insert(std::string(sounds.NameOf(play.sound)));
    }
  };
  // The hand that never steers fires, strikes, takes the first gate and runs into a balloon.
  Tap(kScreen * 0.5f);
  ASSERT_TRUE(core->IsGameStarted());
  ASSERT_TRUE(StepUntil([&] {
    listen();
    return !core->IsGameStarted();
  }));
  ASSERT_TRUE(TapButton("EndPanel/Fail/Retry"));
  for (const engine::SoundPlayRecord& play : sounds.plays()) {
    if (play.outcome == engine::SoundOutcome::Played)
      heard.insert(std::string(sounds.NameOf(play.sound)));
  }
  for (const char* sound : {"nail_fire", "hit", "lose", "tap"}) {
    EXPECT_TRUE(heard.count(sound)) << sound;
  }
  EXPECT_TRUE(heard.count("gate_gain") || heard.count("gate_loss"));
  EXPECT_EQ(Faults(), "");
}

TEST_F(ShippedScenes, TheStartPanelsSoundButtonMutesAtOnceAndKeepsTheChoice) {
  // A previous run left the sound off.
  world.preferences().SetInt(UI::StartUIController::kSoundMutedKey, 1);
  StartUp(/*autoStart=*/false);
  auto* start = world.FindFirstObjectByType<UI::StartUIController>();
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(StepUntil([&] { return start->IsActive(); }));
  auto& sounds = world.Service<engine::SoundSystem>();
  auto* label =
      Find("Canvas", "StartPanel/Content/Sound/Label")->GetComponent<engine::UITextLabel>();
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(sounds.muted());
  EXPECT_EQ(label->text(), "Sound: off");

  struct Step {
    bool muted;
    const char* label;
    engine::SoundOutcome tap;  // the button's own click, after the toggle
  };
  const Step steps[] = {{false, "Sound: on", engine::SoundOutcome::Played},
                        {true, "Sound: off", engine::SoundOutcome::Muted}};
  for (const Step& step : steps) {
    ASSERT_TRUE(TapButton("StartPanel/Content/Sound"));
    EXPECT_EQ(sounds.muted(), step.muted);
    EXPECT_EQ(world.preferences().GetInt(UI::StartUIController::kSoundMutedKey),
              step.muted ? 1 : 0);
    EXPECT_EQ(label->text(), step.label);
    EXPECT_EQ(sounds.plays().back().outcome, step.tap);
    EXPECT_EQ(sounds.NameOf(sounds.plays().back().sound), "tap");
  }
  EXPECT_FALSE(core->IsGameStarted()) << "a tap on the sound button does not start the level";
  EXPECT_EQ(Faults(), "");
}

TEST_F(ShippedScenes, TheDebugPanelButtonsStepTheLevelNumberAndJumpToIt) {
  StartUp(/*autoStart=*/false);
  auto* start = world.FindFirstObjectByType<UI::StartUIController>();
  ASSERT_NE(start, nullptr);
  ASSERT_TRUE(StepUntil([&] { return start->IsActive(); }));
  const std::string first = LevelName();
  // The panel ships hidden; a developer shows it.
  engine::SceneObject* panel = Find("Canvas", "DebugPanel");
  ASSERT_NE(panel, nullptr);
  panel->SetActive(true);
  world.Step(kFrame);
  auto* label = Find("Canvas", "DebugPanel/LevelField")->GetComponent<engine::UIText>();
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), "0");

  ASSERT_TRUE(TapButton("DebugPanel/Increase"));
  ASSERT_TRUE(TapButton("DebugPanel/Increase"));
  ASSERT_TRUE(TapButton("DebugPanel/Decrease"));
  EXPECT_EQ(label->text(), "1");
  ASSERT_TRUE(TapButton("DebugPanel/Go"));
  EXPECT_EQ(core->Level(), 1);
  ASSERT_TRUE(StepUntil([&] { return LevelName() != first; }));
  ASSERT_TRUE(TapButton("DebugPanel/ResetData"));
  EXPECT_EQ(core->Level(), 0);
  EXPECT_EQ(label->text(), "0");
  EXPECT_TRUE(log.Has(LogLevel::Info, "Save data cleared!"));
  EXPECT_EQ(Faults(), "");
}

}  // namespace
