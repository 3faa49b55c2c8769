/*
 * Keeps the life of scene objects and their components: creation, activation, the frame's hooks,
 * routines, type lookups and destruction. Step drives a frame in a fixed order and empties the
 * destroy queue last, so Destroy only marks and queues until then. Components sit in per-type
 * lists for lookups and in per-hook lists, sorted by creation, for calls; one that is paused or
 * out of play drops out of its hook lists and returns through _woken. Hooks may delete objects or
 * grow these vectors, so the passes go by index and look again through a Ref after a call.
 */
#include "engine/scene/World.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"

namespace engine {
namespace {
// Built on the first call, so a World made during static initialisation elsewhere still finds the
// list constructed.
std::vector<World*>& LiveWorlds() {
  static std::vector<World*> worlds;
  return worlds;
}
}  // namespace

World::World() : _preferences(Preferences::InMemory()) {
  LiveWorlds().push_back(this);
  _update.items.reserve(256);
  _lateUpdate.items.reserve(64);
  _fixedUpdate.items.reserve(64);
  _pendingStart.reserve(256);
  _startAdmitting.reserve(64);
  _woken.reserve(64);
  _routines.reserve(64);
  _destroyQueue.reserve(64);
}

World::~World() {
  // Tear down like an unload of every scene: hooks first, then memory.
  for (auto& scene : _scenes) {
    // DestroyNow takes the object off the root list, so the back is taken until none is left. A
    // hook that adds roots to this scene prolongs the loop.
    while (!scene->_roots.empty())
      DestroyNow(*scene->_roots.back());
  }
  // The slots own their coroutine frames through raw handles, so a frame still held here has to be
  // freed by hand.
  for (RoutineSlot& slot : _routines) {
    if (slot.handle) slot.handle.destroy();
  }
  // Services go last, newest first: components used them while they were destroyed.
  _systems.clear();
  while (!_services.empty())
    _services.pop_back();
  auto& worlds = LiveWorlds();
  worlds.erase(std::remove(worlds.begin(), worlds.end(), this), worlds.end());
}

// The newest world still alive, or nullptr. With A and then B made, this is B; once B is destroyed
// it is A again.
World* World::Active() {
  auto& worlds = LiveWorlds();
  return worlds.empty() ? nullptr : worlds.back();
}

// Null is ignored and the current preferences stay.
void World::SetPreferences(std::unique_ptr<Preferences> preferences) {
  if (preferences) _preferences = std::move(preferences);
}

// Scenes ---------------------------------------------------------------------------------------

Scene& World::CreateScene(std::string name, int buildIndex) {
  // Each scene is held by pointer, so references to scenes stay valid when _scenes grows.
  _scenes.push_back(std::make_unique<Scene>(std::move(name), buildIndex));
  Scene& scene = *_scenes.back();
  // Before ranks objects of different scenes by this number.
  scene._loadOrder = ++_sceneCounter;
  if (_activeScene == nullptr) _activeScene = &scene;
  return scene;
}

void World::SetActiveScene(Scene& scene) {
  if (scene._loaded) _activeScene = &scene;
}

// The first match in creation order. A scene being unloaded is no longer found, even while its
// objects still wait for destruction.
Scene* World::FindScene(std::string_view name) const {
  for (const auto& scene : _scenes) {
    if (scene->_loaded && scene->_name == name) return scene.get();
  }
  return nullptr;
}

Scene* World::FindSceneByBuildIndex(int buildIndex) const {
  for (const auto& scene : _scenes) {
    if (scene->_loaded && scene->_buildIndex == buildIndex) return scene.get();
  }
  return nullptr;
}

void World::UnloadScene(Scene& scene) {
  if (!scene._loaded || &scene == _persistentScene) return;
  scene._loaded = false;
  _hasUnloadedScenes = true;
  // Destroy only marks and queues, so _roots does not change under this loop. The scene itself
  // goes after the queue has emptied it.
  for (SceneObject* root : scene._roots)
    Destroy(*root);
  // The oldest loaded scene takes over, leaving out the persistent one; with none left there is no
  // active scene.
  if (_activeScene == &scene) {
    _activeScene = nullptr;
    for (const auto& other : _scenes) {
      if (other->_loaded && other.get() != _persistentScene) {
        _activeScene = other.get();
        break;
      }
    }
  }
}

void World::DontDestroyOnLoad(SceneObject& object) {
  if (object._transform._parent != nullptr) {
    Log::Warning("DontDestroyOnLoad only works for root objects: '" + object.name() + "'");
    return;
  }
  if (_persistentScene == nullptr) _persistentScene = &CreateScene("DontDestroyOnLoad", -1);
  if (&object.scene() == _persistentScene) return;
  // Detaching comes before the scene changes: for a root it searches the root list of the scene
  // the object still points to.
  DetachFromParent(object);
  SetSceneRecursive(object, *_persistentScene);
  auto& roots = _persistentScene->_roots;
  object._transform.TakeOrderAfter(roots.empty() ? nullptr : &roots.back()->_transform);
  roots.push_back(&object);
  // The scene's load order is part of the sort key in Before, so the whole subtree may now stand
  // elsewhere in the type lists.
  MarkOrderChanged(object);
}

void World::RemoveUnloadedScenes() {
  if (!_hasUnloadedScenes) return;
  _hasUnloadedScenes = false;
  std::erase_if(_scenes,
                [](const std::unique_ptr<Scene>& s) { return !s->_loaded && s->_roots.empty(); });
}

// Objects --------------------------------------------------------------------------------------

SceneObject& World::CreateObject(std::string name, Transform* parent) {
  if (parent != nullptr) {
    // Made as a root of the parent's scene first, then moved. The false keeps the local position,
    // rotation and scale as they are, so the object starts at the parent's origin.
    SceneObject& object = CreateObject(std::move(name), parent->_owner.scene());
    object._transform.SetParent(parent, false);
    return object;
  }
  if (_activeScene == nullptr) CreateScene("Untitled", -1);
  return CreateObject(std::move(name), *_activeScene);
}

SceneObject& World::CreateObject(std::string name, Scene& target) {
  // An unloading scene takes no new objects: they would outlive it.
  Scene& scene = target._loaded || _activeScene == nullptr ? target : *_activeScene;
  // A plain new: the hierarchy holds the object from here on and DeleteObject frees it.
  auto* object = new SceneObject(*this, scene, std::move(name));
  // The order is taken before the object is listed, while back() is still the root before it.
  object->_transform.TakeOrderAfter(scene._roots.empty() ? nullptr
                                                         : &scene._roots.back()->_transform);
  scene._roots.push_back(object);
  return *object;
}

// Marks the whole subtree, so that a later Destroy on a child or component in it returns at once
// instead of queueing it again.
void World::MarkDestroying(SceneObject& object) {
  object._destroying = true;
  for (const auto& c : object._components)
    c->_destroying = true;
  for (Transform* child : object._transform._children)
    MarkDestroying(child->_owner);
}

void World::Destroy(SceneObject& object) {
  if (object._destroying) return;
  MarkDestroying(object);
  _destroyQueue.push_back({&object, object.handle(), true});
}

void World::Destroy(Component& component) {
  if (component._destroying) return;
  component._destroying = true;
  _destroyQueue.push_back({&component, component.handle(), false});
}

// Each flag is cleared before its hook runs, so a nested call cannot run the hook twice. OnDisable
// needs an earlier OnEnable and OnDestroy an earlier Awake: a component that never woke gets
// neither.
void World::RunDestroyHooks(Component& component) {
  StopRoutines(component);
  const Ref<Component> alive(&component);
  if (component._enableCalled) {
    component._enableCalled = false;
    component.OnDisable();
  }
  if (alive && component._awoken) {
    component._awoken = false;  // marks the hooks as done
    component.OnDestroy();
  }
}

void World::RunDestroyHooks(SceneObject& object) {
  // Index loops: a hook may add components or children, or destroy others. One it deletes at
  // once has left its list; this object may go too.
  const Ref<SceneObject> alive(&object);
  for (std::size_t i = 0; i < object._components.size();) {
    const Ref<Component> component(object._components[i].get());
    RunDestroyHooks(*component);
    if (!alive) return;
    // Step on only if the component is still there; if it was deleted, the next one has moved into
    // slot i.
    if (component) ++i;
  }
  for (std::size_t i = 0; i < object._transform._children.size();) {
    const Ref<SceneObject> child(&object._transform._children[i]->_owner);
    RunDestroyHooks(*child);
    if (!alive) return;
    if (child) ++i;
  }
}

// Takes the object out of its parent's children or its scene's roots. It is then in neither list,
// so the caller must list it again or delete it. The others keep their _siblingOrder, which still
// rises.
void World::DetachFromParent(SceneObject& object) {
  Transform& t = object._transform;
  if (t._parent != nullptr) {
    auto& siblings = t._parent->_children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), &t), siblings.end());
    t._parent = nullptr;
  } else {
    auto& roots = object._scene->_roots;
    roots.erase(std::remove(roots.begin(), roots.end(), &object), roots.end());
  }
}

