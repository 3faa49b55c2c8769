// Pictures of the running game, drawn as the program draws them (GameSession + FrameRenderer in
// a hidden 540×960 window). Where a thing should be is asked of the camera, and whether it is
// drawn there is told by drawing the same frame without it: the checks follow the content
// instead of pinning pixels.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/FrameRenderer.h"
#include "app/GameSession.h"
#include "core/CoreManager.h"
#include "core/LevelManager.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectTemplate.h"
#include "engine/camera/Camera.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/input/InputSystem.h"
#include "engine/render/GlesRenderer.h"
#include "engine/ui/UIGraphic.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UITextLabel.h"
#include "engine/ui/WorldText.h"
#include "engine/window/Window.h"
#include "gameplay/level/BalloonPops.h"
#include "gameplay/level/LevelReward.h"
#include "gameplay/nails/DoorScript.h"
#include "gameplay/nails/FingerNail.h"
#include "gameplay/player/PlayerAnimationController.h"
#include "gameplay/player/PlayerStateController.h"
#include "tests/render/HiddenWindow.h"
#include "tests/support/Frame.h"
#include "tests/support/ScratchFolder.h"
#include "tools/DebugDraw.h"

namespace {

using testsupport::kFrame;

// A track with one gate pair far ahead and nothing to run into.
constexpr const char* kLevel = R"({ "name": "Shots", "children": [
  {"name": "Track", "position": [0, -0.1, 91.0], "scale": [5.8, 0.2, 202.0],
   "components": [{"type": "MeshRenderer", "mesh": "cube", "materials": ["materials/level/track.json"]}]},
  {"name": "GateL", "template": "templates/gate.json", "position": [-1.3, 0, 80],
   "override": {"DoorScript": {"upgradeType": "fireRate", "upgradeAmount": 1}}},
  {"name": "GateR", "template": "templates/gate.json", "position": [1.3, 0, 80],
   "override": {"DoorScript": {"upgradeType": "damage", "upgradeAmount": -2}}}
]})";

struct ShotImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // top row first

  /// The pixel at screen (x, y), origin lower left.
  glm::ivec3 At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(height - 1 - y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2]};
  }
  /// Pixels of the box (clamped to the image) whose colour differs from `other`'s by more than
  /// `threshold` in some channel.
  int CountDifferent(const ShotImage& other, glm::ivec2 lo, glm::ivec2 hi,
                     int threshold = 24) const {
    int count = 0;
    ForEach(lo, hi, [&](int x, int y) {
      const glm::ivec3 d = glm::abs(At(x, y) - other.At(x, y));
      if (std::max({d.x, d.y, d.z}) > threshold) ++count;
    });
    return count;
  }
  glm::vec3 Mean(glm::ivec2 lo, glm::ivec2 hi) const {
    glm::vec3 sum{0.0f};
    int n = 0;
    ForEach(lo, hi, [&](int x, int y) {
      sum += glm::vec3(At(x, y));
      ++n;
    });
    return n > 0 ? sum / static_cast<float>(n) : sum;
  }
  void ForEach(glm::ivec2 lo, glm::ivec2 hi, const std::function<void(int, int)>& f) const {
    for (int y = std::max(lo.y, 0); y <= std::min(hi.y, height - 1); ++y) {
      for (int x = std::max(lo.x, 0); x <= std::min(hi.x, width - 1); ++x)
        f(x, y);
    }
  }
};

class ScreenshotTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    window = testsupport::OpenHiddenWindow(error);
    if (window == nullptr) GTEST_SKIP() << "no GL context: " << error;
    renderer = std::make_unique<app::FrameRenderer>();
    ASSERT_TRUE(renderer->Init());

    app::CommandLine cl;
    cl.headless = true;
    cl.dataDir = scratch.path().string();
    cl.seed = 5;
    scratch.Write("level.json", kLevel);
    cl.levelFile = (scratch.path() / "level.json").string();
    session = std::make_unique<app::GameSession>(cl);
    ASSERT_TRUE(session->Start());
    window->PollEvents(world());
    ASSERT_TRUE(session->RunStartup(kFrame));
    // The loading screen covers everything until the loading scene goes.
    for (int i = 0; i < 600 && world().FindSceneByBuildIndex(0) != nullptr; ++i)
      Play(1);
    ASSERT_EQ(world().FindSceneByBuildIndex(0), nullptr) << "the loading scene stays";
    // The start panel waits for a first touch, as a player gives it.
    auto* core = Core::Managers::CoreManager::Instance();
    ASSERT_NE(core, nullptr);
    for (int tries = 0; tries < 3 && !core->IsGameStarted(); ++tries)
      Tap({270.0f, 300.0f});
    ASSERT_TRUE(core->IsGameStarted()) << "three taps did not start the game";
  }
  void Tap(glm::vec2 at) {
    auto& input = world().Service<engine::InputSystem>();
    engine::InputEvent touch;
    touch.kind = engine::InputEventKind::FingerDown;
    touch.position = at;
    input.Enqueue(touch);
    Play(2);
    touch.kind = engine::InputEventKind::FingerUp;
    input.Enqueue(touch);
    Play(2);
  }
  void TearDown() override {
    session.reset();
    renderer.reset();
    window.reset();
  }

  engine::World& world() { return session->world(); }
  void Play(int frames) {
    for (int i = 0; i < frames; ++i)
      world().Step(kFrame);
  }
  ShotImage Shot() {
    ShotImage image;
    renderer->Draw(world(), 540, 960);
    EXPECT_TRUE(renderer->ReadPixels(image.rgba, image.width, image.height));
    EXPECT_EQ(image.width, 540);
    EXPECT_EQ(image.height, 960);
    // FINGERFIRE_SHOT_DIR=DIR keeps every picture taken, for eyes to check.
    if (const char* dir = std::getenv("FINGERFIRE_SHOT_DIR")) {
      static int n = 0;
      renderer->CapturePng(std::string(dir) + "/shot" + std::to_string(n++) + ".png");
    }
    return image;
  }
  /// Where the main camera sees `point`, in screen pixels; fails when it is off the screen.
  glm::ivec2 OnScreen(const glm::vec3& point) {
    const engine::Camera* camera = engine::Camera::main(world());
    EXPECT_NE(camera, nullptr);
    if (camera == nullptr) return {-1000, -1000};
    const glm::vec3 screen = camera->WorldToScreenPoint(point);
    EXPECT_GT(screen.z, 0.0f) << "behind the camera";
    EXPECT_TRUE(screen.x >= 0 && screen.x < 540 && screen.y >= 0 && screen.y < 960)
        << "off the screen at " << screen.x << ", " << screen.y;
    return {static_cast<int>(screen.x), static_cast<int>(screen.y)};
  }

  testsupport::ScratchFolder scratch{"screenshot"};
  std::unique_ptr<engine::Window> window;
  std::unique_ptr<app::FrameRenderer> renderer;
  std::unique_ptr<app::GameSession> session;
};

// How far ahead of the hand the gate pair is pictured.
constexpr float kLabelDistance = 12.0f;

TEST_F(ScreenshotTest, TheRunningHandAndItsNailsAreDrawnWhereTheCameraSeesThem) {
  // Until the first volley is well on its way.
  auto inFlight = [&] {
    std::vector<FingerNail*> nails;
    world().FindObjectsByType(nails);
    return std::count_if(nails.begin(), nails.end(), [](FingerNail* n) { return n->isShooted; });
  };
  for (int i = 0; i < 600 && inFlight() == 0; ++i)
    Play(1);
  Play(10);
  const auto* core = Core::Managers::CoreManager::Instance();
  ASSERT_NE(core, nullptr);
  ASSERT_TRUE(core->IsGameStarted());

  std::vector<FingerNail*> nails;
  world().FindObjectsByType(nails);
  std::erase_if(nails, [](FingerNail* n) { return !n->isShooted; });
  ASSERT_FALSE(nails.empty()) << "no nail in flight";
  auto* hand = world().FindFirstObjectByType<PlayerStateController>();
  ASSERT_NE(hand, nullptr);

  const ShotImage all = Shot();
  // Sky above the track in the top corners: clearly blue, whatever gradient it has.
  for (const glm::ivec2 corner : {glm::ivec2(4, 955), glm::ivec2(535, 955)}) {
    const glm::ivec3 c = all.At(corner.x, corner.y);
    EXPECT_TRUE(c.z > 150 && c.z > c.x + 30)
        << "no sky at " << corner.x << ", " << corner.y << ": " << c.x << "," << c.y << "," << c.z;
  }

  for (FingerNail* nail : nails)
    nail->sceneObject().SetActive(false);
  const ShotImage noNails = Shot();
  for (FingerNail* nail : nails)
    nail->sceneObject().SetActive(true);
  int seen = 0;
  for (FingerNail* nail : nails) {
    const glm::ivec2 at = OnScreen(nail->transform().position());
    if (all.CountDifferent(noNails, at - 6, at + 6) > 0) ++seen;
  }
  // A nail may hide behind another one or a gate; most must show.
  EXPECT_GE(seen * 2, static_cast<int>(nails.size())) << seen << " of " << nails.size();

  hand->sceneObject().SetActive(false);
  const ShotImage noHand = Shot();
  hand->sceneObject().SetActive(true);
  const glm::ivec2 at = OnScreen(hand->transform().position());
  EXPECT_GT(all.CountDifferent(noHand, at - 20, at + 20), 100)
      << "no hand around " << at.x << ", " << at.y;
  // The hand is a thing on the track, not a whole-screen change.
  EXPECT_LT(all.CountDifferent(noHand, {0, 0}, {539, 959}), 540 * 960 / 4);
}

