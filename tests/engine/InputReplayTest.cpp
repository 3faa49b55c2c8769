/*
 * Feeds timed input events into a world and checks what comes out. A script's events land in the
 * frame whose unscaled time passes them, and a recorded session gives the same finger trace when
 * it is played back. The replay tests send event lists through the file text and back, then hand
 * the parser damaged text and the loader unreadable paths, where the caller's list has to keep its
 * contents and an error has to be logged. The last test turns window positions, counted from the
 * top left, into screen positions counted from the bottom left. Handlers run inside World::Step,
 * so traces are read after it.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/input/InputSystem.h"
#include "engine/input/ReplayFile.h"
#include "engine/input/ScriptedInputSource.h"
#include "engine/input/WindowCoordinates.h"
#include "engine/scene/World.h"
#include "tests/support/Frame.h"

namespace engine {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::IsEmpty;
using Trace = std::vector<std::string>;

using testsupport::kFrame;

InputEvent At(double time, InputEventKind kind, int index = 0, glm::vec2 position = {0, 0},
              KeyCode key = KeyCode::None) {
  // The order here must match the field order of InputEvent, since the braces fill it by position.
  return {time, kind, index, position, key};
}

// Writes every finger event of a world as "down 0 @(x,y) d(dx,dy)".
void TraceFingers(InputSystem& input, Trace& trace) {
  auto note = [&trace](const char* what) {
    // The pointer is captured by value because the outer parameter is gone once note returns. The
    // trace is held by reference and must outlive the handlers.
    return [&trace, what](const Finger& f) {
      trace.push_back(
          std::string(what) + " " + std::to_string(f.index) + " @(" +
          std::to_string(f.screenPosition.x) + "," + std::to_string(f.screenPosition.y) + ") d(" +
          std::to_string(f.screenDelta.x) + "," + std::to_string(f.screenDelta.y) + ")");
    };
  };
  input.OnFingerDown.Add(note("down"));
  input.OnFingerUpdate.Add(note("update"));
  input.OnFingerUp.Add(note("up"));
}

// The steps bring the clock to about 0.0167, 0.0333 and 0.05, so the pair at 0.025 plays in the
// second frame and the key at 0.045 in the third.
TEST(InputScripted, EventsPlayInTheFrameWhoseUnscaledTimePassesThem) {
  World world;
  world.time().SetTimeScale(0.0f);  // the script runs on the unscaled clock
  InputSystem& input = world.Service<InputSystem>();
  Trace trace;
  input.OnFingerDown.Add([&](const Finger&) { trace.push_back("down"); });
  input.OnFingerUp.Add([&](const Finger&) { trace.push_back("up"); });
  // Out of order on purpose; the down and up share a time and keep their order.
  input.SetSource(std::make_unique<ScriptedInputSource>(std::vector<InputEvent>{
      At(0.045, InputEventKind::KeyDown, 0, {}, KeyCode::Return),
      At(0.025, InputEventKind::FingerDown, 0, {10, 10}),
      At(0.025, InputEventKind::FingerUp, 0, {10, 10}),
  }));
  // The input system holds the source after SetSource, so the test borrows a reference to ask it
  // whether it is finished. The cast holds because that very type was set just above.
  auto& script = static_cast<ScriptedInputSource&>(*input.source());

  world.Step(kFrame);  // unscaled time 0.0167
  EXPECT_THAT(trace, IsEmpty());
  world.Step(kFrame);  // 0.0333
  EXPECT_THAT(trace, ElementsAre("down", "up"));
  EXPECT_FALSE(input.GetKeyDown(KeyCode::Return));
  EXPECT_FALSE(script.finished());
  world.Step(kFrame);  // 0.05
  EXPECT_TRUE(input.GetKeyDown(KeyCode::Return));
  EXPECT_TRUE(script.finished());
}

TEST(InputScripted, RecordingPlaysBackFrameForFrame) {
  // Uneven steps make sure playback goes by recorded times and not by a fixed frame length.
  const float deltas[] = {kFrame, kFrame, 0.05f, kFrame, 0.02f, kFrame};
  Trace live;
  std::vector<InputEvent> recorded;
  {
    // The block ends the recording world before playback begins, so nothing but the recorded list
    // carries over. The live trace stands outside because the handlers refer to it.
    World world;
    InputSystem& input = world.Service<InputSystem>();
    TraceFingers(input, live);
    input.BeginRecording();
    for (int frame = 0; frame < 6; ++frame) {
      const auto x = static_cast<float>(100 + 7 * frame);
      // Live events are queued with time 0, so the times used in playback have to come from the
      // recording.
      if (frame == 0) input.Enqueue(At(0, InputEventKind::FingerDown, 0, {x, 50}));
      if (frame == 2) input.Enqueue(At(0, InputEventKind::FingerDown, 1, {300, 400}));
      if (frame > 0 && frame < 5) input.Enqueue(At(0, InputEventKind::FingerMove, 0, {x, 55}));
      if (frame == 4) input.Enqueue(At(0, InputEventKind::FingerUp, 1, {310, 390}));
      if (frame == 5) input.Enqueue(At(0, InputEventKind::FingerUp, 0, {x, 60}));
      world.Step(deltas[frame]);
    }
    recorded = input.EndRecording();
    EXPECT_FALSE(input.isRecording());
  }
  // Frames 0 to 5 queue 1, 1, 2, 1, 2 and 1 events, which makes 8.
  ASSERT_EQ(recorded.size(), 8u);

  Trace replayed;
  World world;
  InputSystem& input = world.Service<InputSystem>();
  TraceFingers(input, replayed);
  input.SetSource(std::make_unique<ScriptedInputSource>(recorded));
  // The same deltas are needed again, because other steps would move events into other frames and
  // change the per-frame deltas in the trace.
  for (float delta : deltas)
    world.Step(delta);
  EXPECT_EQ(replayed, live);
}

TEST(InputReplay, FileRoundTripKeepsEveryEvent) {
  // One third has no finite decimal form, so its time comes back equal only if enough digits are
  // written. The position with a negative x shows that places outside the screen are kept as well.
  const std::vector<InputEvent> events = {
      At(0.0, InputEventKind::FingerDown, 0, {270.25f, 400.5f}),
      At(0.1, InputEventKind::FingerMove, 0, {-12.125f, 1200.0f}),
      At(0.1, InputEventKind::FingerUp, 3, {300, 400}),
      At(1.0 / 3.0, InputEventKind::KeyDown, 0, {}, KeyCode::LeftArrow),
      At(0.5, InputEventKind::KeyUp, 0, {}, KeyCode::Alpha7),
      At(0.6, InputEventKind::MouseMove, 0, {10, 20}),
      At(0.7, InputEventKind::MouseDown, 2, {11, 21}),
      At(0.8, InputEventKind::MouseUp, 2, {12, 22}),
  };
  // The process id keeps test processes running side by side from sharing one file.
  const fs::path path =
      fs::temp_directory_path() / ("fingerfire-replay-" + std::to_string(::getpid()) + ".json");
  LogCapture log;
  ASSERT_TRUE(SaveReplay(path, events));
  std::vector<InputEvent> loaded;
  ASSERT_TRUE(LoadReplay(path, loaded));
  EXPECT_EQ(loaded, events);
  EXPECT_EQ(log.Count(), 0u);
  fs::remove(path);

  // The list starts out filled, so an empty result shows that parsing replaces the contents and
  // does not append.
  std::vector<InputEvent> none = events;
  ASSERT_TRUE(ParseReplay(FormatReplay({}), "empty", none));
  EXPECT_THAT(none, IsEmpty());
}

TEST(InputReplay, MalformedFileIsRefusedWholeWithItsFault) {
  const std::string good = R"({"time": 0, "kind": "fingerDown", "finger": 0, "x": 1, "y": 2})";
  // The tested event comes second, after a good one. The fault therefore has to name events[1],
  // and the good event before it must not reach the caller's list.
  auto withEvent = [&](const std::string& event) {
    return R"({"version": 1, "events": [)" + good + "," + event + "]}";
  };
  struct Case {
    std::string text;
    std::string fault;
  };
  // The faults go from the whole document inward to single fields. The value 1e300 is a valid JSON
  // number but far above the largest float, about 3.4e38, so it cannot be a pixel position.
  const Case cases[] = {
      {"[]", "it must be an object with 'version' and 'events'"},
      {R"({"version": 2, "events": []})", "'version' must be 1"},
      {R"({"version": 1})", "'events' must be a list"},
      {withEvent(R"({"time": 1, "kind": "tap"})"),
       "events[1].kind must be one of fingerDown, fingerMove, fingerUp, keyDown, keyUp, "
       "mouseMove, mouseDown, mouseUp"},
      {withEvent(R"({"kind": "keyDown", "key": "A"})"), "events[1] has no 'time'"},
      {withEvent(R"({"time": -1, "kind": "keyDown", "key": "A"})"),
       "events[1].time must be a number of seconds, at least 0"},
      {withEvent(R"({"time": 1, "kind": "keyDown", "key": "Spacebar"})"),
       "events[1].key must name a key, such as \"Space\" or \"A\""},
      {withEvent(R"({"time": 1, "kind": "fingerUp", "finger": 1.5, "x": 0, "y": 0})"),
       "events[1].finger must be a whole number, at least 0"},
      {withEvent(R"({"time": 1, "kind": "fingerUp", "fnger": 1, "x": 0, "y": 0})"),
       "events[1] has a field 'fnger' that a fingerUp event does not take"},
      {withEvent(R"({"time": 1, "kind": "fingerMove", "finger": 0, "x": 1e300, "y": 0})"),
       "events[1].x must be a number of pixels"},
      {withEvent(R"({"time": 1, "kind": "mouseDown", "button": 5, "x": 0, "y": 0})"),
       "events[1] cannot be played: its mouse button is not 0, 1 or 2"},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case keeps the count below to that case's own lines.
    LogCapture log;
    // This event is in none of the texts, so both a cleared list and a partly filled one would
    // differ from the copy.
    std::vector<InputEvent> list = {At(9, InputEventKind::KeyDown, 0, {}, KeyCode::Q)};
    const auto before = list;
    EXPECT_FALSE(ParseReplay(c.text, "bad.json", list)) << c.text;
    EXPECT_EQ(list, before) << c.text;
    EXPECT_TRUE(log.Has(LogLevel::Error, "Replay file 'bad.json' refused: " + c.fault))
        << c.text << "\n  logged: " << (log.lines().empty() ? "" : log.lines()[0].text);
    EXPECT_EQ(log.Count(), 1u);
  }

  LogCapture log;
  std::vector<InputEvent> list;
  EXPECT_FALSE(ParseReplay("{\"version\": 1, \"events\": [", "cut.json", list));
  ASSERT_EQ(log.Count(), 1u);
  // Only the start of the message is compared; whatever follows it is left open.
  EXPECT_THAT(log.lines()[0].text,
              ::testing::StartsWith("Replay file 'cut.json' refused: it is not valid JSON"));
}

TEST(InputReplay, MissingFileIsReportedAndLeavesTheListAlone) {
  LogCapture log;
  std::vector<InputEvent> list = {At(1, InputEventKind::MouseMove)};
  EXPECT_FALSE(LoadReplay("/nonexistent/replay.json", list));
  EXPECT_EQ(list.size(), 1u);
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "Replay file '/nonexistent/replay.json' cannot be read (No such file or "
                      "directory)"));
}

// The limit is 64 * 1024 * 1024 = 67108864 bytes. A size check before reading cannot catch this
// file, so the loader has to stop while it reads.
TEST(InputReplay, AnEndlessFileIsReadOnlyUpToTheCap) {
  LogCapture log;
  std::vector<InputEvent> list = {At(1, InputEventKind::MouseMove)};
  EXPECT_FALSE(LoadReplay("/dev/zero", list));  // claims no size and never ends
  EXPECT_EQ(list.size(), 1u);
  EXPECT_TRUE(log.Has(LogLevel::Error, "Replay file '/dev/zero' is larger than 67108864 bytes"));
}

TEST(InputWindowCoordinates, TopLeftWindowPixelsBecomeLowerLeftScreenPixels) {
  constexpr int kWidth = 540;
  constexpr int kHeight = 960;
  struct Case {
    glm::vec2 window;
    glm::vec2 screen;
  };
  // Only y is flipped, as height - 1 - y: 0 becomes 959, and 1000 becomes -41 because nothing is
  // clamped.
  const Case pixels[] = {
      {{0, 0}, {0, 959}},              // top left
      {{539, 959}, {539, 0}},          // bottom right
      {{270, 479.5f}, {270, 479.5f}},  // the middle stays
      {{-5, 1000}, {-5, -41}},         // outside stays outside
  };
  for (const Case& c : pixels) {
    EXPECT_EQ(FromWindowCoordinates(c.window.x, c.window.y, kHeight), c.screen)
        << c.window.x << "," << c.window.y;
  }
  // A fraction of 1 means the last pixel, not the width: 0.5 gives 0.5 * 539 = 269.5 across, and
  // 959 - 0.5 * 959 = 479.5 up.
  const Case fractions[] = {
      {{0, 0}, {0, 959}},
      {{1, 1}, {539, 0}},
      {{0.5f, 0.5f}, {269.5f, 479.5f}},
  };
  for (const Case& c : fractions) {
    EXPECT_EQ(FromNormalizedWindowCoordinates(c.window.x, c.window.y, kWidth, kHeight), c.screen)
        << c.window.x << "," << c.window.y;
  }
}

}  // namespace
}  // namespace engine