void World::SetSceneRecursive(SceneObject& object, Scene& scene) {
  object._scene = &scene;
  for (Transform* child : object._transform._children)
    SetSceneRecursive(child->_owner, scene);
}

// Frees memory without running hooks, so RunDestroyHooks comes first, and the object must already
// be off its parent's or scene's list. With children A and B the order is B, A, then the object.
void World::DeleteObject(SceneObject& object) {
  // Children first, so that no object outlives its parent even for a moment.
  while (!object._transform._children.empty()) {
    SceneObject& child = object._transform._children.back()->_owner;
    object._transform._children.pop_back();
    child._transform._parent = nullptr;
    DeleteObject(child);
  }
  delete &object;
}

void World::DestroyNow(SceneObject& object) {
  const Ref<SceneObject> alive(&object);
  // Marked before the hooks run, so a hook that calls Destroy on part of this subtree queues
  // nothing.
  MarkDestroying(object);
  RunDestroyHooks(object);
  if (!alive) return;  // a hook destroyed it already
  DetachFromParent(object);
  DeleteObject(object);
}

void World::DestroyNow(Component& component) {
  const Ref<Component> alive(&component);
  component._destroying = true;
  RunDestroyHooks(component);
  if (!alive) return;
  auto& list = component._object->_components;
  // Searched by address after the hooks, since they may have added or removed components and
  // shifted the positions.
  auto it = std::find_if(list.begin(), list.end(), [&](const std::unique_ptr<Component>& c) {
    return c.get() == &component;
  });
  if (it == list.end()) return;
  OnComponentGone(component);  // before its destructors run
  list.erase(it);
}