TEST_F(ScreenshotTest, AGatePairShowsItsLabelsLeftAndRightOfTheTrack) {
  std::vector<DoorScript*> gates;
  world().FindObjectsByType(gates);
  ASSERT_EQ(gates.size(), 2u);
  DoorScript* pair[2] = {gates[0], gates[1]};
  auto* hand = world().FindFirstObjectByType<PlayerStateController>();
  ASSERT_NE(hand, nullptr);
  // Run up to the pair: near enough for its labels to be read.
  const float gateZ = pair[0]->transform().position().z;
  for (int i = 0; i < 3000 && hand->transform().position().z < gateZ - kLabelDistance; ++i)
    Play(1);
  ASSERT_GE(hand->transform().position().z, gateZ - kLabelDistance - 0.5f) << "the hand stands";

  const ShotImage all = Shot();
  std::vector<engine::WorldText*> labels;
  for (DoorScript* gate : pair) {
    for (const auto& text : {gate->upgradeText, gate->amountText}) {
      if (text) labels.push_back(text.Get());
    }
  }
  ASSERT_EQ(labels.size(), 4u) << "each gate has an upgrade and an amount label";
  for (engine::WorldText* label : labels)
    label->SetEnabled(false);
  const ShotImage noLabels = Shot();
  for (engine::WorldText* label : labels)
    label->SetEnabled(true);

  int x[2] = {0, 0};
  for (int i = 0; i < 2; ++i) {
    for (const auto& text : {pair[i]->upgradeText, pair[i]->amountText}) {
      const glm::ivec2 at = OnScreen(text->transform().position());
      EXPECT_GT(all.CountDifferent(noLabels, at - 15, at + 15), 20)
          << "no label '" << text->plainText() << "' around " << at.x << ", " << at.y;
    }
    x[i] = OnScreen(pair[i]->transform().position()).x;
  }
  EXPECT_LT(std::min(x[0], x[1]), 270);
  EXPECT_GT(std::max(x[0], x[1]), 270);
}

// Skin, not the track's pinkish white, the nails' pink or the shade: warm, red over green over
// blue.
bool IsSkin(const glm::ivec3& c) {
  return c.x > 120 && c.x > c.y + 15 && c.y > c.z + 5;
}

