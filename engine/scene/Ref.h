#pragma once
// Ref<T>: a reference to a scene object or component that may outlive it.
// It reads as empty once its target has been deleted (a destroyed object is deleted at the end of
// the frame in which it was destroyed, or at once by DestroyNow).
#include <cassert>
#include <type_traits>

#include "engine/core/Object.h"

namespace engine {

template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : _target(target), _handle(target != nullptr ? Handle(target) : ObjectHandle{}) {}
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.Get())) {}

  /// The target, or nullptr once it has been deleted.
  T* Get() const { return Object::IsLive(_handle) ? _target : nullptr; }
  T* operator->() const {
    T* target = Get();
    assert(target != nullptr && "Ref is empty: test it (if (ref)) before using it");
    return target;
  }
  T& operator*() const { return *operator->(); }
  explicit operator bool() const { return Get() != nullptr; }
  bool operator==(const Ref& other) const { return Get() == other.Get(); }
  bool operator==(const T* other) const { return Get() == other; }
  bool operator==(std::nullptr_t) const { return Get() == nullptr; }

  void Reset() { *this = Ref(); }

 private:
  static ObjectHandle Handle(T* target) { return static_cast<const Object*>(target)->handle(); }

  T* _target = nullptr;
  ObjectHandle _handle;
};

}  // namespace engine
