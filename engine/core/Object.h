#pragma once
// Identity of engine objects (scene objects and components).
//
// Every object takes a slot in one table; a handle is (slot, generation). Deleting the object
// bumps the slot's generation, so every handle (and every Ref) to it reads as gone from then on,
// and the slot is reused without confusing old handles with the new occupant.
#include <cstdint>

namespace engine {

struct ObjectHandle {
  std::uint32_t slot = 0;  // 0: no object
  std::uint32_t generation = 0;
  bool operator==(const ObjectHandle&) const = default;
};

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  const ObjectHandle& handle() const { return _handle; }
  /// True while `handle` names an object that has not been deleted yet.
  static bool IsLive(const ObjectHandle& handle);
  /// Number of live objects (for leak checks in tests and benchmarks).
  static std::uint32_t LiveCount();

 private:
  ObjectHandle _handle;
};

}  // namespace engine