TEST_F(ScreenshotTest, TheHandIsDrawnInSkinAndItsFingersOpenAtEachQuality) {
  auto* hand = world().FindFirstObjectByType<PlayerStateController>();
  auto* fingers = world().FindFirstObjectByType<PlayerAnimationController>();
  ASSERT_TRUE(hand && fingers);
  engine::Transform* model = hand->transform().Find("Hand/Model");
  engine::Transform* middleTip = hand->transform().Find("Hand/Model/Armature/middle-finger-tip");
  ASSERT_TRUE(model && middleTip);
  Play(90);  // the camera settles behind the running hand
  const auto skinAround = [](const ShotImage& image, glm::ivec2 at, int half) {
    int count = 0;
    image.ForEach(at - half, at + half, [&](int x, int y) { count += IsSkin(image.At(x, y)); });
    return count;
  };
  // The fist with its first finger out, then the whole hand open.
  std::vector<int> closedSkin;
  std::vector<glm::ivec2> closedTips;
  for (int quality = 0; quality < 3; ++quality) {
    world().settings().qualityLevel = quality;
    Play(1);
    const ShotImage shot = Shot();
    closedSkin.push_back(skinAround(shot, OnScreen(model->position()), 90));
    closedTips.push_back(OnScreen(middleTip->position()));
    EXPECT_GT(closedSkin.back(), 1500) << "quality " << quality;
  }
  for (int f = 0; f < PlayerAnimationController::kLastFingerLayer; ++f) {
    fingers->OpenFingerAnimation();
    Play(static_cast<int>(fingers->fingerOpenDuration / kFrame) + 5);
  }
  for (int quality = 0; quality < 3; ++quality) {
    SCOPED_TRACE(testing::Message() << "quality " << quality);
    world().settings().qualityLevel = quality;
    Play(1);
    const ShotImage shot = Shot();
    // Open fingers reach up the screen, beyond where the curled one stood.
    const glm::ivec2 tip = OnScreen(middleTip->position());
    EXPECT_GT(tip.y, closedTips[static_cast<std::size_t>(quality)].y + 20);
    EXPECT_GT(skinAround(shot, tip - glm::ivec2(0, 8), 6), 20) << "no finger at the tip";
    EXPECT_GT(skinAround(shot, OnScreen(model->position()), 90),
              closedSkin[static_cast<std::size_t>(quality)] * 11 / 10);
  }
}

TEST_F(ScreenshotTest, DebugShapesAreDrawnWhileEnabledForTheFrameTheyWereMadeIn) {
  auto& debug = world().Service<Tools::DebugDraw>();
  // A short post in the upper middle of the view, nearer than anything of the level: lines are
  // depth-tested like the rest of the scene.
  const engine::Camera* camera = engine::Camera::main(world());
  ASSERT_NE(camera, nullptr);
  const glm::vec3 foot = camera->ViewportToWorldPoint({0.5f, 0.7f, 2.0f});
  const glm::vec3 top = camera->ViewportToWorldPoint({0.5f, 0.8f, 2.0f});

  debug.Line(foot, top);  // not enabled: nothing recorded
  const ShotImage plain = Shot();
  debug.enabled = true;
  debug.color = {1.0f, 0.0f, 1.0f, 1.0f};
  debug.Line(foot, top);
  const ShotImage drawn = Shot();
  const ShotImage after = Shot();  // the line was for one frame only

  const glm::ivec2 middle = OnScreen((foot + top) * 0.5f);
  EXPECT_GT(drawn.CountDifferent(plain, middle - 3, middle + 3), 0);
  EXPECT_EQ(after.CountDifferent(plain, {0, 0}, {539, 959}), 0);
}

struct EndCase {
  const char* name;
  void (Core::Managers::CoreManager::*end)();
  const char* button;  // the page's button: drawn in its own colour
};

void PrintTo(const EndCase& c, std::ostream* os) {
  *os << c.name;
}

class EndPanelScreenshotTest : public ScreenshotTest,
                               public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndPanelScreenshotTest, ThePageDimsTheTrackAndShowsItsButton) {
  auto* core = Core::Managers::CoreManager::Instance();
  ASSERT_NE(core, nullptr);
  (core->*GetParam().end)();
  Play(60);
  const ShotImage after = Shot();

  engine::SceneObject* button = world().FindObject(GetParam().button);
  ASSERT_NE(button, nullptr) << GetParam().button << " is not shown";
  auto* rect = button->GetComponent<engine::UIRect>();
  auto* image = button->GetComponent<engine::UIImage>();
  ASSERT_NE(rect, nullptr);
  ASSERT_NE(image, nullptr);
  const engine::Rect r = rect->ScreenRect();
  // The button's left quarter, clear of its centred label and rounded corners.
  const glm::ivec2 lo{static_cast<int>(r.min.x + r.size.x * 0.08f),
                      static_cast<int>(r.min.y + r.size.y * 0.3f)};
  const glm::ivec2 hi{static_cast<int>(r.min.x + r.size.x * 0.22f),
                      static_cast<int>(r.min.y + r.size.y * 0.7f)};
  const glm::vec3 want = glm::vec3(image->color) * 255.0f;
  const glm::vec3 got = after.Mean(lo, hi);
  EXPECT_LT(glm::length(got - want), 30.0f)
      << "button " << got.x << "," << got.y << "," << got.z << " wants " << want.x << "," << want.y
      << "," << want.z;

  // The dim layer darkens the view behind the page (the same frame drawn without it).
  engine::SceneObject* dim = world().FindObject("Dim");
  ASSERT_NE(dim, nullptr);
  dim->SetActive(false);
  const ShotImage undimmed = Shot();
  dim->SetActive(true);
  const glm::vec3 lit = undimmed.Mean({0, 880}, {80, 959});
  const glm::vec3 dimmed = after.Mean({0, 880}, {80, 959});
  EXPECT_LT(dimmed.x + dimmed.y + dimmed.z, 0.8f * (lit.x + lit.y + lit.z));
}

