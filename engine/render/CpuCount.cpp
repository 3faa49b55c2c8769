#include "engine/render/CpuCount.h"

#ifdef __EMSCRIPTEN__
#include <thread>
#else
#include <sched.h>
#endif

namespace engine::render {

int UsableCpuCount() {
#ifdef __EMSCRIPTEN__
  // A page has no affinity mask: the browser's own count (navigator.hardwareConcurrency).
  return static_cast<int>(std::thread::hardware_concurrency());
#else
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) != 0) return 0;
  return CPU_COUNT(&set);
#endif
}

}  // namespace engine::render
