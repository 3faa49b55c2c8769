#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include <GLES3/gl3.h>

#include "engine/camera/Camera.h"
#include "engine/core/Log.h"
#include "engine/render/ui/UiPass.h"
#include "engine/scene/World.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UIImage.h"
#include "engine/ui/UIRect.h"
#include "engine/ui/UISystem.h"
#include "engine/ui/UITextLabel.h"
#include "engine/ui/WorldText.h"
#include "tests/render/GlContext.h"

namespace engine::render {
namespace {

/// The lit pixels of a picture cleared to black: how many, their bounds and centre.
struct Lit {
  int count = 0;
  glm::ivec2 min{1 << 20};
  glm::ivec2 max{-1};
  glm::vec2 center() const { return glm::vec2(min + max) * 0.5f; }
};

// Draws into an off-screen colour target, so pixels read back the same whether or not the
// context has a default framebuffer.
class Overlay : public ::testing::Test {
 protected:
  static constexpr int kWidth = 320;
  static constexpr int kHeight = 240;

  Overlay() {
    world.settings().screenWidth = kWidth;
    world.settings().screenHeight = kHeight;
    // Canvas units are pixels: rects in the tests are where the pixels land.
    canvas = &world.CreateObject("canvas");
    canvas->AddComponentWith<Canvas>(
        [](Canvas& c) { c.scaleMode = CanvasScaleMode::ConstantPixelSize; });
    camera = world.CreateObject("camera").AddComponent<Camera>();
  }

  void SetUp() override {
    if (!gl.ok()) GTEST_SKIP() << "no GL context: " << gl.why();
    glGenFramebuffers(1, &framebuffer);
    glGenRenderbuffers(1, &color);
    glBindRenderbuffer(GL_RENDERBUFFER, color);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, kWidth, kHeight);
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, color);
    ASSERT_EQ(glCheckFramebufferStatus(GL_FRAMEBUFFER), GLenum{GL_FRAMEBUFFER_COMPLETE});
    glViewport(0, 0, kWidth, kHeight);
  }
  void TearDown() override {
    if (framebuffer == 0) return;
    glBindFramebuffer(GL_FRAMEBUFFER, 0);
    glDeleteFramebuffers(1, &framebuffer);
    glDeleteRenderbuffers(1, &color);
  }

  /// The target's pixels, rows from the bottom (GL's order, like screen space).
  struct Pixels {
    std::vector<glm::u8vec4> data;
    glm::u8vec4 At(int x, int y) const { return data[static_cast<std::size_t>(y * kWidth + x)]; }
  };
  Pixels Read() const {
    Pixels pixels;
    pixels.data.resize(static_cast<std::size_t>(kWidth * kHeight));
    glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data.data());
    return pixels;
  }

  /// A child of the canvas with its lower left corner at `corner` (pixels from the lower left).
  SceneObject& Placed(const char* name, glm::vec2 corner, glm::vec2 size) {
    SceneObject& object = world.CreateObject(name, &canvas->transform());
    object.AddComponentWith<UIRect>([&](UIRect& r) {
      r.anchorMin = r.anchorMax = r.pivot = {0, 0};
      r.anchoredPosition = corner;
      r.sizeDelta = size;
    });
    return object;
  }
  UITextLabel& Label(const char* text, glm::vec2 corner, glm::vec2 size, float fontSize) {
    UITextLabel& label =
        *Placed("label", corner, size).AddComponentWith<UITextLabel>([&](UITextLabel& t) {
          t.fontSize = fontSize;
          t.color = glm::vec4(1.0f);
          t.alignment = TextAlignment::MiddleCenter;
        });
    label.SetText(text);
    return label;
  }
  WorldText& WorldLabel(const char* text, glm::vec3 position, float fontSize, glm::vec4 color) {
    SceneObject& object = world.CreateObject(text);
    object.transform().SetPosition(position);
    WorldText& label = *object.AddComponentWith<WorldText>([&](WorldText& t) {
      t.fontSize = fontSize;
      t.color = color;
    });
    label.SetText(text);
    return label;
  }

  /// Clears to `background` (black unless told) and draws the pass.
  Pixels Render(glm::vec3 background = glm::vec3(0.0f)) {
    glClearColor(background.r, background.g, background.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    pass.Draw(world, camera->GetGPUProjectionMatrix(false) * camera->worldToCameraMatrix(), kWidth,
              kHeight);
    return Read();
  }
  template <class Test>
  static Lit Find(const Pixels& pixels, Test&& test) {
    Lit lit;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (!test(pixels.At(x, y))) continue;
        ++lit.count;
        lit.min = glm::min(lit.min, glm::ivec2(x, y));
        lit.max = glm::max(lit.max, glm::ivec2(x, y));
      }
    }
    return lit;
  }
  static bool IsLit(glm::u8vec4 p) { return p.r > 40 || p.g > 40 || p.b > 40; }
  static bool IsWhite(glm::u8vec4 p) { return p.r > 200 && p.g > 200 && p.b > 200; }
  static bool IsGreen(glm::u8vec4 p) { return p.g > 200 && p.r < 60 && p.b < 60; }
  static bool IsRed(glm::u8vec4 p) { return p.r > 200 && p.g < 60 && p.b < 60; }

  // The context outlives the pass, which frees its GL objects when it goes.
  testsupport::GlContext gl{kWidth, kHeight};
  GLuint framebuffer = 0;
  GLuint color = 0;
  World world;
  SceneObject* canvas = nullptr;
  Camera* camera = nullptr;
  UiPass pass;
};