INSTANTIATE_TEST_SUITE_P(
    Pages, EndPanelScreenshotTest,
    ::testing::Values(EndCase{"Win", &Core::Managers::CoreManager::WinGame, "Next"},
                      EndCase{"Fail", &Core::Managers::CoreManager::LostGame, "Retry"}),
    [](const auto& info) { return std::string(info.param.name); });

// Bursts, pictured with and without their particles in the same frame at the lowest and the
// highest quality: a burst must read clearly where it happens and leave the rest of the track
// to be seen.
class BurstScreenshotTest : public ScreenshotTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    ScreenshotTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    world().settings().qualityLevel = GetParam();
    hand = world().FindFirstObjectByType<PlayerStateController>();
    ASSERT_NE(hand, nullptr);
  }
  /// Pixels changed around `at` by hiding `systems`, the mean colour they had, and the pixels
  /// changed over the whole screen.
  struct Change {
    int near = 0;
    int screen = 0;
    glm::vec3 colour{0.0f};
  };
  Change Hide(const std::vector<engine::ParticleSystem*>& systems, glm::ivec2 at, int reach) {
    const ShotImage with = Shot();
    for (engine::ParticleSystem* system : systems)
      system->SetEnabled(false);
    const ShotImage without = Shot();
    for (engine::ParticleSystem* system : systems)
      system->SetEnabled(true);
    Change change;
    change.near = with.CountDifferent(without, at - reach, at + reach);
    change.screen = with.CountDifferent(without, {0, 0}, {539, 959});
    glm::vec3 sum{0.0f};
    with.ForEach(at - reach, at + reach, [&](int x, int y) {
      const glm::ivec3 d = glm::abs(with.At(x, y) - without.At(x, y));
      if (std::max({d.x, d.y, d.z}) > 24) sum += glm::vec3(with.At(x, y));
    });
    if (change.near > 0) change.colour = sum / static_cast<float>(change.near);
    return change;
  }

  PlayerStateController* hand = nullptr;
};

