/*
 * Checks the starting quality chosen from a renderer name and core count, and separately that the
 * machine reports a usable count.
 */
#include "engine/render/StartQuality.h"

#include <gtest/gtest.h>

namespace {

TEST(StartQualityTest, SoftwareGlOrTwoCoresStartLowAndEverythingElseHigh) {
  struct Case {
    const char* renderer;
    int cores;
    int quality;
  };
  // The Radeon row contains "LLVM" yet expects 2, so matching that word alone would fail; three
  // cores against two pins the cutoff.
  const Case cases[] = {
      {"llvmpipe (LLVM 15.0.6, 256 bits)", 16, 0},
      {"softpipe", 8, 0},
      {"Software Rasterizer", 8, 0},
      {"Mesa X11 SWRAST", 4, 0},
      {"Mali-G78", 2, 0},
      {"Mali-G78", 1, 0},
      {"Mali-G78", 3, 2},
      {"AMD Radeon RX 6600 (radeonsi, navi23, LLVM 15.0.6)", 16, 2},
      {"Mali-G78", 0, 2},  // an unknown count is not held against the machine
      {"", 8, 2},          // nor an unknown renderer
  };
  for (const Case& c : cases) {
    EXPECT_EQ(engine::render::StartQualityLevel(c.renderer, c.cores), c.quality)
        << c.renderer << ", " << c.cores << " cores";
  }
}

TEST(StartQualityTest, TheUsableCoresAreCounted) {
  // The exact count varies by machine, so only the lower bound is checked.
  EXPECT_GE(engine::render::UsableCpuCount(), 1);
}

}  // namespace
