/*
 * Picks a starting level by two tests in turn, the renderer's name and then the core count, and
 * falls through to High when neither holds.
 */
#include "engine/render/StartQuality.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <string>

#include <sched.h>

namespace engine::render {
namespace {

constexpr int kFewCores = 2;
constexpr int kLowQuality = 0;
constexpr int kHighQuality = 2;

}  // namespace

bool IsSoftwareRenderer(std::string_view glRenderer) {
  std::string name(glRenderer);
  // Lower case first, as the search words are; the unsigned char keeps std::tolower defined for
  // bytes above 127.
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  constexpr std::array<std::string_view, 4> kSoftware = {"llvmpipe", "softpipe", "swrast",
                                                         "software"};
  return std::any_of(kSoftware.begin(), kSoftware.end(),
                     [&](std::string_view word) { return name.find(word) != std::string::npos; });
}

int StartQualityLevel(std::string_view glRenderer, int cores) {
  if (IsSoftwareRenderer(glRenderer)) return kLowQuality;
  if (cores > 0 && cores <= kFewCores) return kLowQuality;
  return kHighQuality;
}

int UsableCpuCount() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // A failed call becomes 0, which StartQualityLevel's lower bound lets through to High.
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return CPU_COUNT(&set);
}

}  // namespace engine::render