void World::ProcessDestroyQueue() {
  // Hooks may destroy more; those go in this same pass.
  for (std::size_t i = 0; i < _destroyQueue.size(); ++i) {
    // A copy, because a hook that calls Destroy can grow the queue and move its entries.
    const PendingDestroy item = _destroyQueue[i];
    // The handle is checked before the pointer is used: something queued here may since have been
    // deleted by DestroyNow.
    if (!Object::IsLive(item.handle)) continue;
    if (item.isSceneObject) {
      DestroyNow(*static_cast<SceneObject*>(item.object));
    } else {
      DestroyNow(*static_cast<Component*>(item.object));
    }
  }
  _destroyQueue.clear();
  RemoveUnloadedScenes();
}

SceneObject* World::FindObject(std::string_view name) const {
  SceneObject* found = nullptr;
  ForEachObject([&](SceneObject& o) {
    if (o.name() == name) found = &o;
    return found == nullptr;
  });
  return found;
}

// Lookups by type --------------------------------------------------------------------------------

namespace {
// 0 for a root, 1 for its child, and so on; it walks the whole chain of parents.
int Depth(const Transform* t) {
  int depth = 0;
  for (; t->parent() != nullptr; t = t->parent())
    ++depth;
  return depth;
}
}  // namespace

// The order of the type lists: scenes by load order, then the hierarchy from top to bottom with a
// parent before its children, then creation order within one object.
bool World::Before(const Component& a, const Component& b) {
  const SceneObject& x = *a._object;
  const SceneObject& y = *b._object;
  if (&x == &y) return a._creationOrder < b._creationOrder;
  if (x._scene != y._scene) return x._scene->_loadOrder < y._scene->_loadOrder;
  const Transform* tx = &x._transform;
  const Transform* ty = &y._transform;
  const int depthX = Depth(tx);
  const int depthY = Depth(ty);
  // Lift the deeper one to the other's level. At depths 3 and 1, tx climbs two parents and ty
  // stays.
  for (int d = depthX; d > depthY; --d)
    tx = tx->_parent;
  for (int d = depthY; d > depthX; --d)
    ty = ty->_parent;
  if (tx == ty) return depthX < depthY;  // one is the other's ancestor: it comes first
  // Climb together until both have the same parent, or are both roots. Sibling orders can be
  // compared only within one such list.
  while (tx->_parent != ty->_parent) {
    tx = tx->_parent;
    ty = ty->_parent;
  }
  return tx->_siblingOrder < ty->_siblingOrder;
}

// Closes the holes in place and keeps the order. [A, null, B] becomes [A, B], and B's slot goes
// from 2 to 1, so that OnComponentGone still finds it.
void World::Compact(TypeList& list) {
  std::size_t kept = 0;
  for (Component* c : list.items) {
    if (c == nullptr) continue;
    c->_typeSlot = static_cast<std::uint32_t>(kept);
    list.items[kept++] = c;
  }
  list.items.resize(kept);
  list.holes = 0;
}

void World::Settle(TypeList& list) const {
  // Holes go first: the comparison below dereferences every entry.
  if (list.holes > 0) Compact(list);
  if (list.sorted) return;
  const auto before = [](const Component* a, const Component* b) { return Before(*a, *b); };
  // The flag only says that the order may have changed. When the check finds it intact, the sort
  // and the rewriting of slots are skipped.
  if (!std::is_sorted(list.items.begin(), list.items.end(), before)) {
    std::sort(list.items.begin(), list.items.end(), before);
    for (std::size_t i = 0; i < list.items.size(); ++i)
      list.items[i]->_typeSlot = static_cast<std::uint32_t>(i);
  }
  list.sorted = true;
}

