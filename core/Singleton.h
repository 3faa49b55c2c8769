#pragma once
// Singleton<T>: base of the scene-unique components (game controller, event hub, managers).
//
// One registered instance per T. A reference to a destroyed component counts as empty, so a new
// scene's component registers itself again without anyone clearing the old one.
#include <string>

#include "engine/core/Log.h"
#include "engine/scene/Ref.h"
#include "engine/scene/TypeName.h"
#include "engine/scene/World.h"

namespace Core {

template <class T>
class Singleton : public engine::Component {
 public:
  /// The registered instance; while there is none, searches the loaded scenes for an active T
  /// and registers what it finds (which may be nothing). Writes no line.
  static T* Instance() {
    if (!_instance) {
      engine::World* world = engine::World::Active();
      _instance = world != nullptr ? world->FindFirstObjectByType<T>() : nullptr;
    }
    return _instance.Get();
  }

  /// The registered instance, or nullptr: no search and no line (for calls on every hit).
  static T* Registered() { return _instance.Get(); }

  /// The registered instance without any search; with none, a warning line and nullptr.
  static T* Request() {
    if (!_instance) {
      engine::Log::Warning("There is no instance of " + engine::SimpleTypeName<T>() +
                           " in the scene");
      return nullptr;
    }
    return _instance.Get();
  }

  /// The registered instance; with none, makes an object named after T's qualified name with a
  /// new T on it.
  static T* ForceRequest() {
    if (!_instance) {
      engine::World* world = engine::World::Active();
      if (world == nullptr) return nullptr;
      engine::SceneObject& object = world->CreateObject(engine::QualifiedTypeName<T>());
      _instance = object.AddComponent<T>();  // its Awake registers it as well
    }
    return _instance.Get();
  }

 protected:
  /// Registers this component, or destroys it (the component alone, at the end of the frame)
  /// when another one is registered. Subclasses that override call this first.
  void Awake() override {
    T* self = static_cast<T*>(this);
    if (!_instance) {
      _instance = self;
    } else if (_instance.Get() != self) {
      world().Destroy(*this);
    }
  }

 private:
  static inline engine::Ref<T> _instance;
};

}  // namespace Core
