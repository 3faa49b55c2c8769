#pragma once
// World: the scenes, their objects and components, the clock and the frame loop.
//
// One frame, Step(unscaledDelta):
//   1. Time: the real step (clamped to Time::kMaxUnscaledDelta), scaled by timeScale.
//   2. Input systems: finger records, then finger down, update and up events.
//   3. Fixed steps, while fixedTime + fixedDeltaTime <= time: FixedUpdate of every component,
//      then the physics systems (move bodies, detect, deliver contact hooks). None at timeScale 0.
//   4. Start of every enabled component on an active object that has not started, in creation
//      order (components created during the pass start in it too).
//   5. Update, in creation order.
//   6. Routines whose wait is over resume.
//   7. Tween systems, then delayed-call systems.
//   8. LateUpdate.
//   9. Render systems (the app only).
//  10. Destruction queued during the frame: OnDisable and OnDestroy of each component, then
//  removal.
//
// Frame hooks run only for started, enabled components on objects active in the hierarchy.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/Random.h"
#include "engine/core/Settings.h"
#include "engine/core/Time.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneObject.h"

namespace engine {

class Preferences;

/// The frame stages an engine module (input, physics, tweens, renderer) can take part in.
enum class FrameStage { Input, Physics, Tweens, DelayedCalls, Render };

class WorldSystem {
 public:
  virtual ~WorldSystem() = default;
  /// Called once per frame (Physics: once per fixed step) in the order of World's frame.
  virtual void RunStage(World& world, FrameStage stage) = 0;
};

/// An engine service owned by one world (physics, tweens, input): made on first use by
/// World::Service<T>(), destroyed after every object of the world is gone.
class WorldService {
 public:
  virtual ~WorldService() = default;
};

class World {
 public:
  World();
  ~World();
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  /// The most recently made world that is still alive (scene-wide lookups of the game use it).
  static World* Active();

  Time& time() { return _time; }
  const Time& time() const { return _time; }
  EngineSettings& settings() { return _settings; }
  Random& random() { return _random; }
  /// The preferences store (in memory until the app gives one on disk).
  Preferences& preferences() { return *_preferences; }
  void SetPreferences(std::unique_ptr<Preferences> preferences);

  /// The world's T (a WorldService with a constructor taking World&), made on first use. A service
  /// that is also a WorldSystem takes part in the frame from then on.
  template <class T>
  T& Service() {
    static_assert(std::is_base_of_v<WorldService, T>, "Service<T> takes a WorldService");
    const void* key = &kServiceKey<T>;
    for (const auto& [k, service] : _services) {
      if (k == key) return static_cast<T&>(*service);
    }
    auto owned = std::make_unique<T>(*this);
    T& service = *owned;
    _services.emplace_back(key, std::move(owned));
    if constexpr (std::is_base_of_v<WorldSystem, T>) AddSystem(service);
    return service;
  }
  /// The world's T if it has been made, else nullptr.
  template <class T>
  T* FindService() const {
    for (const auto& [k, service] : _services) {
      if (k == &kServiceKey<T>) return static_cast<T*>(service.get());
    }
    return nullptr;
  }

  // Scenes -------------------------------------------------------------------------------------
  /// A new, empty, loaded scene; the first one made becomes the active scene.
  Scene& CreateScene(std::string name, int buildIndex = -1);
  Scene* activeScene() const { return _activeScene; }
  void SetActiveScene(Scene& scene);
  Scene* FindScene(std::string_view name) const;
  Scene* FindSceneByBuildIndex(int buildIndex) const;
  /// Loaded scenes in load order (the objects-surviving-loads scene, once made, among them).
  const std::vector<std::unique_ptr<Scene>>& scenes() const { return _scenes; }
  /// Destroys the scene's objects at the end of this frame and then removes the scene.
  void UnloadScene(Scene& scene);
  /// Moves a root object into the scene that no unload touches.
  void DontDestroyOnLoad(SceneObject& object);

  // Objects ------------------------------------------------------------------------------------
  /// A new active object: under `parent` (in its scene) or a root of the active scene.
  SceneObject& CreateObject(std::string name, Transform* parent = nullptr);
  SceneObject& CreateObject(std::string name, Scene& scene);
  /// Destroys at the end of the frame (the object and its subtree, or the component alone).
  void Destroy(SceneObject& object);
  void Destroy(Component& component);
  /// Destroys at once. Use with care: nothing may still hold a raw pointer to it.
  void DestroyNow(SceneObject& object);
  void DestroyNow(Component& component);

