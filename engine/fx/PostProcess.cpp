#include "engine/fx/PostProcess.h"

#include <algorithm>
#include <utility>

namespace engine {

std::uint32_t PostProcess::Add(Material& material, std::function<void()> beforeDraw) {
  const std::uint32_t id = _nextId++;
  _passes.push_back({id, &material, std::move(beforeDraw)});
  return id;
}

void PostProcess::Remove(std::uint32_t id) {
  // Erased in place, not swapped: the draw order is the order of adding.
  std::erase_if(_passes, [id](const Pass& p) { return p.id == id; });
}

}  // namespace engine