TEST_P(BurstScreenshotTest, APoppedBalloonBurstsInItsColour) {
  const auto* balloonTemplate =
      world().Service<engine::AssetStore>().Load<engine::ObjectTemplate>("templates/balloon.json");
  ASSERT_NE(balloonTemplate, nullptr);
  const glm::vec3 at = hand->transform().position() + glm::vec3(0.0f, 0.0f, 7.0f);
  engine::SceneObject* object = balloonTemplate->Instantiate(
      world(), nullptr, glm::vec3(at.x, 0.9f, at.z), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
  ASSERT_NE(object, nullptr);
  auto* balloon = object->GetComponent<BalloonPops>();
  ASSERT_NE(balloon, nullptr);
  balloon->balloonHealth = 1;  // orange; the first nail pops it
  engine::Ref<engine::SceneObject> alive = object;
  for (int i = 0; i < 300 && alive; ++i)
    Play(1);
  ASSERT_FALSE(alive) << "no nail popped the balloon";
  Play(4);
  engine::SceneObject* copy = world().FindObject("PopBurst");
  ASSERT_NE(copy, nullptr) << "no burst where the balloon was";
  std::vector<engine::ParticleSystem*> bursts;
  copy->GetComponentsInChildren<engine::ParticleSystem>(bursts);
  const Change change = Hide(bursts, OnScreen(copy->transform().position()), 70);
  EXPECT_GT(change.near, 150) << "the pop hardly shows";
  EXPECT_LT(change.screen, 540 * 960 / 12) << "the pop hides the track";
  // The balloon's orange (#FF8A1F), not the pale track behind it.
  EXPECT_GT(change.colour.x, change.colour.z + 60.0f)
      << change.colour.x << "," << change.colour.y << "," << change.colour.z;
}

TEST_P(BurstScreenshotTest, ATakenGateBurstsGreenForAGainAndRedForALoss) {
  std::vector<DoorScript*> gates;
  world().FindObjectsByType(gates);
  ASSERT_EQ(gates.size(), 2u);
  ASSERT_NE(gates[0]->upgradeAmount > 0, gates[1]->upgradeAmount > 0) << "not a gain and a loss";
  engine::Transform* effectsAt = hand->transform().Find("Effects");
  ASSERT_NE(effectsAt, nullptr);
  engine::SceneObject* effects = &effectsAt->sceneObject();
  std::vector<engine::ParticleSystem*> bursts;
  effects->GetComponentsInChildren<engine::ParticleSystem>(bursts, true);
  for (bool gain : {true, false}) {
    SCOPED_TRACE(gain ? "gain" : "loss");
    // The kind asked for straight ahead of the hand, the other (if still there) far off the
    // track. Found again each time: a gate taken is destroyed.
    gates.clear();
    world().FindObjectsByType(gates);
    DoorScript* taken = nullptr;
    DoorScript* other = nullptr;
    for (DoorScript* gate : gates)
      ((gate->upgradeAmount > 0) == gain ? taken : other) = gate;
    ASSERT_NE(taken, nullptr) << "no gate of this kind left";
    const float z = hand->transform().position().z + 3.0f;
    taken->transform().SetPosition({hand->transform().position().x, 0.0f, z});
    if (other != nullptr) other->transform().SetPosition({40.0f, 0.0f, z + 40.0f});
    for (int i = 0; i < 120 && hand->transform().position().z < z + 0.5f; ++i)
      Play(1);
    Play(6);
    const Change change = Hide(bursts, OnScreen(effects->transform().position()), 80);
    EXPECT_GT(change.near, 150) << "the gate burst hardly shows";
    EXPECT_LT(change.screen, 540 * 960 / 12) << "the burst hides the track";
    const glm::vec3 c = change.colour;
    if (gain) {
      EXPECT_GT(c.y, c.x + 30.0f) << c.x << "," << c.y << "," << c.z;
    } else {
      EXPECT_GT(c.x, c.y + 30.0f) << c.x << "," << c.y << "," << c.z;
    }
    Play(60);  // this burst gone before the next gate
  }
}

INSTANTIATE_TEST_SUITE_P(Quality, BurstScreenshotTest, ::testing::Values(0, 2),
                         [](const auto& info) { return info.param == 0 ? "Low" : "High"; });

TEST_F(ScreenshotTest, TheWinPageCountsTheLevelsCoinsUpToTheMultipliedTotal) {
  auto* core = Core::Managers::CoreManager::Instance();
  auto* reward = LevelReward::Instance();
  ASSERT_NE(core, nullptr);
  ASSERT_NE(reward, nullptr);
  core->EarnMoney(40.0f);
  reward->OfferMultiplier(3.0f);
  core->WinGame();
  engine::SceneObject* canvas = world().FindObject("Canvas");
  ASSERT_NE(canvas, nullptr);
  engine::Transform* amountAt = canvas->transform().Find("EndPanel/Win/Coins/Amount");
  ASSERT_NE(amountAt, nullptr);
  engine::SceneObject* amount = &amountAt->sceneObject();
  auto* label = amount->GetComponent<engine::UITextLabel>();
  ASSERT_NE(label, nullptr);
  Play(15);
  EXPECT_LT(reward->shownCoins(), 120.0f) << "still counting";
  Play(60);
  EXPECT_EQ(label->text(), "+120");

  const ShotImage with = Shot();
  label->SetEnabled(false);
  const ShotImage without = Shot();
  label->SetEnabled(true);
  const engine::Rect r = amount->GetComponent<engine::UIRect>()->ScreenRect();
  const glm::ivec2 lo{static_cast<int>(r.min.x), static_cast<int>(r.min.y)};
  const glm::ivec2 hi{static_cast<int>(r.min.x + r.size.x), static_cast<int>(r.min.y + r.size.y)};
  EXPECT_GT(with.CountDifferent(without, lo, hi), 400) << "no coin total drawn";
  // Gold digits: many pixels of the box are warm yellow only with the label.
  auto gold = [&](const ShotImage& image) {
    int n = 0;
    image.ForEach(lo, hi, [&](int x, int y) {
      const glm::ivec3 c = image.At(x, y);
      if (c.x > 200 && c.y > 160 && c.z < 130) ++n;
    });
    return n;
  };
  EXPECT_GT(gold(with), gold(without) + 300);
}

}  // namespace