  /// Walks loaded scenes in load order, roots in order, depth first; `visit` returns false to stop.
  template <class F>
  void ForEachObject(F&& visit, bool includeInactive = false) const {
    for (const auto& scene : _scenes) {
      if (!scene->_loaded) continue;
      for (std::size_t i = 0; i < scene->_roots.size(); ++i) {
        if (!Walk(*scene->_roots[i], visit, includeInactive)) return;
      }
    }
  }
  /// The first component of type T (or derived) in the order of ForEachObject, on an object
  /// active in the hierarchy (or any, with includeInactive). Costs about the number of T.
  template <class T>
  T* FindFirstObjectByType(bool includeInactive = false) const {
    Component* found = FirstOfType(ComponentTypes::Of<T>(), includeInactive);
    return found != nullptr ? ComponentTypes::Cast<T>(found) : nullptr;
  }
  /// Appends the components of type T (or derived) in the order of ForEachObject (and on each
  /// object in its order), on objects active in the hierarchy (or all, with includeInactive).
  /// Costs about the number of T.
  template <class T>
  void FindObjectsByType(std::vector<T*>& out, bool includeInactive = false) const {
    for (Component* c : AllOfType(ComponentTypes::Of<T>(), includeInactive))
      out.push_back(ComponentTypes::Cast<T>(c));
  }
  /// The same components as FindObjectsByType<T>, appended as components: for an interface
  /// beside Component, where the caller needs the component too.
  template <class T>
  void FindComponentsByType(std::vector<Component*>& out, bool includeInactive = false) const {
    const std::vector<Component*>& found = AllOfType(ComponentTypes::Of<T>(), includeInactive);
    out.insert(out.end(), found.begin(), found.end());
  }
  /// The first active object with this name, or nullptr.
  SceneObject* FindObject(std::string_view name) const;
  /// Calls `each(Transform&)` for every watched transform (Transform::AddWatcher) changed since
  /// the last take, then empties the list. `each` must not destroy objects.
  template <class F>
  void TakeMovedTransforms(F&& each) {
    // By index: a transform changed inside `each` is listed behind and taken in the same pass.
    for (std::size_t i = 0; i < _moved.size(); ++i)
      each(*_moved[i]);
    for (Transform* t : _moved)
      t->_movedAt = -1;
    _moved.clear();
  }

  // Frame ----------------------------------------------------------------------------------------
  /// Runs one frame of `unscaledDelta` real seconds (see the top of this file).
  void Step(float unscaledDelta);
  /// Runs OnApplicationQuit of every component (the app calls it once before it closes).
  void Quit();
  void AddSystem(WorldSystem& system);
  void RemoveSystem(WorldSystem& system);

  // Routines (components start them through Component::StartRoutine).
  RoutineId StartRoutine(Component& owner, Routine routine);
  void StopRoutine(RoutineId id);
  void StopRoutines(const Component& owner);
  /// Routines started and not finished.
  std::size_t routineCount() const;

 private:
  friend class SceneObject;
  friend class Component;
  friend class Transform;

  struct RoutineSlot {
    detail::RoutineHandle handle;
    ObjectHandle owner;
    std::uint32_t serial = 0;
    bool running = false;
    bool stopRequested = false;
  };
  // A frame-hook list, in creation order (`order`), which woken components keep when they return.
  struct HookEntry {
    Ref<Component> ref;
    std::uint64_t order = 0;
  };
  struct HookList {
    std::vector<HookEntry> items;
    bool dirty = false;
  };
  struct PendingDestroy {
    Object* object = nullptr;
    ObjectHandle handle;
    bool isSceneObject = false;
  };
  // The live components of one most derived type. Kept in the order of ForEachObject while
  // `sorted`; one taken out leaves a hole (nullptr) until the next compaction, and the last
  // entry is never a hole.
  struct TypeList {
    std::vector<Component*> items;
    std::size_t holes = 0;
    bool sorted = true;
    bool listed = false;  // in _typesPresent
  };

  template <class F>
  static bool Walk(SceneObject& object, F& visit, bool includeInactive) {
    if (!includeInactive && !object._activeInHierarchy) return true;
    if (!visit(object)) return false;
    const auto& children = object._transform._children;
    for (std::size_t i = 0; i < children.size(); ++i) {
      if (!Walk(children[i]->_owner, visit, includeInactive)) return false;
    }
    return true;
  }

