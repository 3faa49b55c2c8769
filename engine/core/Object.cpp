/*
 * Hands out object slots from one shared table and tells live handles from stale ones by comparing
 * generations.
 */
#include "engine/core/Object.h"

#include <vector>

namespace engine {
namespace {

// Main thread only, like everything in the engine.
struct ObjectTable {
  std::vector<std::uint32_t> generations{1};  // slot 0 stays unused
  std::vector<std::uint32_t> freeSlots;
  std::uint32_t live = 0;
};

ObjectTable& Table() {
  // Built during the first Object constructor at the latest, so it outlives objects with static
  // lifetime.
  static ObjectTable table;
  return table;
}

}  // namespace

Object::Object() {
  ObjectTable& t = Table();
  if (!t.freeSlots.empty()) {
    _handle.slot = t.freeSlots.back();
    t.freeSlots.pop_back();
  } else {
    _handle.slot = static_cast<std::uint32_t>(t.generations.size());
    t.generations.push_back(1);
  }
  _handle.generation = t.generations[_handle.slot];
  ++t.live;
}

Object::~Object() {
  ObjectTable& t = Table();
  // If slot 1 was at generation 1 it is now at 2: the old handle {1, 1} no longer matches, and the
  // next object takes the slot as {1, 2}.
  ++t.generations[_handle.slot];
  t.freeSlots.push_back(_handle.slot);
  --t.live;
}

bool Object::IsLive(const ObjectHandle& handle) {
  const ObjectTable& t = Table();
  return handle.slot != 0 && handle.slot < t.generations.size() &&
         t.generations[handle.slot] == handle.generation;
}

std::uint32_t Object::LiveCount() {
  return Table().live;
}

}  // namespace engine
