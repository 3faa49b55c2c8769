/*
 * Drives the UI panels through real worlds and checks what is visible after each touch, call or
 * frame. UiFlow assembles a whole game scene, taps it through the input system and reads the
 * result as a short string of letters. UiElementTree tests initialization, activation and nesting
 * of panels alone, without managers. LoadingOverlay steps a fading screen by fixed times and reads
 * its alpha. Each fixture owns a fresh world, and nothing that depends on frames happens until the
 * test calls Step.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "core/LevelData.h"
#include "core/LevelManager.h"
#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/input/TouchInput.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIButton.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UIText.h"
#include "tests/support/Frame.h"
#include "ui/EndUIController.h"
#include "ui/InGameUIController.h"
#include "ui/LoadingScreen.h"
#include "ui/StartUIController.h"
#include "ui/TutorialUIController.h"
#include "ui/UIElement.h"
#include "ui/UIManager.h"

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;
using Core::UI::UIElement;
using Core::UI::UIManager;
using engine::LogLevel;
using engine::SceneObject;

namespace {

using testsupport::kFrame;

// The main scene of one run: hub, game controller (no auto start), a level manager with two
// levels (the second flagged for a tutorial), and a canvas whose UI manager holds the four panels.
// The default 540x960 screen shows the 1080x1920 canvas at half size, so a 200x100 button at the
// centre covers pixels 220..320 x 455..505.
class UiFlow : public ::testing::Test {
 protected:
  static constexpr glm::vec2 kCentre{270, 480};
  // The end panel's buttons sit 200 canvas units either side of the centre, which is 100 pixels at
  // half scale: 270 - 100 = 170 here and 270 + 100 = 370 for restart. Each button is 100 pixels
  // wide, so Next covers x 120..220 and the taps cannot hit a neighbour.
  static constexpr glm::vec2 kNextButton{170, 480};
  static constexpr glm::vec2 kRestartButton{370, 480};
  // Lies outside the three buttons, so a tap here reaches only handlers that listen to the whole
  // screen.
  static constexpr glm::vec2 kEmptySpot{40, 40};

  UiFlow() {
    tutorialLevel.hasTutorial = true;
    world.CreateObject("Input").AddComponent<engine::TouchInput>();
    hub = world.CreateObject("Hub").AddComponent<ActionManager>();
    // With auto start off, the game stays unstarted until a test taps the screen or calls
    // StartGame.
    core = world.CreateObject("Core").AddComponentWith<CoreManager>(
        [](CoreManager& c) { c.autoStart = false; });
    world.CreateObject("Levels").AddComponentWith<Managers::LevelManager>(
        [&](Managers::LevelManager& m) {
          // The order matters: Level() == 1 in the tests means the second entry, the one with the
          // tutorial.
          m.Levels = {&plainLevel, &tutorialLevel};
        });

    canvas = &world.CreateObject("Canvas");
    canvas->AddComponent<engine::Canvas>();
    manager = canvas->AddComponent<UIManager>();

    // Panel writes the content object into its second argument; Shown later reads these pointers.
    start = Panel<UI::StartUIController>("Start", startContent);
    Button(*startContent, "Settings", {0, 0}, settingsClicks);
    inGame = Panel<UI::InGameUIController>("InGame", inGameContent);
    tutorial = Panel<UI::TutorialUIController>("Tutorial", tutorialContent);
    SceneObject* endContent = nullptr;
    end = Panel<UI::EndUIController>("End", endContent);
    winPage = &world.CreateObject("Win", &end->transform());
    failPage = &world.CreateObject("Fail", &end->transform());
    winPage->SetActive(false);  // as packaged: the pages are not panel content
    failPage->SetActive(false);
    end->winPanel = winPage;
    end->failPanel = failPage;
    endShown = endContent;
    UI::EndUIController* endPanel = end;
    // This listener is added to the one that counts clicks, so a tap both raises the counter and
    // moves the game on. The panel pointer is copied into the lambda because `end` itself is a
    // fixture member.
    Button(*endContent, "Next", {-200, 0}, nextClicks).onClick.AddListener([endPanel] {
      endPanel->NextLevel();
    });
    Button(*endContent, "Restart", {200, 0}, restartClicks).onClick.AddListener([endPanel] {
      endPanel->RestartLevel();
    });
  }

  // Makes a panel object with a separate child for its content and lists that child's rect in
  // uiObjects. The split lets a panel hide its content while its own object stays active.
  template <class T>
  T* Panel(const char* name, SceneObject*& content) {
    SceneObject& object = world.CreateObject(name, &canvas->transform());
    content = &world.CreateObject(std::string(name) + "Content", &object.transform());
    auto* rect = content->AddComponent<engine::UIRect>();
    return object.AddComponentWith<T>([rect](T& panel) { panel.uiObjects = {rect}; });
  }
  // Makes a 200x100 button at an offset from the parent's centre and returns it so that callers
  // can add further listeners. The counter is captured by reference, so it must outlive the
  // button's use; the fixture's int members do.
  engine::UIButton& Button(SceneObject& parent, const char* name, glm::vec2 at, int& clicks) {
    SceneObject& object = world.CreateObject(name, &parent.transform());
    object.AddComponentWith<engine::UIRect>([at](engine::UIRect& r) {
      r.sizeDelta = {200, 100};
      r.anchoredPosition = at;
    });
    object.AddComponent<engine::UIImage>();
    auto* button = object.AddComponent<engine::UIButton>();
    button->onClick.AddListener([&clicks] { ++clicks; });
    return *button;
  }

  // Press and release go into separate frames, so one tap advances the world by two steps.
  // Expectations after a tap therefore see the effects of both frames.
  void Tap(glm::vec2 at) {
    auto& input = world.Service<engine::InputSystem>();
    input.Enqueue({0.0, engine::InputEventKind::FingerDown, 0, at});
    world.Step(kFrame);
    input.Enqueue({0.0, engine::InputEventKind::FingerUp, 0, at});
    world.Step(kFrame);
  }

  /// Which content is on screen: S(tart) I(n-game) T(utorial) E(nd) W(in page) F(ail page).
  std::string Shown() const {
    // The letters follow the order of these checks, not the order in which panels appeared.
    // Hierarchy state is used so that a page under an inactive parent counts as hidden.
    std::string shown;
    if (startContent->activeInHierarchy()) shown += 'S';
    if (inGameContent->activeInHierarchy()) shown += 'I';
    if (tutorialContent->activeInHierarchy()) shown += 'T';
    if (endShown->activeInHierarchy()) shown += 'E';
    if (winPage->activeInHierarchy()) shown += 'W';
    if (failPage->activeInHierarchy()) shown += 'F';
    return shown;
  }

  engine::World world;
  // Initialized from `world`, so it has to be declared after it.
  engine::Scene& main = world.CreateScene("Main", 1);
  Data::LevelData plainLevel;
  Data::LevelData tutorialLevel;
  ActionManager* hub = nullptr;
  CoreManager* core = nullptr;
  SceneObject* canvas = nullptr;
  UIManager* manager = nullptr;
  UI::StartUIController* start = nullptr;
  UI::InGameUIController* inGame = nullptr;
  UI::TutorialUIController* tutorial = nullptr;
  UI::EndUIController* end = nullptr;
  SceneObject* startContent = nullptr;
  SceneObject* inGameContent = nullptr;
  SceneObject* tutorialContent = nullptr;
  SceneObject* endShown = nullptr;
  SceneObject* winPage = nullptr;
  SceneObject* failPage = nullptr;
  // One counter for each button lets a test tell a click that reached the button from a screen tap
  // that had the same visible effect.
  int settingsClicks = 0;
  int nextClicks = 0;
  int restartClicks = 0;
};

// Follows one continuous session, so each expectation depends on the state left by the steps
// before it. The log capture spans the whole run, and the final count of zero shows that no tap
// caused a refused start.
TEST_F(UiFlow, ALevelPlaysThroughStartWinNextLossAndRestartByTouch) {
  engine::LogCapture log;
  world.Step(kFrame);  // the UI manager initializes its panels: all content hidden
  EXPECT_EQ(Shown(), "");
  EXPECT_EQ(manager->mainCanvas.Get(), canvas->GetComponent<engine::Canvas>());
  world.Step(kFrame);  // the first level is placed
  EXPECT_EQ(Shown(), "S");

  Tap(kCentre);  // on the start panel's own button: clicks it, starts nothing
  EXPECT_EQ(settingsClicks, 1);
  EXPECT_FALSE(core->IsGameStarted());
  EXPECT_EQ(Shown(), "S");

  Tap(kEmptySpot);
  EXPECT_TRUE(core->IsGameStarted());
  EXPECT_EQ(Shown(), "I");
  Tap(kEmptySpot);  // the hidden start panel no longer listens
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);

  // Winning switches panels during the call itself: the page is checked without a step in between.
  core->WinGame();
  EXPECT_EQ(Shown(), "EW");
  Tap(kNextButton);
  EXPECT_EQ(nextClicks, 1);
  // Next moves from level 0 to level 1, and the start panel returns for the new level.
  EXPECT_EQ(core->Level(), 1);
  EXPECT_EQ(Shown(), "S");

  Tap(kEmptySpot);  // the second level asks for its tutorial
  EXPECT_EQ(Shown(), "IT");
  core->LostGame();
  EXPECT_EQ(Shown(), "TEF");  // a loss leaves the tutorial up and shows only the fail page
  Tap(kRestartButton);
  EXPECT_EQ(restartClicks, 1);
  // Restart keeps the level number, unlike Next.
  EXPECT_EQ(core->Level(), 1);
  // The tutorial left up by the loss survives the restart as well; the win further down is what
  // takes it away.
  EXPECT_EQ(Shown(), "ST");
  Tap(kEmptySpot);
  core->WinGame();
  EXPECT_EQ(Shown(), "EW");
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

// Activating the start panel a second time makes one tap ask for two starts. The first succeeds
// and the second is refused with an error, so the game still runs once.
TEST_F(UiFlow, APanelShownTwiceStartsOnceRefusesTheSecondAndHidesCleanly) {
  world.Step(kFrame);
  world.Step(kFrame);
  start->Activate();  // shown by the level load already
  // Capturing begins after the repeated activation, so the error found below comes from the tap.
  engine::LogCapture log;
  Tap(kEmptySpot);
  EXPECT_TRUE(core->IsGameStarted());
  EXPECT_TRUE(
      log.Has(LogLevel::Error,
              "Game is already started. You can not start the game after it is started already"));
  // The win ends the game, so a leftover handler would be able to start it again on the next tap.
  // The tap also misses the end panel's buttons, which leaves IsGameStarted as a clear sign.
  core->WinGame();
  Tap(kEmptySpot);  // the hidden panel left no handler behind
  EXPECT_FALSE(core->IsGameStarted());
}

// A panel made after the start has missed the moment when the game began. Its Initialize must look
// at the running game and show the content, where it would otherwise leave it hidden.
TEST_F(UiFlow, AnInGamePanelInitializedDuringAGameShowsAtOnce) {
  world.Step(kFrame);
  world.Step(kFrame);
  core->StartGame();
  SceneObject* content = nullptr;
  auto* late = Panel<UI::InGameUIController>("LateInGame", content);
  // Called by hand, because this panel is created after the UI manager has initialized the others.
  late->Initialize();
  EXPECT_TRUE(late->IsActive());
  EXPECT_TRUE(content->activeInHierarchy());
}

// A bare panel tree with no managers around it.
class UiElementTree : public ::testing::Test {
 protected:
  // Same split of panel and content as in UiFlow, but with a plain UIElement. A null parent makes
  // a top-level panel, and the caller fills subUIElements itself.
  UIElement& Element(const char* name, SceneObject*& content, bool withParent = true,
                     engine::Transform* parent = nullptr) {
    SceneObject& object = world.CreateObject(name, parent);
    content = &world.CreateObject(std::string(name) + "Content", &object.transform());
    auto* rect = content->AddComponent<engine::UIRect>();
    return *object.AddComponentWith<UIElement>([&](UIElement& e) {
      e.uiObjects = {rect};
      e.activateWithParent = withParent;
    });
  }

  engine::World world;
  engine::Scene& main = world.CreateScene("Main", 1);
};

// Both children belong to the parent, and only `lone` is built with activateWithParent off.
// Initialization reaches both, showing reaches only the follower, and hiding reaches both again.
TEST_F(UiElementTree, SubPanelsFollowTheirParentUnlessTheyOptOut) {
  SceneObject *parentContent, *followerContent, *loneContent;
  UIElement& parent = Element("Parent", parentContent);
  UIElement& follower = Element("Follower", followerContent, true, &parent.transform());
  UIElement& lone = Element("Lone", loneContent, false, &parent.transform());
  parent.subUIElements = {&follower, &lone};
  // Switched off beforehand so the check after Initialize can tell that the call turned it on.
  follower.sceneObject().SetActive(false);

  parent.Initialize();
  EXPECT_TRUE(follower.IsInitialized());
  EXPECT_TRUE(follower.sceneObject().activeSelf());  // initializing activates the panel object
  EXPECT_FALSE(parentContent->activeSelf());
  EXPECT_FALSE(parent.IsActive());

  parent.Activate();
  EXPECT_TRUE(parentContent->activeSelf());
  EXPECT_TRUE(follower.IsActive() && followerContent->activeSelf());
  EXPECT_FALSE(lone.IsActive() || loneContent->activeSelf());

  // Shown on its own first, so that the parent has something to hide: opting out covers
  // activation, not deactivation.
  lone.Activate();
  parent.Deactivate();
  EXPECT_FALSE(lone.IsActive() || loneContent->activeSelf());
  EXPECT_FALSE(follower.IsActive());
  EXPECT_TRUE(parent.sceneObject().activeSelf());  // the panel's own object stays up
}

// Covers two mistakes, activating before initializing and initializing twice. Each logs one error
// and leaves the content as it was.
TEST_F(UiElementTree, MisuseIsRefusedWithItsLineAndChangesNothing) {
  SceneObject* content = nullptr;
  UIElement& panel = Element("Panel", content);
  engine::LogCapture log;
  panel.Activate();
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "UI Element Panel couldn't be activated or deactivated because it is not "
                      "initialized yet."));
  // Content objects start active, so a refused Activate leaves this one visible.
  EXPECT_TRUE(content->activeSelf());

  panel.Initialize();
  // Shows the content between the two Initialize calls; otherwise a second hide would go
  // unnoticed.
  panel.Activate();
  panel.Initialize();
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "Panel is already initialized. It is being tried to be initialized more "
                      "than once which may cause unpredictable issue."));
  EXPECT_TRUE(content->activeSelf());  // the second call did not hide the content again
  // Exactly two: the valid Initialize and Activate in between logged nothing.
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
}

TEST_F(UiElementTree, InitOnStartAndActivateOnStartRunBeforeTheFirstFrame) {
  SceneObject* content = nullptr;
  UIElement& panel = Element("Panel", content);
  // Both flags are set before the first Step, which is when they are acted on.
  panel.initOnStart = true;
  panel.activateOnStart = true;
  world.Step(kFrame);
  EXPECT_TRUE(panel.IsActive());
  EXPECT_TRUE(content->activeSelf());
}

// The tree is built by hand because Element makes no result pages. Only winPanel is assigned;
// failPanel keeps its default.
TEST_F(UiElementTree, PrepareForBuildHidesContentAndPagesWithoutTouchingFlags) {
  SceneObject& object = world.CreateObject("End");
  SceneObject& content = world.CreateObject("Content", &object.transform());
  SceneObject& win = world.CreateObject("Win", &object.transform());
  auto* rect = content.AddComponent<engine::UIRect>();
  auto* end = object.AddComponentWith<UI::EndUIController>([&](UI::EndUIController& e) {
    e.uiObjects = {rect};
    e.winPanel = &win;
  });
  // Starts from an inactive panel object to show that preparing also switches the object itself
  // back on.
  object.SetActive(false);
  end->PrepareForBuild();
  EXPECT_TRUE(object.activeSelf());
  EXPECT_FALSE(content.activeSelf());
  EXPECT_FALSE(win.activeSelf());
  // Preparing must not count as initializing, or the real Initialize at run time would be refused
  // as a repeat.
  EXPECT_FALSE(end->IsInitialized());
}

class LoadingOverlay : public ::testing::Test {
 protected:
  LoadingOverlay() {
    SceneObject& object = world.CreateObject("Loading");
    object.AddComponent<engine::Canvas>();
    image = object.AddComponentWith<engine::UIImage>([](engine::UIImage& i) {
      // The alpha of 0.5 differs from both ends of a fade, so a later reading of 1 proves that the
      // screen set it.
      i.color = {0.1f, 0.2f, 0.3f, 0.5f};
    });
    text = world.CreateObject("Tip", &object.transform()).AddComponent<engine::UIText>();
    screen = object.AddComponentWith<UI::LoadingScreen>(
        [](UI::LoadingScreen& s) { s.fadeDuration = 0.5f; });
    world.Step(0.25f);
  }
  engine::World world;
  engine::Scene& main = world.CreateScene("Loading", 0);
  engine::UIImage* image = nullptr;
  engine::UIText* text = nullptr;
  UI::LoadingScreen* screen = nullptr;
};

// SetAlpha reaches the image and the text in the child object, and changes only the fourth colour
// component.
TEST_F(LoadingOverlay, StartsOpaqueAndSetAlphaKeepsTheColours) {
  EXPECT_EQ(image->color, glm::vec4(0.1f, 0.2f, 0.3f, 1.0f));
  screen->SetAlpha(0.25f);
  EXPECT_EQ(image->color, glm::vec4(0.1f, 0.2f, 0.3f, 0.25f));
  EXPECT_EQ(text->color.a, 0.25f);
}

// FadeIn takes the overlay away (alpha to 0) and FadeOut brings it back (alpha to 1), while
// IsFadedIn is true when the overlay is up.
TEST_F(LoadingOverlay, FadesRunOverTheirDurationAndOnlyFromTheOtherState) {
  screen->FadeOut();  // already up: nothing
  screen->FadeIn();
  world.Step(0.25f);
  EXPECT_FLOAT_EQ(image->color.a, 0.5f);
  // A restart from full alpha would read 0.5 after the next step instead of 0.
  screen->FadeIn();  // already on its way away: no restart
  world.Step(0.25f);
  EXPECT_FLOAT_EQ(image->color.a, 0.0f);
  EXPECT_FALSE(screen->IsFadedIn());

  // With scaled time the alpha would stay at 0 through both steps below.
  world.time().SetTimeScale(0.0f);  // the overlay runs on real time
  screen->FadeOut();
  world.Step(0.25f);
  world.Step(0.25f);
  EXPECT_FLOAT_EQ(image->color.a, 1.0f);
  EXPECT_TRUE(screen->IsFadedIn());
}

}  // namespace
