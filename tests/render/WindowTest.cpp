// The window's events as engine input, on SDL's offscreen driver. SDL events are pushed into
// SDL's own queue, so they take the same path as the platform's.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "engine/input/InputSystem.h"
#include "engine/scene/World.h"
#include "engine/window/Window.h"
#include "engine/window/sdl/SdlWindow.h"
#include "tests/render/HiddenWindow.h"

namespace {

// Each test gets a new world and a hidden window. The helpers only queue events; nothing reaches
// the world until Frame() polls them, so several pushes before one Frame() count as one frame's
// input. The window is declared after the world and so is destroyed before it.
class WindowTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    window = testsupport::OpenHiddenWindow(error);
    // A skip in SetUp keeps the test body from running, so the tests can use `window` without a
    // null check.
    if (window == nullptr) GTEST_SKIP() << "no GL context: " << error;
  }

  /// Polls the window into the world and runs the frame that applies what came.
  void Frame() {
    // Polling comes first so that the step of the same frame applies what was queued; the other
    // way round, the checks after a single Frame() would come a frame too early.
    window->PollEvents(world);
    world.Step(1.0f / 60.0f);
  }
  // SDL_PushEvent returns 1 when the event is queued, 0 when a filter drops it and a negative
  // number on failure. The ASSERT leaves only this helper, so the calling test runs on after a
  // failure.
  void Push(SDL_Event event) { ASSERT_EQ(SDL_PushEvent(&event), 1) << SDL_GetError(); }
  // `x` and `y` are window pixels counted from the top left. `which` tells a real mouse (0 here)
  // from the one SDL makes up out of touches, SDL_TOUCH_MOUSEID.
  void MouseButton(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    e.button.button = button;
    e.button.which = which;
    e.button.x = x;
    e.button.y = y;
    Push(e);
  }
  void MouseMotion(int x, int y, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    Push(e);
  }
  // `x` and `y` are fractions of the window from 0 to 1, with y running down. The touches share
  // one device, so `id` alone tells them apart.
  void Touch(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.touchId = 1;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    Push(e);
  }
  void WindowEvent(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    Push(e);
  }
  // Only the keycode is set and the scancode stays 0, so the window has to map keys by keycode.
  void Key(Uint32 type, SDL_Keycode key, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.sym = key;
    e.key.repeat = repeat;
    Push(e);
  }
  std::vector<engine::Finger> Fingers() {
    return world.Service<engine::InputSystem>().GetFingers();
  }
  engine::InputSystem& input() { return world.Service<engine::InputSystem>(); }

  engine::World world;
  std::unique_ptr<engine::Window> window;
};

TEST_F(WindowTest, ScreenSpaceIsTheDrawableWithThePortraitDefault) {
  Frame();
  const glm::ivec2 size = window->drawableSize();
  EXPECT_EQ(size, glm::ivec2(540, 960));
  EXPECT_EQ(world.settings().screenWidth, size.x);
  EXPECT_EQ(world.settings().screenHeight, size.y);
}

TEST_F(WindowTest, AResizedWindowResizesTheScreen) {
  // Opening the window leaves its GL context current, which is how the test gets at the SDL handle
  // to resize.
  SDL_Window* sdl = SDL_GL_GetCurrentWindow();
  ASSERT_NE(sdl, nullptr);
  SDL_SetWindowSize(sdl, 300, 400);
  Frame();
  const glm::ivec2 size = window->drawableSize();
  EXPECT_EQ(size, glm::ivec2(300, 400));
  EXPECT_EQ(world.settings().screenWidth, size.x);
  EXPECT_EQ(world.settings().screenHeight, size.y);
  // Positions follow the new height.
  MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 0, 0);
  Frame();
  ASSERT_EQ(Fingers().size(), 1u);
  // 400 - 1 - 0 = 399; the height at opening would have given 959.
  EXPECT_EQ(Fingers()[0].screenPosition, glm::vec2(0.0f, 399.0f));
}