namespace {
// Objects of a scene being unloaded are hidden at once, even from a lookup that includes inactive
// ones.
bool Visible(const SceneObject& object, bool includeInactive) {
  return object.scene().isLoaded() && (includeInactive || object.activeInHierarchy());
}
}  // namespace

Component* World::FirstOfType(ComponentTypeId query, bool includeInactive) const {
  Component* first = nullptr;
  for (const ComponentTypeId type : _typesPresent) {
    TypeList& list = _typeLists[type];
    // The last entry is never a hole: a live sample of the type.
    if (list.items.empty() || !ComponentTypes::Is(type, query, *list.items.back())) continue;
    Settle(list);
    for (Component* c : list.items) {
      if (!Visible(*c->_object, includeInactive)) continue;
      // The list is sorted, so its first visible entry is the earliest of this type; it then
      // competes with those of the other matching types.
      if (first == nullptr || Before(*c, *first)) first = c;
      break;
    }
  }
  return first;
}

const std::vector<Component*>& World::AllOfType(ComponentTypeId query, bool includeInactive) const {
  const auto before = [](const Component* a, const Component* b) { return Before(*a, *b); };
  // The result lives in this shared buffer: the next call overwrites it, so a caller that needs it
  // longer must copy it.
  _found.clear();
  for (const ComponentTypeId type : _typesPresent) {
    TypeList& list = _typeLists[type];
    if (list.items.empty() || !ComponentTypes::Is(type, query, *list.items.back())) continue;
    Settle(list);
    const std::size_t start = _found.size();
    for (Component* c : list.items) {
      if (Visible(*c->_object, includeInactive)) _found.push_back(c);
    }
    // Each list is in order; a base type's query merges several.
    if (start > 0 && _found.size() > start && before(_found[start], _found[start - 1])) {
      _merged.resize(_found.size());
      const auto mid = _found.begin() + static_cast<std::ptrdiff_t>(start);
      std::merge(_found.begin(), mid, mid, _found.end(), _merged.begin(), before);
      // Swapping keeps the capacity of both buffers for later lookups.
      _found.swap(_merged);
    }
  }
  return _found;
}

// Only flags the lists; the sorting waits until Settle needs them. Children are included because
// their place depends on their ancestors'.
void World::MarkOrderChanged(SceneObject& object) {
  for (const auto& c : object._components)
    _typeLists[c->_typeId].sorted = false;
  for (Transform* child : object._transform._children)
    MarkOrderChanged(child->_owner);
}

void World::OnComponentGone(Component& component) {
  if (component._paused) {
    component._paused = false;
    --component._object->_transform._pausedComponents;
  }
  // Already taken out, so a second call does nothing more.
  if (component._typeSlot == Component::kUnlisted) return;
  TypeList& list = _typeLists[component._typeId];
  assert(list.items[component._typeSlot] == &component && "type list out of step");
  // A hole instead of an erase, which would shift every later entry and make its _typeSlot wrong.
  list.items[component._typeSlot] = nullptr;
  component._typeSlot = Component::kUnlisted;
  ++list.holes;
  // Trailing holes go at once. The lookups and OnComponentAttached dereference back(), so the last
  // entry must be a live component.
  while (!list.items.empty() && list.items.back() == nullptr) {
    list.items.pop_back();
    --list.holes;
  }
  // Many holes (a level unloading, a burst of nails gone): close them before the list grows.
  constexpr std::size_t kHolesBeforeCompaction = 32;
  // Both limits must be passed: 40 holes among 70 entries are closed, 40 among 100 stay until a
  // lookup settles the list.
  if (list.holes > kHolesBeforeCompaction && list.holes * 2 > list.items.size()) Compact(list);
}

// Lifecycle ------------------------------------------------------------------------------------

void World::OnComponentAttached(Component& component) {
  component._creationOrder = ++_creationCounter;
  const ComponentTypeId type = component._typeId;
  if (type >= _typeLists.size()) _typeLists.resize(ComponentTypes::count());
  // Not to be used after Awake below: that hook may attach a component of a new type and resize
  // _typeLists.
  TypeList& list = _typeLists[type];
  if (!list.listed) {
    list.listed = true;
    _typesPresent.push_back(type);
  }
  // The list stays sorted if the newcomer belongs after the last entry. Otherwise, as when it
  // joins an object higher in the hierarchy, the next lookup sorts.
  if (list.sorted && !list.items.empty() && !Before(*list.items.back(), component))
    list.sorted = false;
  component._typeSlot = static_cast<std::uint32_t>(list.items.size());
  list.items.push_back(&component);
  const Ref<Component> ref(&component);
  // The creation counter rises, so appending keeps each of these lists in creation order.
  _update.items.push_back({ref, component._creationOrder});
  _lateUpdate.items.push_back({ref, component._creationOrder});
  _fixedUpdate.items.push_back({ref, component._creationOrder});
  _pendingStart.push_back({ref, component._creationOrder});
  if (!component._object->_activeInHierarchy) return;  // wakes when the object first activates
  // Set before the call, so that a change of activity made inside Awake does not wake the
  // component again.
  component._awoken = true;
  component.Awake();
  // Awake may have deleted, disabled or already enabled the component, or switched its object off,
  // so everything is checked again.
  if (ref && component._enabled && !component._enableCalled &&
      component._object->_activeInHierarchy) {
    component._enableCalled = true;
    component.OnEnable();
  }
}

