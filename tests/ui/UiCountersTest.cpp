/*
 * Turns numbers into label text and checks that level, money, countdown and stopwatch displays
 * follow the game. The shared fixture builds a world with its managers; its tests then hang a
 * component on a fresh object, step the world or raise a hub event, and read the text or timer
 * back. The fixture's text pointer names only the newest label, so a test with several labels
 * keeps its own copy of each before making the next.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "core/GameManager.h"
#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/input/TouchInput.h"
#include "engine/scene/World.h"
#include "engine/ui/UIText.h"
#include "engine/ui/UITextLabel.h"
#include "engine/ui/WorldText.h"
#include "tests/support/Frame.h"
#include "ui/Chronometer.h"
#include "ui/CountDownUI.h"
#include "ui/LevelText.h"
#include "ui/MoneyText.h"
#include "ui/NumberFormat.h"
#include "ui/TextController.h"
#include "ui/UIManager.h"

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;
using engine::LogLevel;

namespace {

using testsupport::kFrame;

TEST(NumberFormat, WritesTheFewestDigitsWithoutSeparatorsOrFixedDecimals) {
  // Negative zero loses its sign, 0.1f gives 0.1 instead of the longer value a float really holds,
  // and exponent form is used for 1e20 but not yet for 1e10.
  const struct {
    float value;
    const char* text;
  } cases[] = {
      {120.0f, "120"},
      {12.5f, "12.5"},
      {0.0f, "0"},
      {-0.0f, "0"},
      {-3.25f, "-3.25"},
      {0.1f, "0.1"},
      {1234567.0f, "1234567"},
      {1e10f, "10000000000"},
      {1e20f, "1e+20"},
      {std::nanf(""), "nan"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(UI::FormatGeneral(c.value), c.text) << c.text;
}

// The main scene's managers and one object to hang labels on.
class Counters : public ::testing::Test {
 protected:
  Counters() {
    world.CreateObject("Input").AddComponent<engine::TouchInput>();
    hub = world.CreateObject("Hub").AddComponent<ActionManager>();
    core = world.CreateObject("Core").AddComponentWith<CoreManager>(
        [](CoreManager& c) { c.autoStart = false; });
    game = world.CreateObject("Game").AddComponent<Managers::GameManager>();
  }
  // The UIText goes on the object before T does, and text is overwritten on each call; the T
  // itself is returned.
  template <class T, class F>
  T* Label(F&& configure) {
    engine::SceneObject& object = world.CreateObject("Label");
    text = object.AddComponent<engine::UIText>();
    return object.AddComponentWith<T>(configure);
  }

  // Declared before main because main's initializer uses it; both exist by the time the
  // constructor body adds the managers.
  engine::World world;
  engine::Scene& main = world.CreateScene("Main", 1);
  ActionManager* hub = nullptr;
  CoreManager* core = nullptr;
  Managers::GameManager* game = nullptr;
  engine::UIText* text = nullptr;
};

TEST_F(Counters, TheDriverPrefersTheBasicTextThenTheWorldLabelThenTheScreenLabel) {
  engine::SceneObject& both = world.CreateObject("Both");
  auto* world3d = both.AddComponent<engine::WorldText>();
  auto* screenLabel = both.AddComponent<engine::UITextLabel>();
  // Added after the other two labels, yet it is the one written: the driver chooses by kind of
  // label, not by the order of components.
  auto* basic = both.AddComponent<engine::UIText>();
  auto* driver = both.AddComponentWith<UI::TextController>([](UI::TextController& t) {
    t.prefix = "x";
    t.suffix = "!";
  });
  driver->UpdateText("3");
  EXPECT_EQ(basic->text(), "x3!");
  EXPECT_EQ(world3d->text(), "");

  engine::SceneObject& labels = world.CreateObject("Labels");
  auto* label = labels.AddComponent<engine::UITextLabel>();
  auto* world3dToo = labels.AddComponent<engine::WorldText>();
  labels.AddComponent<UI::TextController>()->UpdateText("7");
  EXPECT_EQ(world3dToo->text(), "7");
  EXPECT_EQ(label->text(), "");
  EXPECT_EQ(screenLabel->text(), "");
}

TEST_F(Counters, ADriverWithoutALabelReportsOnceAtLookUpAndAtEveryWrite) {
  engine::LogCapture log;
  auto* driver = world.CreateObject("Bare").AddComponent<UI::TextController>();
  driver->UpdateText("1");
  world.CreateObject("Bare").AddComponent<engine::UIText>();  // too late and elsewhere anyway
  driver->UpdateText("2");
  // One report from the look-up and one from each of the two writes make three.
  EXPECT_EQ(log.lines().size(), 3u);
  EXPECT_TRUE(log.Has(LogLevel::Error, "There is no text component attached to this object"));
  EXPECT_TRUE(log.Has(LogLevel::Error, "There are no any text component on this object!"));
}

TEST_F(Counters, TheLevelLabelCountsFromOneAndFollowsLevelChanges) {
  Label<UI::LevelText>([](UI::LevelText& l) { l.prefix = "Level "; });
  world.Step(kFrame);
  EXPECT_EQ(text->text(), "Level 1");
  hub->OnLevelChanged.Raise(4);
  EXPECT_EQ(text->text(), "Level 5");
  // The label adds one to the level, and doing so to the largest int must not overflow: 2147483647
  // shows as 2147483648.
  hub->OnLevelChanged.Raise(std::numeric_limits<int>::max());
  EXPECT_EQ(text->text(), "Level 2147483648");
}

TEST_F(Counters, ALevelLabelWithoutAGameControllerStaysUnwritten) {
  // Destroyed at once, before the label exists, so the label finds no controller to read from and
  // ignores later level changes too.
  world.DestroyNow(core->sceneObject());
  Label<UI::LevelText>([](UI::LevelText&) {});
  text->SetText("designed");
  world.Step(kFrame);
  hub->OnLevelChanged.Raise(2);
  EXPECT_EQ(text->text(), "designed");
}

TEST_F(Counters, MoneyLabelsShowTheirSum) {
  world.preferences().SetFloat(CoreManager::kMoneyKey, 120.0f);
  game->SetLevelMoney(2.5f);
  auto* saved =
      Label<UI::MoneyText>([](UI::MoneyText& m) { m.type = UI::MoneyText::Types::GameMoney; });
  engine::UIText* savedText = text;
  Label<UI::MoneyText>([](UI::MoneyText& m) { m.type = UI::MoneyText::Types::LevelMoney; });
  engine::UIText* levelText = text;
  auto* total = Label<UI::MoneyText>([](UI::MoneyText& m) {
    m.type = UI::MoneyText::Types::TotalMoney;
    m.suffix = " $";
  });
  engine::UIText* totalText = text;
  totalText->SetText("designed");
  world.Step(kFrame);
  EXPECT_EQ(savedText->text(), "120");
  EXPECT_EQ(levelText->text(), "2.5");
  EXPECT_EQ(totalText->text(), "designed");  // nothing until the first money change

  game->SetLevelMoney(10.0f);
  EXPECT_EQ(totalText->text(), "130 $");
  EXPECT_EQ(savedText->text(), "120");
  EXPECT_EQ(levelText->text(), "10");
  hub->OnGameMoneyChanged.Raise(-999.0f);  // the sum reads the sources, not the event value
  EXPECT_EQ(totalText->text(), "130 $");
  // Unlike the sum, this label shows the event's own value, although the saved money is still 120.
  EXPECT_EQ(savedText->text(), "-999");

  // Each label that is enabled becomes the UI manager's active money label.
  auto* ui = world.CreateObject("Canvas").AddComponent<Core::UI::UIManager>();
  // The labels were enabled before the UI manager existed, so each is switched off and on to be
  // enabled again with the manager present.
  saved->SetEnabled(false);
  saved->SetEnabled(true);
  EXPECT_EQ(ui->activeMoneyText.Get(), saved);
  total->SetEnabled(false);
  total->SetEnabled(true);
  EXPECT_EQ(ui->activeMoneyText.Get(), total);
}

class CountDown : public Counters {
 protected:
  UI::CountDownUI* Make(int duration) {
    engine::SceneObject& object = world.CreateObject("Count");
    text = object.AddComponent<engine::UIText>();
    text->SetText("-");
    auto* count = object.AddComponentWith<UI::CountDownUI>(
        [duration](UI::CountDownUI& c) { c.duration = duration; });
    count->onCountDownFinished.AddListener([this] { ++fired; });
    return count;
  }
  int fired = 0;
};

TEST_F(CountDown, ShowsWholeSecondsRoundedUpAndFiresOnceOnTheFrameItRunsOut) {
  Make(2);
  // Quarter seconds add up exactly: the eighth frame reaches 0.
  std::string shown;
  std::string firedBy;
  for (int frame = 0; frame < 10; ++frame) {
    world.Step(0.25f);
    shown += text->text();
    firedBy += std::to_string(fired);
  }
  // Frames 1 to 3 leave 1.75, 1.5 and 1.25 and round up to 2, frames 4 to 7 leave 1 down to 0.25
  // and show 1, and from frame 8 on it shows 0. The event count stays at 1 after frame 8 instead
  // of growing.
  EXPECT_EQ(shown, "2221111000");
  EXPECT_EQ(firedBy, "0000000111");
}

TEST_F(CountDown, AZeroCountNeverShowsOrFires) {
  engine::LogCapture log;
  Make(0);
  for (int i = 0; i < 5; ++i)
    world.Step(0.25f);
  EXPECT_EQ(text->text(), "-");
  EXPECT_EQ(fired, 0);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

class Stopwatch : public Counters {
 protected:
  // Base class members are built first, so the managers are already in the world when the watch is
  // created.
  UI::Chronometer* watch =
      world.CreateObject("Watch").AddComponentWith<UI::Chronometer>([](UI::Chronometer&) {});
};

TEST_F(Stopwatch, FollowsTheGameAndContinuesAfterAHoldWithoutALevelLoad) {
  // No game runs yet, so this quarter second is not counted; the two after StartGame make 0.5.
  world.Step(0.25f);
  core->StartGame();
  world.Step(0.25f);
  world.Step(0.25f);
  core->WinGame();
  world.Step(0.25f);
  EXPECT_FLOAT_EQ(watch->timer, 0.5f);
  // A new game after a win carries on from 0.5, because no level load came in between to clear the
  // timer.
  core->StartGame();
  world.Step(0.25f);
  EXPECT_FLOAT_EQ(watch->timer, 0.75f);
  core->LostGame();
  hub->OnNewLevelLoaded.Raise();
  world.Step(0.25f);
  EXPECT_EQ(watch->timer, 0.0f);
  EXPECT_FALSE(watch->IsActive());
}

TEST_F(Stopwatch, ReportsHoursMinutesSecondsAndRoundedMilliseconds) {
  // The last row is 90061.25 s; dropping one day of 86400 s leaves 3661.25 s, which is 1 h 1 min 1
  // s 250 ms.
  const struct {
    float seconds;
    const char* text;
  } cases[] = {
      {0.0f, "  00:00:00:000"},
      {75.5f, "  00:01:15:500"},
      {0.0005f, "  00:00:00:001"},                // halves away from zero
      {59.9996f, "  00:01:00:000"},               // rounding carries into the minute
      {3600.0f * 25 + 61.25f, "  01:01:01:250"},  // whole days are dropped
  };
  for (const auto& c : cases) {
    watch->timer = c.seconds;
    EXPECT_EQ(watch->GetStats().value_or("none"), c.text) << c.seconds;
  }
}

TEST_F(Stopwatch, OffGameplayItIgnoresTheGame) {
  watch->runOnGameplay = false;
  world.Step(0.25f);
  core->StartGame();
  world.Step(0.25f);
  EXPECT_EQ(watch->timer, 0.0f);
  // With runOnGameplay off, StartGame left the timer at 0; this direct call is what sets it going.
  watch->StartChronometer();
  world.Step(0.25f);
  EXPECT_FLOAT_EQ(watch->timer, 0.25f);
}

}  // namespace