TEST_F(WindowTest, LeftMouseButtonIsFingerZeroInLowerLeftPixels) {
  MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 0);
  Frame();
  auto fingers = Fingers();
  ASSERT_EQ(fingers.size(), 1u);
  EXPECT_EQ(fingers[0].index, 0);
  // Rows count up from the bottom: 960 - 1 - 0 = 959.
  EXPECT_EQ(fingers[0].screenPosition, glm::vec2(10.0f, 959.0f));  // the top row
  EXPECT_TRUE(input().GetMouseButtonDown(0));

  MouseMotion(40, 959);
  Frame();
  fingers = Fingers();
  ASSERT_EQ(fingers.size(), 1u);
  EXPECT_EQ(fingers[0].screenPosition, glm::vec2(40.0f, 0.0f));  // the bottom row
  // The delta is taken after the flip: 40 - 10 = 30 and 0 - 959 = -959.
  EXPECT_EQ(fingers[0].screenDelta, glm::vec2(30.0f, -959.0f));
  EXPECT_EQ(input().mousePosition(), glm::vec2(40.0f, 0.0f));

  MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 40, 959);
  Frame();
  fingers = Fingers();
  // A lifted finger stays listed for one frame with `up` set, so that the release can be seen, and
  // is gone after the next.
  ASSERT_EQ(fingers.size(), 1u);
  EXPECT_TRUE(fingers[0].up);
  Frame();
  EXPECT_TRUE(Fingers().empty());
}

TEST_F(WindowTest, OtherButtonsAreMouseButtonsOnly) {
  // SDL numbers buttons from one (left 1, middle 2, right 3), the engine from zero with left as 0,
  // so right and middle share 1 and 2.
  MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 5, 5);
  MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 5, 5);
  Frame();
  EXPECT_TRUE(Fingers().empty());
  EXPECT_TRUE(input().GetMouseButton(1));
  EXPECT_TRUE(input().GetMouseButton(2));
  EXPECT_FALSE(input().GetMouseButton(0));
}

TEST_F(WindowTest, TouchesTakeTheLowestFreeFingerAndTheirMiceAreDropped) {
  // The mouse holds finger 0, so the first touch takes 1.
  MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 0, 0);
  Touch(SDL_FINGERDOWN, 77, 0.5f, 0.25f);
  // SDL's mouse made up from the touch must not move finger 0.
  MouseMotion(300, 300, SDL_TOUCH_MOUSEID);
  MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 300, 300, SDL_TOUCH_MOUSEID);
  Frame();
  auto fingers = Fingers();
  ASSERT_EQ(fingers.size(), 2u);
  EXPECT_EQ(fingers[0].index, 0);
  EXPECT_EQ(fingers[0].screenPosition, glm::vec2(0.0f, 959.0f));
  EXPECT_EQ(fingers[1].index, 1);
  // Fractions are scaled by size less one, so that 1.0 lands on the last pixel, and y is flipped:
  // 0.5 * 539 = 269.5 and (1 - 0.25) * 959 = 719.25.
  EXPECT_EQ(fingers[1].screenPosition, glm::vec2(0.5f * 539.0f, 0.75f * 959.0f));

  // The mouse lifts; the next touch takes the freed 0, a move of an unknown touch is ignored.
  MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 0, 0);
  Touch(SDL_FINGERDOWN, 78, 1.0f, 1.0f);
  Touch(SDL_FINGERMOTION, 99, 0.1f, 0.1f);
  Touch(SDL_FINGERMOTION, 77, 0.0f, 0.0f);
  Frame();
  // The first frame still carries the mouse's lift; the second drops that finger and leaves the
  // two touches.
  Frame();
  fingers = Fingers();
  ASSERT_EQ(fingers.size(), 2u);
  // The list keeps the order of pressing, not of index: touch 77 has been down longer, so finger 1
  // comes before finger 0.
  EXPECT_EQ(fingers[0].index, 1);
  EXPECT_EQ(fingers[0].screenPosition, glm::vec2(0.0f, 959.0f));
  EXPECT_EQ(fingers[1].index, 0);
  EXPECT_EQ(fingers[1].screenPosition, glm::vec2(539.0f, 0.0f));

  Touch(SDL_FINGERUP, 77, 0.0f, 0.0f);
  Touch(SDL_FINGERUP, 78, 1.0f, 1.0f);
  Frame();
  Frame();
  EXPECT_TRUE(Fingers().empty());
}

