#pragma once
// SceneObject: a named thing in a scene with a tag, a layer, an active flag, a transform and an
// ordered list of components. Objects are made and destroyed through the World.
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Object.h"
#include "engine/scene/ComponentTypes.h"
#include "engine/scene/Transform.h"

namespace engine {

class Component;
class Scene;
class World;

class SceneObject : public Object {
 public:
  ~SceneObject() override;

  const std::string& name() const { return _name; }
  void SetName(std::string name) { _name = std::move(name); }
  const std::string& tag() const { return _tag; }
  void SetTag(std::string tag) { _tag = std::move(tag); }
  bool CompareTag(std::string_view tag) const { return _tag == tag; }
  /// 0 to 31.
  int layer() const { return _layer; }
  /// Layers outside 0..31 are refused with an error line.
  void SetLayer(int layer);

  bool activeSelf() const { return _activeSelf; }
  /// Active itself and all its ancestors.
  bool activeInHierarchy() const { return _activeInHierarchy; }
  /// Activating runs Awake (first time) and OnEnable of the components in the subtree that become
  /// active; deactivating runs their OnDisable and stops their routines.
  void SetActive(bool active);

  Transform& transform() { return _transform; }
  const Transform& transform() const { return _transform; }
  Scene& scene() const { return *_scene; }
  World& world() const { return *_world; }
  /// Destroy() has been called on it or an ancestor (it lives until the end of the frame).
  bool isDestroying() const { return _destroying; }

  /// Adds a component. On an active object Awake and OnEnable run at once; on an inactive one they
  /// wait until the object first becomes active. Start waits for the world's next start pass.
  template <class T, class... A>
  T* AddComponent(A&&... args) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponent takes a Component type");
    auto owned = std::make_unique<T>(std::forward<A>(args)...);
    T* component = owned.get();
    Attach(std::move(owned), ComponentTypes::Of<T>());
    return component;
  }

  /// Adds a component whose designer-set fields `configure(T&)` fills in before Awake runs, as a
  /// loaded scene or template would.
  template <class T, class F>
  T* AddComponentWith(F&& configure) {
    static_assert(std::is_base_of_v<Component, T>, "AddComponentWith takes a Component type");
    auto owned = std::make_unique<T>();
    configure(*owned);
    T* component = owned.get();
    Attach(std::move(owned), ComponentTypes::Of<T>());
    return component;
  }

  /// The first component of type T (or derived), or nullptr.
  template <class T>
  T* GetComponent() const;
  /// Appends its components of type T (or derived), in order.
  template <class T>
  void GetComponents(std::vector<T*>& out) const;
  /// Depth first from this object; inactive objects only with `includeInactive`.
  template <class T>
  T* GetComponentInChildren(bool includeInactive = false) const;
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const;
  /// This object, then its ancestors.
  template <class T>
  T* GetComponentInParent() const;

  const std::vector<std::unique_ptr<Component>>& components() const { return _components; }

 private:
  friend class World;
  friend class Transform;
  friend class Component;
  friend class ObjectBuilder;  // attaches components read from files before the tree wakes
  SceneObject(World& world, Scene& scene, std::string name);
  /// `type` is the id of the component's most derived type; without it, found by type_info.
  void Attach(std::unique_ptr<Component> component);
  void Attach(std::unique_ptr<Component> component, ComponentTypeId type);

  World* _world;
  Scene* _scene;
  std::string _name;
  std::string _tag = "Untagged";
  int _layer = 0;
  bool _activeSelf = true;
  bool _activeInHierarchy = true;
  bool _destroying = false;
  Transform _transform{*this};
  std::vector<std::unique_ptr<Component>> _components;
};

}  // namespace engine

// The lookups read the components' type ids.
#include "engine/scene/Component.h"

namespace engine {

template <class T>
T* SceneObject::GetComponent() const {
  const ComponentTypeId query = ComponentTypes::Of<T>();
  for (const auto& c : _components) {
    if (ComponentTypes::Is(c->_typeId, query, *c)) return ComponentTypes::Cast<T>(c.get());
  }
  return nullptr;
}

template <class T>
void SceneObject::GetComponents(std::vector<T*>& out) const {
  const ComponentTypeId query = ComponentTypes::Of<T>();
  for (const auto& c : _components) {
    if (ComponentTypes::Is(c->_typeId, query, *c)) out.push_back(ComponentTypes::Cast<T>(c.get()));
  }
}

template <class T>
T* SceneObject::GetComponentInChildren(bool includeInactive) const {
  if (!includeInactive && !_activeInHierarchy) return nullptr;
  if (T* own = GetComponent<T>()) return own;
  for (Transform* child : _transform.children()) {
    if (T* found = child->sceneObject().GetComponentInChildren<T>(includeInactive)) return found;
  }
  return nullptr;
}

template <class T>
void SceneObject::GetComponentsInChildren(std::vector<T*>& out, bool includeInactive) const {
  if (!includeInactive && !_activeInHierarchy) return;
  GetComponents<T>(out);
  for (Transform* child : _transform.children()) {
    child->sceneObject().GetComponentsInChildren<T>(out, includeInactive);
  }
}

template <class T>
T* SceneObject::GetComponentInParent() const {
  for (const Transform* t = &_transform; t != nullptr; t = t->parent()) {
    if (T* found = t->sceneObject().GetComponent<T>()) return found;
  }
  return nullptr;
}

}  // namespace engine