TEST_F(Overlay, ImagesFillTheirRectCountedFromTheLowerLeft) {
  Placed("panel", {10, 20}, {50, 30}).AddComponent<UIImage>()->color = {1, 0, 0, 1};
  UIImage& rounded = *Placed("badge", {200, 100}, {80, 80}).AddComponent<UIImage>();
  rounded.sprite = "rounded";
  rounded.color = {0, 1, 0, 1};

  const Pixels pixels = Render();
  const Lit red = Find(pixels, IsRed);
  EXPECT_EQ(red.count, 50 * 30);
  EXPECT_EQ(red.min, glm::ivec2(10, 20));
  EXPECT_EQ(red.max, glm::ivec2(59, 49));
  // Rounded corners stay open; the middle and the edges' midpoints are filled.
  EXPECT_FALSE(IsLit(pixels.At(201, 101)));
  EXPECT_FALSE(IsLit(pixels.At(278, 178)));
  EXPECT_TRUE(IsGreen(pixels.At(240, 140)));
  EXPECT_TRUE(IsGreen(pixels.At(201, 140)));
  EXPECT_TRUE(IsGreen(pixels.At(240, 178)));
}

TEST_F(Overlay, SpritesShowTheirTextureUprightAndUnknownOnesTheirColour) {
  LogCapture log;
  // The built-in gradient runs from black in its bottom row to white in its top one.
  Placed("gradient", {10, 10}, {100, 100}).AddComponent<UIImage>()->sprite = "gradient";
  UIImage& missing = *Placed("missing", {200, 10}, {40, 40}).AddComponent<UIImage>();
  missing.sprite = "ui/none.png";
  missing.color = {0, 0, 1, 1};

  Render();
  const Pixels pixels = Render();
  EXPECT_LT(pixels.At(60, 12).r, 30);
  EXPECT_GT(pixels.At(60, 107).r, 225);
  EXPECT_EQ(pixels.At(60, 60).r, pixels.At(60, 60).g);
  EXPECT_EQ(pixels.At(220, 30), glm::u8vec4(0, 0, 255, 255));
  // Reported once, over two frames.
  ASSERT_EQ(log.Count(), 1u);
  EXPECT_EQ(log.lines()[0].level, LogLevel::Warning);
  EXPECT_THAT(log.lines()[0].text,
              ::testing::AllOf(::testing::StartsWith("UI sprite ui/none.png: "),
                               ::testing::EndsWith("as a plain colour")));
}