void World::SetActive(SceneObject& object, bool active) {
  if (object._activeSelf == active) return;
  object._activeSelf = active;
  const Transform* parent = object._transform._parent;
  // A root counts as having an active parent.
  RefreshActive(object, parent == nullptr || parent->_owner._activeInHierarchy);
}

void World::RefreshActive(SceneObject& object, bool parentActive) {
  const bool now = parentActive && object._activeSelf;
  if (now == object._activeInHierarchy) return;  // nothing below changes either
  object._activeInHierarchy = now;
  const Ref<SceneObject> alive(&object);
  // A hook may delete its component (which leaves the list) or the whole object.
  for (std::size_t i = 0; i < object._components.size();) {
    Component& c = *object._components[i];
    const Ref<Component> component(&c);
    if (now) {
      // Waking needs only an active object: a disabled component gets Awake too, but not OnEnable.
      if (!c._awoken && !c._destroying) {
        c._awoken = true;
        c.Awake();
      }
      if (component && c._awoken && c._enabled && !c._enableCalled && object._activeInHierarchy) {
        c._enableCalled = true;
        // Before OnEnable, because that hook may delete c.
        ComeIntoPlay(c);
        c.OnEnable();
      }
    } else {
      if (c._enableCalled) {
        c._enableCalled = false;
        c.OnDisable();
      }
      // Deactivating an object ends its components' routines. SetComponentEnabled does not, so
      // disabling a component alone leaves them running.
      if (component) StopRoutines(c);
    }
    if (!alive) return;
    if (component) ++i;
  }
  for (std::size_t i = 0; i < object._transform._children.size();) {
    const Ref<SceneObject> child(&object._transform._children[i]->_owner);
    // Reads the object's present state and not `now`, since a hook above may have switched it
    // again.
    RefreshActive(*child, object._activeInHierarchy);
    if (!alive) return;
    if (child) ++i;
  }
}

void World::SetComponentEnabled(Component& c, bool enabled) {
  if (c._enabled == enabled) return;
  c._enabled = enabled;
  // Before it wakes, or on an inactive object, only the flag is kept; RefreshActive acts on it
  // later.
  if (!c._awoken || !c._object->_activeInHierarchy) return;
  if (enabled && !c._enableCalled) {
    c._enableCalled = true;
    ComeIntoPlay(c);
    c.OnEnable();
  } else if (!enabled && c._enableCalled) {
    c._enableCalled = false;
    c.OnDisable();
  }
}

// Frame ----------------------------------------------------------------------------------------

void World::AddSystem(WorldSystem& system) {
  // Adding a system twice has no effect, so it runs once per stage.
  if (std::find(_systems.begin(), _systems.end(), &system) == _systems.end()) {
    _systems.push_back(&system);
  }
}

void World::RemoveSystem(WorldSystem& system) {
  _systems.erase(std::remove(_systems.begin(), _systems.end(), &system), _systems.end());
}

void World::RunSystems(FrameStage stage) {
  // By index, so a system may add another during the stage; the new one then runs in this stage
  // too.
  for (std::size_t i = 0; i < _systems.size(); ++i)
    _systems[i]->RunStage(*this, stage);
}

