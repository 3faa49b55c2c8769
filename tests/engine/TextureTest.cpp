/*
 * Exercises loading PNG files and generating built-in patterns, plus the texture object itself.
 * The fixture gives each test its own content folder on disk and points the asset store of a
 * private world at it. Tests write PNG bytes there, sometimes damaged on purpose, then load them
 * through the library and compare pixels, log lines and object addresses. Equal addresses show
 * that a texture was cached or that the shared fallback was handed out. The last test needs no
 * folder and checks a texture built directly in memory.
 */
#include <gtest/gtest.h>

#include <stb/stb_image_write.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/fx/TextureLibrary.h"
#include "engine/fx/TexturePatterns.h"
#include "engine/scene/World.h"

namespace {

using engine::LogLevel;
using engine::Texture;
namespace fs = std::filesystem;

// The colour expected at pixel (0, 0) of the fallback texture, which stands in for files that
// cannot be loaded.
const glm::u8vec4 kMagenta{255, 0, 255, 255};

class TextureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name make the folder unique, so test processes running side by
    // side do not delete each other's files.
    root = fs::temp_directory_path() /
           ("ff_texture_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A crashed earlier run with the same process id may have left files behind, and a stale PNG
    // would hide a missing-file error.
    fs::remove_all(root);
    fs::create_directories(root / "textures");
    // The root must be set before the first load, because content paths are resolved against it.
    world.Service<engine::AssetStore>().SetRoot(root);
  }
  void TearDown() override { fs::remove_all(root); }