TEST_F(Overlay, TheUiScreenIsStretchedOverAFramebufferOfAnotherSize) {
  world.settings().screenWidth = kWidth / 2;
  world.settings().screenHeight = kHeight / 2;
  Placed("panel", {10, 20}, {50, 30}).AddComponent<UIImage>()->color = {1, 0, 0, 1};

  const Lit red = Find(Render(), IsRed);
  EXPECT_EQ(red.count, 100 * 60);
  EXPECT_EQ(red.min, glm::ivec2(20, 40));
}

TEST_F(Overlay, TextDrawsInsideItsRectAlignedByRealGlyphWidths) {
  LogCapture log;
  Label("1234", {60, 30}, {200, 60}, 40.0f);

  const Lit white = Find(Render(), IsWhite);
  ASSERT_GT(white.count, 200);
  const Lit lit = Find(Read(), IsLit);
  EXPECT_GE(lit.min.x, 60);
  EXPECT_GE(lit.min.y, 30);
  EXPECT_LE(lit.max.x, 259);
  EXPECT_LE(lit.max.y, 89);
  // Centred both ways: the ink's middle is the rect's middle, give or take side bearings.
  EXPECT_NEAR(lit.center().x, 160.0f, 3.0f);
  EXPECT_NEAR(lit.center().y, 60.0f, 4.0f);
  // Digits of DejaVu at 40 px are about 29 px tall and 4 x 25 px wide.
  EXPECT_NEAR(lit.max.y - lit.min.y, 29, 3);
  EXPECT_NEAR(lit.max.x - lit.min.x, 96, 8);
  EXPECT_EQ(log.Count(LogLevel::Error), 0u);
}

TEST_F(Overlay, MarkupColoursItsRunAndLinesStackDownwards) {
  Label("<color=#00FF00>88</color>88\n<color=red>8</color>", {20, 40}, {280, 160}, 40.0f);

  const Pixels pixels = Render();
  const Lit green = Find(pixels, IsGreen);
  const Lit white = Find(pixels, IsWhite);
  const Lit red = Find(pixels, IsRed);
  ASSERT_GT(green.count, 100);
  ASSERT_GT(white.count, 100);
  ASSERT_GT(red.count, 50);
  // The coloured run reads first on its line; the second line sits below, centred on its own.
  EXPECT_LT(green.max.x, white.min.x);
  EXPECT_NEAR(green.center().y, white.center().y, 2.0f);
  EXPECT_LT(red.max.y, green.min.y);
  EXPECT_NEAR(red.center().x, 160.0f, 3.0f);
}

TEST_F(Overlay, WorldLabelsLandOnTheirAnchorAndThoseBehindTheCameraAreLeftOut) {
  WorldLabel("42", {1.0f, 0.5f, 10.0f}, 1.0f, glm::vec4(1.0f));
  WorldLabel("77", {0.0f, 0.0f, -10.0f}, 1.0f, glm::vec4(1.0f));

  const Pixels pixels = Render();
  const glm::vec3 anchor = camera->WorldToScreenPoint({1.0f, 0.5f, 10.0f});
  const Lit white = Find(pixels, IsWhite);
  ASSERT_GT(white.count, 50);
  EXPECT_NEAR(white.center().x, anchor.x, 2.5f);
  EXPECT_NEAR(white.center().y, anchor.y, 2.5f);
  // An em of the label at 10 units with a 60 degree view over 240 pixels: about 21 pixels.
  EXPECT_NEAR(white.max.y - white.min.y, 0.73f * 20.8f, 3.0f);
  // Nothing of the label behind (nor of the dark outline) strays far from the one in front.
  const Lit lit = Find(pixels, [](glm::u8vec4 p) { return p.r > 0 || p.g > 0 || p.b > 0; });
  EXPECT_LT(lit.max.x - lit.min.x, 40);
  EXPECT_LT(lit.max.y - lit.min.y, 30);
}