void World::Step(float unscaledDelta) {
  // 1. Time.
  // NaN counts as no time; an endless pause as the longest step.
  const float real =
      std::isnan(unscaledDelta) ? 0.0f : std::clamp(unscaledDelta, 0.0f, Time::kMaxUnscaledDelta);
  _time._unscaledDeltaTime = real;
  // At a time scale of 0.5, a real step of 0.02 moves the game time by 0.01 and the unscaled time
  // by 0.02.
  _time._deltaTime = real * _time._timeScale;
  _time._unscaledTime += real;
  _time._time += _time._deltaTime;
  ++_time._frameCount;

  // 2. Input.
  RunSystems(FrameStage::Input);

  // 3. Fixed steps.
  const double fixedStep = _time.fixedDeltaTime;
  if (fixedStep > 0.0) {
    int steps = 0;
    // With a step of 0.02, fixed time 1.00 and game time 1.05, two steps run and fixed time ends
    // at 1.04. The remaining 0.01 carries over to the next frame.
    while (_time._fixedTime + fixedStep <= _time._time) {
      if (++steps > Time::kMaxFixedStepsPerFrame) {
        // Too far behind: the whole steps still owed are dropped and only the remainder is kept.
        // If 2.1 seconds behind with a step of 0.25, fixed time moves to 0.1 behind the game time.
        _time._fixedTime = _time._time - std::fmod(_time._time - _time._fixedTime, fixedStep);
        break;
      }
      _time._inFixedStep = true;
      RunHook(_fixedUpdate, &Component::FixedUpdate, Component::kHookFixedUpdate);
      RunSystems(FrameStage::Physics);
      _time._inFixedStep = false;
      _time._fixedTime += fixedStep;
    }
  }

  // 4. Starts, 5. Update, 6. routines, 7. tweens and delayed calls, 8. LateUpdate, 9. render.
  RunStarts();
  RunHook(_update, &Component::Update, Component::kHookUpdate);
  RunRoutines();
  RunSystems(FrameStage::Tweens);
  RunSystems(FrameStage::DelayedCalls);
  RunHook(_lateUpdate, &Component::LateUpdate, Component::kHookLateUpdate);
  RunSystems(FrameStage::Render);

  // 10. Destruction.
  ProcessDestroyQueue();
}

void World::RunStarts() {
  if (!_startAdmitting.empty()) AdmitToStart();
  bool dirty = false;
  // By index: components made or coming into play during the pass start in it too.
  for (std::size_t i = 0; i < _pendingStart.size(); ++i) {
    // Tells ComeIntoPlay how far the pass has come.
    _startingAt = i;
    Component* c = _pendingStart[i].ref.Get();
    if (c == nullptr || c->_started) {
      _pendingStart[i].ref = nullptr;
      dirty = true;
      continue;
    }
    // Only the reference is cleared. The entry stays until the end, so indices hold and
    // ComeIntoPlay can still read its order.
    _pendingStart[i].ref = nullptr;
    dirty = true;
    // Lets ComeIntoPlay list the component again if it is skipped below.
    c->_startListed = false;
    // Out of play (or destroyed before it woke): it returns when it comes into play.
    if (!c->_enabled || !c->_object->_activeInHierarchy || !c->_awoken) continue;
    // Set before the call, so that coming into play inside Start does not list it for a second
    // start.
    c->_started = true;
    c->Start();
  }
  _startingAt = kNoPass;
  if (dirty) std::erase_if(_pendingStart, [](const HookEntry& e) { return !e.ref; });
}

void World::AdmitToStart() {
  // MergeInOrder needs both lists sorted, and these were added in the order they came into play.
  std::sort(_startAdmitting.begin(), _startAdmitting.end(),
            [](const HookEntry& a, const HookEntry& b) { return a.order < b.order; });
  MergeInOrder(_pendingStart, _startAdmitting);
  _startAdmitting.clear();
}

void World::RunHook(HookList& list, void (Component::*hook)(), Component::HookBit bit) {
  if (!_woken.empty()) AdmitWoken();
  // Empties the entry without erasing it, so the pass keeps its indices. The cleared bit lets
  // AdmitWoken or ComeIntoPlay list the component again.
  const auto leave = [&](HookEntry& entry, Component& c) {
    entry.ref = nullptr;
    c._hookLists &= static_cast<std::uint8_t>(~bit);
    list.dirty = true;
  };
  // These fields let ComeIntoPlay add a component to the pass under way.
  _running = &list;
  _runningBit = bit;
  _runningEnd = list.items.size();  // grows only by those coming back into play later in order
  for (std::size_t i = 0; i < _runningEnd; ++i) {
    _runningAt = i;
    Component* c = list.items[i].ref.Get();
    if (c == nullptr) {
      list.dirty = true;
      continue;
    }
    // Out of play (paused, disabled or on an inactive object): it leaves until it is back.
    if (c->_paused || !c->_enabled || !c->_object->_activeInHierarchy) {
      leave(list.items[i], *c);
      continue;
    }
    // Stays listed without being called until RunStarts has started it, so no hook of this kind
    // comes before Start.
    if (!c->_started) continue;
    (c->*hook)();
    // The hook may have destroyed its own component: look again through the Ref.
    c = list.items[i].ref.Get();
    // The entry is looked up by index again, because an insertion during the hook may have moved
    // the vector.
    if (c != nullptr && (c->lacksHook(bit) || c->_paused)) leave(list.items[i], *c);
  }
  _running = nullptr;
  if (list.dirty) {
    std::erase_if(list.items, [](const HookEntry& e) { return !e.ref; });
    list.dirty = false;
  }
}