TEST_F(WindowTest, KeysAreMappedOnceAndRepeatsAndUnknownKeysDropped) {
  Key(SDL_KEYDOWN, SDLK_a);
  Key(SDL_KEYDOWN, SDLK_a, 1);
  Key(SDL_KEYDOWN, SDLK_CAPSLOCK);
  Frame();
  EXPECT_TRUE(input().GetKeyDown(engine::KeyCode::A));
  // This repeat comes in a frame of its own, where counting it as a new press would make
  // GetKeyDown true again.
  Key(SDL_KEYDOWN, SDLK_a, 1);
  Frame();
  EXPECT_TRUE(input().GetKey(engine::KeyCode::A));
  EXPECT_FALSE(input().GetKeyDown(engine::KeyCode::A));
  Key(SDL_KEYUP, SDLK_a);
  Frame();
  EXPECT_TRUE(input().GetKeyUp(engine::KeyCode::A));
}

TEST_F(WindowTest, KeyTableCoversLettersDigitsAndNamedKeys) {
  // The ends of the letter and digit ranges stand for what lies between. The keypad's Enter shares
  // Return, and a key without a counterpart gives None.
  const std::pair<SDL_Keycode, engine::KeyCode> cases[] = {
      {SDLK_a, engine::KeyCode::A},           {SDLK_z, engine::KeyCode::Z},
      {SDLK_0, engine::KeyCode::Alpha0},      {SDLK_9, engine::KeyCode::Alpha9},
      {SDLK_ESCAPE, engine::KeyCode::Escape}, {SDLK_LEFT, engine::KeyCode::LeftArrow},
      {SDLK_F12, engine::KeyCode::F12},       {SDLK_KP_ENTER, engine::KeyCode::Return},
      {SDLK_CAPSLOCK, engine::KeyCode::None}, {SDLK_F13, engine::KeyCode::None},
  };
  for (const auto& [sdl, key] : cases) {
    EXPECT_EQ(engine::SdlWindow::KeyFromSdl(sdl), key) << SDL_GetKeyName(sdl);
  }
}

TEST_F(WindowTest, HiddenOrMinimisedPausesAndLiftsWhatIsHeld) {
  EXPECT_TRUE(window->isPaused());  // opened hidden
  // The pause follows the events: SHOWN is only pushed, and the real window is not shown.
  WindowEvent(SDL_WINDOWEVENT_SHOWN);
  MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10);
  Frame();
  EXPECT_FALSE(window->isPaused());
  ASSERT_EQ(Fingers().size(), 1u);

  // A button let go while minimised never reports its lift: the finger lifts with the window.
  WindowEvent(SDL_WINDOWEVENT_MINIMIZED);
  Frame();
  EXPECT_TRUE(window->isPaused());
  ASSERT_EQ(Fingers().size(), 1u);
  EXPECT_TRUE(Fingers()[0].up);
  WindowEvent(SDL_WINDOWEVENT_RESTORED);
  Frame();
  EXPECT_FALSE(window->isPaused());
  // Restoring ends the pause but does not press the finger again.
  EXPECT_TRUE(Fingers().empty());
}

TEST_F(WindowTest, CloseRequestsQuit) {
  EXPECT_FALSE(window->quitRequested());
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  Frame();
  EXPECT_TRUE(window->quitRequested());
}

TEST_F(WindowTest, WithInputOffOnlyWindowEventsCount) {
  MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10);
  Frame();
  window->SetInputEnabled(world, false);  // what was held lifts
  // This release comes after input went off, so the lift checked below is the one SetInputEnabled
  // made.
  MouseButton(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 10, 10);
  MouseButton(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 20, 20);
  Touch(SDL_FINGERDOWN, 5, 0.5f, 0.5f);
  Key(SDL_KEYDOWN, SDLK_SPACE);
  SDL_Event quit{};
  quit.type = SDL_QUIT;
  Push(quit);
  Frame();
  auto fingers = Fingers();
  // One finger, lifted: neither the press at (20, 20) nor the touch added another.
  ASSERT_EQ(fingers.size(), 1u);
  EXPECT_TRUE(fingers[0].up);
  Frame();
  EXPECT_TRUE(Fingers().empty());
  EXPECT_FALSE(input().GetKey(engine::KeyCode::Space));
  EXPECT_TRUE(window->quitRequested());
}

}  // namespace
