/*
 * Checks that a level's palette is painted onto shared materials and taken off again when the
 * level goes. Creating, hiding or destroying a level object drives the change, and the painter
 * carries it to the sky, track, accent and ground materials. The fixture gives those materials
 * known starting looks, so a test can tell a palette from the look they had before. The materials
 * are owned by the fixture and outlive the painter, which therefore has to put back what it
 * changed.
 */
#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include "engine/EngineTypes.h"
#include "engine/fx/Material.h"
#include "engine/fx/Texture.h"
#include "engine/scene/World.h"
#include "gameplay/level/LevelPalette.h"
#include "gameplay/level/LevelTypes.h"
#include "gameplay/level/Palette.h"
#include "gameplay/level/PalettePainter.h"

namespace {

// Each colour lights a different set of channels, so two swapped parts would be noticed. A shade
// of 0.6 gives a track of (0.6, 0.6, 0, 1).
Palette MakePalette(float shade) {
  Palette p;
  p.skyTop = {0.0f, 0.0f, shade, 1.0f};
  p.skyBottom = {shade, 0.0f, 0.0f, 1.0f};
  p.track = {shade, shade, 0.0f, 1.0f};
  p.accent = {0.0f, shade, 0.0f, 1.0f};
  p.ground = {0.0f, shade, shade, 1.0f};
  return p;
}

class LevelPaletteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::RegisterEngineTypes(engine::Registry::Get());
    RegisterLevelTypes(engine::Registry::Get());
    // The starting look has to be set before the painter is created, since this is what it must
    // later restore.
    sky.SetMainTexture(&fileSky);
    track.SetColor(kTrack);
    accent.SetColor(kAccent);
    ground.SetColor(kGround);
    painter = world.CreateObject("Sky").AddComponentWith<PalettePainter>([this](PalettePainter& p) {
      p.sky = &sky;
      p.track = &track;
      p.accent = &accent;
      p.ground = &ground;
    });
  }
  engine::SceneObject& Level(const Palette* palette) {
    auto& level = world.CreateObject("Level");
    level.AddComponentWith<LevelPalette>([palette](LevelPalette& l) { l.palette = palette; });
    return level;
  }
  void ExpectShows(const Palette& p) {
    EXPECT_EQ(track.color(), p.track);
    EXPECT_EQ(accent.color(), p.accent);
    EXPECT_EQ(ground.color(), p.ground);
    const engine::Texture* gradient = sky.mainTexture();
    // Ends this helper on a missing texture, so the pixel reads below never go through null.
    ASSERT_NE(gradient, nullptr);
    ASSERT_NE(gradient, &fileSky);
    // Rows run from the bottom up: the foot of the sky first.
    EXPECT_EQ(gradient->GetPixel(0, 0), glm::u8vec4(glm::round(p.skyBottom * 255.0f)));
    EXPECT_EQ(gradient->GetPixel(0, gradient->height() - 1),
              glm::u8vec4(glm::round(p.skyTop * 255.0f)));
  }
  void ExpectFileLook() {
    // Compares the address, so a copy of the file's sky would not do.
    EXPECT_EQ(sky.mainTexture(), &fileSky);
    EXPECT_EQ(track.color(), kTrack);
    EXPECT_EQ(accent.color(), kAccent);
    EXPECT_EQ(ground.color(), kGround);
  }

  static constexpr glm::vec4 kTrack{0.1f, 0.2f, 0.3f, 1.0f};
  static constexpr glm::vec4 kAccent{0.4f, 0.5f, 0.6f, 1.0f};
  static constexpr glm::vec4 kGround{0.7f, 0.8f, 0.9f, 1.0f};
  // The texture and materials come before the world, so they are destroyed after it; the painter
  // in that world points to them.
  engine::Texture fileSky{4, 8};
  engine::Material sky{"Unlit"}, track, accent, ground;
  engine::World world;
  PalettePainter* painter = nullptr;
  const Palette dusk = MakePalette(1.0f);
  const Palette dawn = MakePalette(0.6f);
};

TEST_F(LevelPaletteTest, ALevelShowsItsPaletteUntilItGoesAndThenTheFilesLookReturns) {
  engine::SceneObject& first = Level(&dusk);
  ExpectShows(dusk);
  EXPECT_EQ(painter->current(), &dusk);

  // The next level is placed before the old one goes: the old one leaving must not undo it.
  engine::SceneObject& second = Level(&dawn);
  ExpectShows(dawn);
  // The older level no longer owns the look, so its going must leave dawn in place.
  world.DestroyNow(first);
  ExpectShows(dawn);

  world.DestroyNow(second);
  ExpectFileLook();
  EXPECT_EQ(painter->current(), nullptr);

  // A level without a palette, placed after one with, shows the file's look.
  Level(&dusk);
  // Placed while the dusk level still exists: a null palette replaces it instead of being ignored.
  Level(nullptr);
  ExpectFileLook();
}

TEST_F(LevelPaletteTest, AHiddenLevelGivesItsPaletteBackAndTheGoingPainterLeavesNoGradient) {
  engine::SceneObject& level = Level(&dusk);
  // Hiding counts as leaving, and showing the level again must paint its palette anew.
  level.SetActive(false);
  ExpectFileLook();
  level.SetActive(true);
  ExpectShows(dusk);

  // The materials outlive the scene's painter: they must not keep its texture.
  world.DestroyNow(painter->sceneObject());
  ExpectFileLook();
  world.DestroyNow(level);  // with no painter left, nothing to do
}

}  // namespace