void World::ComeIntoPlay(Component& c) {
  const Ref<Component> ref(&c);
  if (!c._started && !c._startListed) {
    c._startListed = true;
    const HookEntry entry{ref, c._creationOrder};
    // If the pass is at order 7, a component of order 9 is slotted in and starts in it. One of
    // order 5 has been passed and waits for the next RunStarts.
    if (_startingAt != kNoPass && entry.order > _pendingStart[_startingAt].order) {
      InsertInOrder(_pendingStart, _startingAt + 1, _pendingStart.size(), entry);
    } else {
      _startAdmitting.push_back(entry);
    }
  }
  if (c._paused) return;  // back when its transform changes
  bool missing = false;
  // A component may still be listed if it was switched off and on between two passes; then it
  // needs no second entry.
  for (const Component::HookBit bit :
       {Component::kHookUpdate, Component::kHookLateUpdate, Component::kHookFixedUpdate})
    missing = missing || ((c._hookLists & bit) == 0 && !c.lacksHook(bit));
  if (!missing) return;
  _woken.push_back(ref);
  // Later in the pass under way: it runs in it, as it would have had it stayed listed.
  if (_running != nullptr && (c._hookLists & _runningBit) == 0 && !c.lacksHook(_runningBit) &&
      c._creationOrder > _running->items[_runningAt].order) {
    // The component is also in _woken for its other hooks; this bit makes AdmitWoken pass over the
    // list it joins here.
    c._hookLists |= _runningBit;
    InsertInOrder(_running->items, _runningAt + 1, _runningEnd, {ref, c._creationOrder});
    // Without this the pass would stop one entry short.
    ++_runningEnd;
  }
}

// Expects [from, to) to be sorted by order, and leaves the entries before `from` where they are,
// so a running pass keeps its index.
void World::InsertInOrder(std::vector<HookEntry>& items, std::size_t from, std::size_t to,
                          HookEntry entry) {
  const auto at =
      std::upper_bound(items.begin() + static_cast<std::ptrdiff_t>(from),
                       items.begin() + static_cast<std::ptrdiff_t>(to), entry.order,
                       [](std::uint64_t order, const HookEntry& e) { return order < e.order; });
  items.insert(at, std::move(entry));
}

void World::MergeInOrder(std::vector<HookEntry>& items, std::vector<HookEntry>& adding) {
  // Merged from the back, in place: both are in creation order and the result stays so.
  std::size_t from = items.size();
  std::size_t take = adding.size();
  items.resize(from + take);
  // For orders 2, 5 and an added 3, the 5 moves to the last slot and the 3 into the middle.
  // Nothing is left to add, so the 2 already stands right. Moved entries remain in `adding`, which
  // the callers clear.
  for (std::size_t to = items.size(); take > 0;) {
    if (from > 0 && items[from - 1].order > adding[take - 1].order) {
      items[--to] = std::move(items[--from]);
    } else {
      items[--to] = std::move(adding[--take]);
    }
  }
}

// The component stays in its hook lists until RunHook next reaches it there. The count on the
// transform must match the number of flags set, as OnComponentGone lowers it by one.
void World::Pause(Component& component) {
  if (component._paused || component._destroying) return;
  component._paused = true;
  ++component._object->_transform._pausedComponents;
}

void World::WakePaused(SceneObject& object) {
  for (const auto& c : object._components) {
    if (!c->_paused) continue;
    c->_paused = false;
    // It rejoins when the next RunHook begins, not in a pass under way, unless it had not yet left
    // the list.
    _woken.emplace_back(c.get());
  }
  object._transform._pausedComponents = 0;
}

// Keeps the index in the transform, so that ForgetMoved needs no search. The transform must not be
// listed yet, or its first entry would lose its index.
void World::NoteMoved(Transform& transform) {
  transform._movedAt = static_cast<std::int32_t>(_moved.size());
  _moved.push_back(&transform);
}

// The last entry fills the gap: taking B out of [A, B, C] leaves [A, C] with C at 1. The transform
// must be listed.
void World::ForgetMoved(Transform& transform) {
  const auto at = static_cast<std::size_t>(transform._movedAt);
  _moved[at] = _moved.back();
  _moved[at]->_movedAt = static_cast<std::int32_t>(at);
  _moved.pop_back();
  // Comes last: when the transform is itself the last entry, the lines above have just written its
  // index again.
  transform._movedAt = -1;
}

void World::AdmitWoken() {
  const std::pair<HookList*, Component::HookBit> lists[] = {
      {&_update, Component::kHookUpdate},
      {&_lateUpdate, Component::kHookLateUpdate},
      {&_fixedUpdate, Component::kHookFixedUpdate}};
  for (const auto& [list, bit] : lists) {
    for (const Ref<Component>& ref : _woken) {
      Component* c = ref.Get();
      // Paused again since, still listed (woken before it left), or known to lack the hook.
      if (c == nullptr || c->_paused || (c->_hookLists & bit) != 0 || c->lacksHook(bit)) continue;
      // Set at once, so a component that is in _woken twice is added once.
      c->_hookLists |= bit;
      _admitting.push_back({ref, c->_creationOrder});
    }
    if (_admitting.empty()) continue;
    std::sort(_admitting.begin(), _admitting.end(),
              [](const HookEntry& a, const HookEntry& b) { return a.order < b.order; });
    MergeInOrder(list->items, _admitting);
    _admitting.clear();
  }
  // Cleared only after all three lists have taken what they lack, whichever hook is about to run.
  _woken.clear();
}