TEST_F(Overlay, WorldLabelsHaveAThinDarkOutlineOnEverySideAtEverySize) {
  // Font sizes at 10 units: ems of about 12 (the outline thinned to keep within the atlas's
  // padding), 21, 42 and 83 pixels, one from each baked size.
  for (const float fontSize : {0.6f, 1.0f, 2.0f, 4.0f}) {
    SCOPED_TRACE(fontSize);
    WorldText& label = WorldLabel("HI", {0.0f, 0.0f, 10.0f}, fontSize, glm::vec4(1.0f));
    const Pixels pixels = Render(glm::vec3(0.5f));
    const Lit white = Find(pixels, IsWhite);
    const auto isOutline = [](glm::u8vec4 p) { return p.r < 80 && p.g < 80 && p.b < 90; };
    const Lit dark = Find(pixels, isOutline);
    ASSERT_GT(white.count, 20);
    ASSERT_GT(dark.count, 20);
    // One to two pixels wide on each side (a pixel more for the edge's blend).
    for (const int side : {white.min.x - dark.min.x, dark.max.x - white.max.x,
                           white.min.y - dark.min.y, dark.max.y - white.max.y}) {
      EXPECT_GE(side, 1);
      EXPECT_LE(side, 3);
    }
    // Every outline pixel hugs the text: nothing of a neighbouring glyph in the atlas shows.
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < kWidth; ++x) {
        if (!isOutline(pixels.At(x, y))) continue;
        bool nearText = false;
        for (int dy = -3; dy <= 3 && !nearText; ++dy) {
          for (int dx = -3; dx <= 3 && !nearText; ++dx) {
            const int nx = std::clamp(x + dx, 0, kWidth - 1);
            const int ny = std::clamp(y + dy, 0, kHeight - 1);
            nearText = pixels.At(nx, ny).r > 160;  // a small label's thin strokes stay grey
          }
        }
        EXPECT_TRUE(nearText) << "stray outline at " << x << ", " << y;
      }
    }
    label.sceneObject().SetActive(false);
  }
}

TEST_F(Overlay, NearerWorldLabelsDrawOverFartherOnes) {
  // Same place and size on screen; the near one is enabled first, so only sorting puts it on top.
  WorldLabel("8", {0.0f, 0.0f, 5.0f}, 1.0f, {1, 0, 0, 1});
  WorldLabel("8", {0.0f, 0.0f, 10.0f}, 2.0f, {1, 1, 1, 1});

  const Pixels pixels = Render();
  EXPECT_GT(Find(pixels, IsRed).count, 100);
  EXPECT_EQ(Find(pixels, IsWhite).count, 0);
}

TEST_F(Overlay, DrawingLeavesTheStateTheScenePassSetUp) {
  Placed("panel", {10, 20}, {50, 30}).AddComponent<UIImage>();
  WorldLabel("3", {0.0f, 0.0f, 10.0f}, 1.0f, glm::vec4(1.0f));
  glEnable(GL_DEPTH_TEST);
  glEnable(GL_CULL_FACE);
  glDisable(GL_BLEND);
  glDisable(GL_SCISSOR_TEST);
  glViewport(5, 6, 70, 80);
  glBlendFunc(GL_ONE, GL_ZERO);

  pass.Draw(world, camera->GetGPUProjectionMatrix(false) * camera->worldToCameraMatrix(), kWidth,
            kHeight);

  EXPECT_TRUE(glIsEnabled(GL_DEPTH_TEST));
  EXPECT_TRUE(glIsEnabled(GL_CULL_FACE));
  EXPECT_FALSE(glIsEnabled(GL_BLEND));
  EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
  GLint viewport[4] = {};
  glGetIntegerv(GL_VIEWPORT, viewport);
  EXPECT_EQ(glm::ivec4(viewport[0], viewport[1], viewport[2], viewport[3]),
            glm::ivec4(5, 6, 70, 80));
  GLint program = -1, vertexArray = -1, source = 0;
  glGetIntegerv(GL_CURRENT_PROGRAM, &program);
  glGetIntegerv(GL_VERTEX_ARRAY_BINDING, &vertexArray);
  glGetIntegerv(GL_BLEND_SRC_RGB, &source);
  EXPECT_EQ(program, 0);
  EXPECT_EQ(vertexArray, 0);
  EXPECT_EQ(source, GL_ONE);
  EXPECT_EQ(glGetError(), GLenum{GL_NO_ERROR});
}

}  // namespace
}  // namespace engine::render