  void OnComponentAttached(Component& component);
  void OnComponentGone(Component& component);
  /// The object's subtree moved among the others: the lists of its components' types re-sort.
  void MarkOrderChanged(SceneObject& object);
  /// Whether `a` comes before `b` in the order of ForEachObject (scenes, roots, depth first),
  /// and on one object in its order.
  static bool Before(const Component& a, const Component& b);
  static void Compact(TypeList& list);
  void Settle(TypeList& list) const;
  Component* FirstOfType(ComponentTypeId query, bool includeInactive) const;
  /// Valid until the next call.
  const std::vector<Component*>& AllOfType(ComponentTypeId query, bool includeInactive) const;
  void SetActive(SceneObject& object, bool active);
  void RefreshActive(SceneObject& object, bool parentActive);
  void SetComponentEnabled(Component& component, bool enabled);
  /// The component just came into play (enabled, on an active object): it rejoins the hook
  /// lists and the start list it left while out of play, at its place in creation order.
  void ComeIntoPlay(Component& component);
  /// Puts `entry` into `items` at its place in creation order among [from, to).
  static void InsertInOrder(std::vector<HookEntry>& items, std::size_t from, std::size_t to,
                            HookEntry entry);
  /// Merges `adding` (in creation order) into `items` (the same); `adding` is left moved from.
  static void MergeInOrder(std::vector<HookEntry>& items, std::vector<HookEntry>& adding);
  void AdmitToStart();
  void RunStarts();
  void RunHook(HookList& list, void (Component::*hook)(), Component::HookBit bit);
  void Pause(Component& component);
  /// The object's transform changed: its paused components return at the next hook pass.
  void WakePaused(SceneObject& object);
  /// A watched transform changed (Transform::AddWatcher): listed until TakeMovedTransforms.
  void NoteMoved(Transform& transform);
  /// Its last watcher left: it leaves the list, which must never hold a transform gone since.
  void ForgetMoved(Transform& transform);
  /// Puts the woken components back into the hook lists they left, in creation order.
  void AdmitWoken();
  void RunRoutines();
  bool IsDue(const detail::Wait& wait) const;
  void RunSystems(FrameStage stage);
  void ProcessDestroyQueue();
  void MarkDestroying(SceneObject& object);
  void RunDestroyHooks(SceneObject& object);
  void RunDestroyHooks(Component& component);
  void DeleteObject(SceneObject& object);
  void DetachFromParent(SceneObject& object);
  void SetSceneRecursive(SceneObject& object, Scene& scene);
  void RemoveUnloadedScenes();
  friend void detail::BeginWait(detail::RoutineHandle, detail::Wait);

  template <class T>
  static constexpr char kServiceKey = 0;

  Time _time;
  EngineSettings _settings;
  Random _random;
  std::unique_ptr<Preferences> _preferences;
  std::vector<std::unique_ptr<Scene>> _scenes;
  Scene* _activeScene = nullptr;
  Scene* _persistentScene = nullptr;
  std::vector<WorldSystem*> _systems;
  std::vector<std::pair<const void*, std::unique_ptr<WorldService>>> _services;

  HookList _update;
  HookList _lateUpdate;
  HookList _fixedUpdate;
  std::vector<Ref<Component>> _woken;
  std::vector<Transform*> _moved;  // watched transforms changed since the last take
  std::vector<HookEntry> _admitting;
  // Components yet to start, in creation order. One out of play leaves it (and every hook list)
  // until it comes back into play, so that pooled and hidden objects cost nothing per frame.
  std::vector<HookEntry> _pendingStart;
  std::vector<HookEntry> _startAdmitting;  // came into play since the last start pass
  // The pass under way, so that one coming into play later in its order joins it as it would
  // have had it never left: the start pass (index), or a hook list (index, end, bit).
  static constexpr std::size_t kNoPass = ~std::size_t{0};
  std::size_t _startingAt = kNoPass;
  HookList* _running = nullptr;
  Component::HookBit _runningBit = Component::kHookUpdate;
  std::size_t _runningAt = 0;
  std::size_t _runningEnd = 0;
  std::vector<RoutineSlot> _routines;
  std::uint32_t _routineSerial = 0;
  std::vector<PendingDestroy> _destroyQueue;
  // By ComponentTypeId; settling (compaction, sorting) happens in the const lookups.
  mutable std::vector<TypeList> _typeLists;
  std::vector<ComponentTypeId> _typesPresent;  // the ids of the lists made so far
  mutable std::vector<Component*> _found;      // AllOfType's answer
  mutable std::vector<Component*> _merged;     // and its room to merge in
  std::uint64_t _creationCounter = 0;
  std::uint64_t _sceneCounter = 0;
  bool _hasUnloadedScenes = false;
};

}  // namespace engine