void World::Quit() {
  // Gathered before the first hook runs, so components added by a hook are not called.
  std::vector<Component*> all;
  ForEachObject(
      [&](SceneObject& o) {
        for (const auto& c : o._components)
          all.push_back(c.get());
        return true;
      },
      true);
  for (Component* c : all)
    c->OnApplicationQuit();
}

// Routines -------------------------------------------------------------------------------------

RoutineId World::StartRoutine(Component& owner, Routine routine) {
  if (!routine._handle) return {};
  if (!owner._object->_activeInHierarchy || owner._destroying) {
    Log::Error("Routine couldn't be started because the object '" + owner.name() +
               "' is inactive or destroyed");
    return {};  // `routine` frees the frame
  }
  // From here the slot owns the frame, and `routine` no longer frees it.
  detail::RoutineHandle handle = routine.Release();
  handle.promise().world = this;
  const std::uint32_t serial = ++_routineSerial;
  const std::size_t index = _routines.size();
  // Entered as running before the first resume, so a stop from inside the routine becomes a
  // request instead of destroying the frame in use.
  _routines.push_back({handle, owner.handle(), serial, true, false});
  handle.resume();  // runs at once up to its first wait
  // Looked up only now: the routine may have started others and moved the vector.
  RoutineSlot& slot = _routines[index];
  slot.running = false;
  if (handle.done() || slot.stopRequested) {
    handle.destroy();
    slot.handle = nullptr;
  }
  return {static_cast<std::uint32_t>(index), serial};
}

void World::StopRoutine(RoutineId id) {
  if (!id) return;
  // Searched by serial, since RunRoutines removes finished slots and the index in the id may no
  // longer fit.
  for (RoutineSlot& slot : _routines) {
    if (slot.serial != id.serial || !slot.handle) continue;
    if (slot.running) {
      slot.stopRequested = true;  // freed once it suspends
    } else {
      slot.handle.destroy();
      slot.handle = nullptr;
    }
    return;
  }
}

void World::StopRoutines(const Component& owner) {
  for (RoutineSlot& slot : _routines) {
    if (!slot.handle || slot.owner != owner.handle()) continue;
    if (slot.running) {
      slot.stopRequested = true;
    } else {
      slot.handle.destroy();
      // The empty slot stays for RunRoutines to remove, as this may be called from a routine
      // during its pass.
      slot.handle = nullptr;
    }
  }
}

// Finished slots that still wait for removal are not counted.
std::size_t World::routineCount() const {
  return static_cast<std::size_t>(std::count_if(
      _routines.begin(), _routines.end(), [](const RoutineSlot& s) { return bool(s.handle); }));
}

bool World::IsDue(const detail::Wait& wait) const {
  // A wait noted in frame 10 is due in frame 11 at the earliest, even for zero seconds.
  if (_time._frameCount <= wait.frame) return false;  // every wait lasts at least one frame
  switch (wait.kind) {
    case detail::WaitKind::None:
    case detail::WaitKind::NextFrame:
      return true;
    case detail::WaitKind::Seconds:
      // Scaled time, so a time scale of 0 holds this wait while RealSeconds still runs out.
      return _time._time >= wait.until;
    case detail::WaitKind::RealSeconds:
      return _time._unscaledTime >= wait.until;
    case detail::WaitKind::Until:
      return wait.condition(wait.context);
  }
  return true;
}

void World::RunRoutines() {
  bool finishedAny = false;
  // Routines started during the pass wait for a later frame, so the count may grow freely.
  for (std::size_t i = 0; i < _routines.size(); ++i) {
    // A copy of the handle, since a reference into the vector could dangle after the resume.
    detail::RoutineHandle handle = _routines[i].handle;
    if (!handle) {
      finishedAny = true;
      continue;
    }
    if (!IsDue(handle.promise().wait)) continue;
    _routines[i].running = true;
    handle.resume();
    RoutineSlot& slot = _routines[i];  // the vector may have grown during the resume
    slot.running = false;
    if (handle.done() || slot.stopRequested) {
      handle.destroy();
      slot.handle = nullptr;
      finishedAny = true;
    }
  }
  // Removed after the loop, so no slot shifts during the pass and the rest keep the order they
  // were started in.
  if (finishedAny) std::erase_if(_routines, [](const RoutineSlot& s) { return !s.handle; });
}

}  // namespace engine
