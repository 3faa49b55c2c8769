#pragma once
// Component: behaviour attached to a scene object. Derive, override the hooks you need.
//
// Hooks are protected virtuals with empty defaults and only the world calls them. The world keeps
// a list per frame hook (Update, LateUpdate, FixedUpdate); a component that does not override one
// is dropped from that list the first time the empty default runs, so components without frame
// work cost nothing per frame. (So an override must not call Component::Update() itself.) One with
// nothing to do until its transform changes may pause itself (PauseUntilTransformChanges).
#include <cstdint>
#include <string>

#include "engine/core/Object.h"
#include "engine/scene/ComponentTypes.h"
#include "engine/scene/Routine.h"

namespace engine {

class SceneObject;
class Transform;
class World;
class Time;
class Collider;
struct Collision;

class Component : public Object {
 public:
  ~Component() override;

  SceneObject& sceneObject() const { return *_object; }
  Transform& transform() const;
  World& world() const { return *_world; }
  const Time& time() const;
  const std::string& name() const;

  bool enabled() const { return _enabled; }
  /// Disabling runs OnDisable (when the object is active) and keeps the routines running.
  void SetEnabled(bool enabled);
  /// Enabled, on an object active in the hierarchy.
  bool isActiveAndEnabled() const;
  /// Destroy() has been called on it or its object (it lives until the end of the frame).
  bool isDestroying() const { return _destroying; }
  /// Out of the frame hooks until its transform changes (see PauseUntilTransformChanges).
  bool pausedUntilTransformChanges() const { return _paused; }
  /// The id of its most derived type (see ComponentTypes).
  ComponentTypeId typeId() const { return _typeId; }

  /// This component as a T (its type, a base or a side class of it), or nullptr: a table read
  /// in place of a dynamic_cast.
  template <class T>
  T* As();
  template <class T>
  const T* As() const;

  template <class T>
  T* GetComponent() const;

  /// Starts `routine` owned by this component and runs it up to its first wait. Refused with an
  /// error line when the object is inactive.
  RoutineId StartRoutine(Routine routine);
  void StopRoutine(RoutineId id);
  void StopAllRoutines();

 protected:
  Component() = default;

  virtual void Awake() {}
  virtual void OnEnable() {}
  virtual void Start() {}
  virtual void Update() { _missingHooks |= kHookUpdate; }
  virtual void LateUpdate() { _missingHooks |= kHookLateUpdate; }
  virtual void FixedUpdate() { _missingHooks |= kHookFixedUpdate; }
  virtual void OnTriggerEnter(Collider& /*other*/) { _missingHooks |= kHookTriggerEnter; }
  virtual void OnTriggerExit(Collider& /*other*/) { _missingHooks |= kHookTriggerExit; }
  virtual void OnCollisionEnter(const Collision& /*collision*/) {
    _missingHooks |= kHookCollisionEnter;
  }
  virtual void OnCollisionExit(const Collision& /*collision*/) {
    _missingHooks |= kHookCollisionExit;
  }
  virtual void OnDisable() {}
  virtual void OnDestroy() {}
  virtual void OnApplicationQuit() {}

  /// Takes this component out of the frame hooks (Update, LateUpdate, FixedUpdate) until its
  /// transform, or one above it, next changes: moved, turned, scaled or re-parented. They run
  /// again, in their usual order, from the world's next hook pass after the change. For a behaviour
  /// with nothing to do until then (a spinner scaled to nothing): it then costs nothing a frame.
  void PauseUntilTransformChanges();

 public:
  // Hook bits, set by the empty defaults: the engine's dispatchers read them to skip components.
  enum HookBit : std::uint16_t {
    kHookUpdate = 1 << 0,
    kHookLateUpdate = 1 << 1,
    kHookFixedUpdate = 1 << 2,
    kHookTriggerEnter = 1 << 3,
    kHookTriggerExit = 1 << 4,
    kHookCollisionEnter = 1 << 5,
    kHookCollisionExit = 1 << 6,
  };
  /// True once the world has seen that this component does not override the hook.
  bool lacksHook(HookBit bit) const { return (_missingHooks & bit) != 0; }

 private:
  friend class SceneObject;
  friend class World;
  friend class ComponentHooks;

  SceneObject* _object = nullptr;
  World* _world = nullptr;
  std::uint64_t _creationOrder = 0;
  ComponentTypeId _typeId = 0;
  static constexpr std::uint32_t kUnlisted = ~std::uint32_t{0};
  std::uint32_t _typeSlot = kUnlisted;  // its place in the world's list of its type
  std::uint16_t _missingHooks = 0;
  bool _enabled = true;
  bool _awoken = false;
  bool _started = false;
  bool _enableCalled = false;  // OnEnable ran and OnDisable has not
  bool _destroying = false;
  bool _paused = false;      // PauseUntilTransformChanges, until the transform changes
  bool _startListed = true;  // in the world's list of components yet to start
  // The frame-hook lists holding it (HookBit bits of the three frame hooks).
  std::uint8_t _hookLists = kHookUpdate | kHookLateUpdate | kHookFixedUpdate;
};

/// The engine's door to the hooks (physics and other dispatchers call them through it).
class ComponentHooks {
 public:
  static void TriggerEnter(Component& c, Collider& other) { c.OnTriggerEnter(other); }
  static void TriggerExit(Component& c, Collider& other) { c.OnTriggerExit(other); }
  static void CollisionEnter(Component& c, const Collision& collision) {
    c.OnCollisionEnter(collision);
  }
  static void CollisionExit(Component& c, const Collision& collision) {
    c.OnCollisionExit(collision);
  }
};

}  // namespace engine

#include "engine/scene/SceneObject.h"

template <class T>
T* engine::Component::As() {
  return ComponentTypes::Is(_typeId, ComponentTypes::Of<T>(), *this) ? ComponentTypes::Cast<T>(this)
                                                                     : nullptr;
}

template <class T>
const T* engine::Component::As() const {
  return const_cast<Component*>(this)->As<T>();
}

template <class T>
T* engine::Component::GetComponent() const {
  return _object->GetComponent<T>();
}