  engine::TextureLibrary& library() { return world.Service<engine::TextureLibrary>(); }
  /// Writes `rows` (top row first, as PNG stores them) of RGBA pixels.
  std::vector<std::uint8_t> WritePng(const std::string& path, int width,
                                     const std::vector<std::vector<glm::u8vec4>>& rows) {
    // The rows are packed without padding, which is why the stride passed to the writer is width *
    // 4 bytes. Each row must therefore hold exactly `width` pixels.
    std::vector<std::uint8_t> rgba;
    for (const auto& row : rows)
      for (const glm::u8vec4& p : row)
        rgba.insert(rgba.end(), {p.r, p.g, p.b, p.a});
    const int height = static_cast<int>(rows.size());
    EXPECT_NE(stbi_write_png((root / path).c_str(), width, height, 4, rgba.data(), width * 4), 0);
    // The encoded bytes are read back and returned so that a test can damage a copy of a valid
    // file.
    std::ifstream in(root / path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }
  void WriteBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(root / path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
  }

  engine::World world;
  fs::path root;
};

TEST_F(TextureTest, APngLoadsOnceWithItsRowsFromTheBottom) {
  const glm::u8vec4 red{255, 0, 0, 255}, green{0, 255, 0, 255}, blue{0, 0, 255, 128},
      white{255, 255, 255, 0};
  // Colours repeat across the corners, so a load that flipped rows or swapped columns would fail
  // at least one of the pixel checks below.
  WritePng("textures/tiny.png", 2, {{red, green}, {blue, white}, {green, red}});

  engine::LogCapture log;
  const Texture& t = library().Load("textures/tiny.png");
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(t.width(), 2);
  EXPECT_EQ(t.height(), 3);
  EXPECT_EQ(t.pixels().size(), 2u * 3u * 4u);
  EXPECT_EQ(t.GetPixel(0, 0), green);  // the file's last row is our first
  EXPECT_EQ(t.GetPixel(1, 0), red);
  EXPECT_EQ(t.GetPixel(0, 1), blue);
  EXPECT_EQ(t.GetPixel(1, 2), green);  // the file's first row is our top
  // Column 5 clamps to 1 and row -3 clamps to 0, so this reads the same pixel as (1, 0).
  EXPECT_EQ(t.GetPixel(5, -3), red);   // outside: clamped to the edges
  EXPECT_EQ(t.name(), "tiny");
  EXPECT_EQ(t.path(), "textures/tiny.png");
  // The path is normalised before the lookup: "./" does not create a second texture for the same
  // file.
  EXPECT_EQ(&library().Load("textures/./tiny.png"), &t);
}

TEST_F(TextureTest, AMissingOrBadPngFallsBackToMagentaWithOneErrorLine) {
  const std::vector<std::uint8_t> good =
      WritePng("textures/good.png", 1, {{glm::u8vec4{1, 2, 3, 4}}});
  WriteBytes("textures/junk.png", {'n', 'o', 't', ' ', 'a', ' ', 'p', 'n', 'g'});
  // The signature and header chunk of a PNG take 33 bytes, so 40 bytes keep a readable size of 1 x
  // 1 but none of the pixel data.
  WriteBytes("textures/cut.png", std::vector<std::uint8_t>(good.begin(), good.begin() + 40));
  // A header claiming 100000 pixels across: refused before anything is decoded.
  std::vector<std::uint8_t> huge = good;
  // Bytes 16 to 19 hold the width, high byte first: 0x000186A0 is 100000. The header's checksum is
  // left as it was, so the size has to be reported regardless of it.
  huge[16] = 0x00;
  huge[17] = 0x01;
  huge[18] = 0x86;
  huge[19] = 0xA0;
  WriteBytes("textures/huge.png", huge);
  // 30000 x 30000: more than the decoder's own header check takes, still named by its size.
  std::vector<std::uint8_t> vast = good;
  // Width and height are patched together: 0x00007530 is 30000 in both fields.
  vast[16] = vast[20] = 0x00;
  vast[17] = vast[21] = 0x00;
  vast[18] = vast[22] = 0x75;
  vast[19] = vast[23] = 0x30;
  WriteBytes("textures/vast.png", vast);
  struct Case {
    const char* path;
    const char* error;  // empty: only that there is one
  };
  const Case cases[] = {
      {"textures/none.png", "textures/none.png: cannot be read (No such file or directory)"},
      {"textures/junk.png", "textures/junk.png: is not a PNG file"},
      {"textures/cut.png", ""},
      {"textures/huge.png",
       "textures/huge.png: is 100000 x 1 pixels; textures are 1 to 4096 on a side"},
      {"textures/vast.png",
       "textures/vast.png: is 30000 x 30000 pixels; textures are 1 to 4096 on a side"},
      {"../outside.png", "content path '../outside.png' leaves the content folder"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // A fresh capture per case keeps the count at one error for this path alone.
    engine::LogCapture log;
    const Texture& t = library().Load(c.path);
    EXPECT_EQ(&t, &library().fallback());
    EXPECT_EQ(t.GetPixel(0, 0), kMagenta);
    // This has to stop the test on failure, since lines()[0] is read next.
    ASSERT_EQ(log.Count(LogLevel::Error), 1u);
    if (*c.error != '\0') {
      EXPECT_EQ(log.lines()[0].text, c.error);
    }
  }
  engine::LogCapture again;
  EXPECT_EQ(&library().Load("textures/junk.png"), &library().fallback());
  EXPECT_EQ(again.Count(), 0u);  // a bad file is reported once
  std::string error;
  // Find gives null and the reason, where Load gives the fallback, and it does so even after Load
  // has already reported the file.
  EXPECT_EQ(library().Find("textures/junk.png", error), nullptr);
  EXPECT_EQ(error, "textures/junk.png: is not a PNG file");  // but readers of files still hear why
}

TEST_F(TextureTest, BuiltinTexturesHaveTheirSizesAndNeverChange) {
  const auto& names = engine::TexturePatterns::Names();
  int patterns = 0;
  std::vector<std::vector<std::uint8_t>> seen;
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    Texture a;
    Texture b;
    ASSERT_TRUE(engine::TexturePatterns::Make(name, a));
    ASSERT_TRUE(engine::TexturePatterns::Make(name, b));
    // Two separate builds must agree byte for byte, so a pattern may not depend on unseeded
    // randomness or on earlier calls.
    EXPECT_EQ(a.pixels(), b.pixels());
    EXPECT_EQ(a.name(), name);
    const bool solid = a.width() == engine::TexturePatterns::kSolidSize;
    if (!solid) {
      ++patterns;
      EXPECT_EQ(a.width(), 64);
      EXPECT_EQ(a.height(), 64);
      // A mask: some of it covers, some of it lets the layer below show.
      std::uint8_t lowest = 255, highest = 0;
      // Pixels are four bytes in RGBA order, so starting at 3 and stepping by 4 visits just the
      // alpha values.
      for (std::size_t i = 3; i < a.pixels().size(); i += 4) {
        lowest = std::min(lowest, a.pixels()[i]);
        highest = std::max(highest, a.pixels()[i]);
      }
      EXPECT_LT(lowest, 32);
      EXPECT_GT(highest, 224);
    }
    // Compared with the patterns gathered so far, which catches two names that draw the same
    // picture.
    EXPECT_EQ(std::count(seen.begin(), seen.end(), a.pixels()), 0) << "looks like another";
    seen.push_back(a.pixels());
    EXPECT_EQ(&library().Builtin(name), &library().Builtin(name));
  }
  EXPECT_GE(patterns, 6);
  Texture big;
  ASSERT_TRUE(engine::TexturePatterns::Make("checker", big, 130));
  EXPECT_EQ(big.width(), 128);  // rounded to whole cells
  EXPECT_EQ(library().Builtin("white").GetPixel(1, 1), glm::u8vec4(255));
  EXPECT_EQ(library().Builtin("clear").GetPixel(1, 1), glm::u8vec4(0));

  engine::LogCapture log;
  EXPECT_EQ(&library().Builtin("plaid"), &library().fallback());
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST(TextureData, PixelChangesAreCheckedAndBumpTheVersion) {
  Texture t(2, 2, {9, 9, 9, 9});
  const std::uint64_t v0 = t.version();
  t.SetPixel(1, 1, {1, 2, 3, 4});
  EXPECT_EQ(t.GetPixel(1, 1), glm::u8vec4(1, 2, 3, 4));
  EXPECT_NE(t.version(), v0);
  t.SetWrapMode(engine::WrapMode::Clamp);
  const std::uint64_t v1 = t.version();
  EXPECT_NE(v1, v0);

  engine::LogCapture log;
  // A 3 x 3 image needs 36 bytes, and 16 are given.
  EXPECT_FALSE(t.SetPixels(3, 3, std::vector<std::uint8_t>(4 * 4, 0)));  // 4 pixels for 9
  // No bytes would match zero pixels, but a side of 0 is refused in its own right.
  EXPECT_FALSE(t.SetPixels(0, 5, {}));
  // 5000 is above the limit of 4096, so construction logs the third error and leaves a texture 1
  // pixel wide.
  Texture tooBig(5000, 1);
  EXPECT_EQ(log.Count(LogLevel::Error), 3u);
  EXPECT_EQ(t.width(), 2);
  // Refused calls leave the version alone, so whoever watches it sees no change.
  EXPECT_EQ(t.version(), v1);
  EXPECT_EQ(tooBig.width(), 1);
}

}  // namespace
