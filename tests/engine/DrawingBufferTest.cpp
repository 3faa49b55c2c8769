#include "engine/window/DrawingBuffer.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(DrawingBufferTest, DevicePixelsUpToTheBudgetThenTheLargestSizeOfTheSameAspect) {
  struct Case {
    glm::dvec2 css;
    double ratio;
    glm::ivec2 size;
  };
  const Case cases[] = {
      {{360, 640}, 1.0, {360, 640}},     // under the budget: every device pixel
      {{360, 640}, 1.5, {540, 960}},     // exactly the budget
      {{360, 640}, 2.0, {540, 960}},     // a ratio-2 phone draws at 1.5
      {{412, 915}, 3.0, {483, 1072}},    // ratio 3: 3.4 million pixels cut to the budget
      {{607.5, 1080}, 1.0, {540, 960}},  // a desktop browser's portrait strip
      {{300, 500}, 0.0, {300, 500}},     // no ratio known: CSS pixels
      {{1, 1}, 0.25, {1, 1}},            // never below one pixel
      {{0, 640}, 2.0, {0, 0}},           // laid out to nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.css.x << "x" << c.css.y << " at " << c.ratio);
    EXPECT_EQ(DrawingBufferSize(c.css, c.ratio), c.size);
  }
}

TEST(DrawingBufferTest, ACappedSizeFitsTheBudgetWithoutWastingIt) {
  const glm::dvec2 screens[] = {{393, 851}, {390, 844}, {360, 780}, {414, 896}, {768, 1024}};
  for (const glm::dvec2 css : screens) {
    for (const double ratio : {2.0, 2.625, 2.75, 3.0, 3.5}) {
      SCOPED_TRACE(testing::Message() << css.x << "x" << css.y << " at " << ratio);
      const glm::ivec2 size = DrawingBufferSize(css, ratio);
      ASSERT_LE(double(size.x) * size.y, kMaxDrawingBufferPixels);
      // A pixel more each way would not fit: the cut is no deeper than rounding needs.
      EXPECT_GT(double(size.x + 1) * (size.y + 1), kMaxDrawingBufferPixels);
      // The aspect holds to a pixel, so the browser's upscale does not stretch the picture.
      EXPECT_NEAR(size.x / css.x * css.y, size.y, 1.0);
    }
  }
}

}  // namespace
}  // namespace engine
