#include "engine/pool/ObjectPool.h"

#include <cassert>

#include "engine/core/Log.h"

namespace engine {
namespace {
// Parked copies a template usually has at once (a volley's nails in flight), so that the first
// despawns do not grow the list.
constexpr std::size_t kParkedRoom = 32;
}  // namespace

ObjectPool::ObjectPool(World& world) : _world(world) {}

ObjectPool::~ObjectPool() = default;

bool ObjectPool::IsUsable(const PoolTemplate& objectTemplate, std::string_view verb) const {
  if (objectTemplate.name.empty()) {
    Log::Error(std::string(verb) + " refused: the template has no name");
    return false;
  }
  if (!objectTemplate.factory) {
    Log::Error(std::string(verb) + " of '" + objectTemplate.name +
               "' refused: the template has no factory");
    return false;
  }
  return true;
}

std::size_t ObjectPool::BucketIndex(const std::string& name) {
  for (std::size_t i = 0; i < _buckets.size(); ++i) {
    if (_buckets[i]->name == name) return i;
  }
  auto bucket = std::make_unique<Bucket>();
  bucket->name = name;
  bucket->parked.reserve(kParkedRoom);
  _buckets.push_back(std::move(bucket));
  return _buckets.size() - 1;
}

const ObjectPool::Bucket* ObjectPool::FindBucket(std::string_view name) const {
  for (const auto& bucket : _buckets) {
    if (bucket->name == name) return bucket.get();
  }
  return nullptr;
}

SceneObject& ObjectPool::Root() {
  // A root on its way out (its scene unloads) takes its children along: park elsewhere.
  if (!_root || _root->isDestroying()) {
    SceneObject& root = _world.CreateObject("ObjectPool");
    root.SetActive(false);
    _root = &root;
  }
  return *_root;
}

PooledObject* ObjectPool::TakeParked(Bucket& bucket) {
  while (!bucket.parked.empty()) {
    PooledObject* member = bucket.parked.back().Get();
    bucket.parked.pop_back();
    // Destroyed, or going with whatever the game parented it under since.
    if (member != nullptr && !member->isDestroying()) return member;
  }
  return nullptr;
}

bool ObjectPool::Build(const PoolTemplate& objectTemplate, std::size_t bucket) {
  SceneObject* copy = objectTemplate.factory(_world);
  if (copy == nullptr) {
    Log::Error("Object pool: the factory of '" + objectTemplate.name + "' built nothing");
    return false;
  }
  if (copy->GetComponent<PooledObject>() != nullptr) {
    assert(false && "A pool template's factory must build a new copy on every call");
    Log::Error("Object pool: the factory of '" + objectTemplate.name +
               "' returned a copy it had built before");
    return false;
  }
  const Ref<SceneObject> alive(copy);
  PooledObject* member = copy->AddComponent<PooledObject>();
  if (!alive || copy->isDestroying()) return false;  // a hook of the copy destroyed it
  member->_pool = this;
  member->_bucket = bucket;
  const Transform& t = copy->transform();
  member->_localPosition = t.localPosition();
  member->_localRotation = t.localRotation();
  member->_localScale = t.localScale();
  copy->SetActive(false);
  if (!alive || copy->isDestroying()) return false;
  Park(*member);
  return true;
}

void ObjectPool::Park(PooledObject& member) {
  SceneObject& copy = member.sceneObject();
  Transform& t = copy.transform();
  t.SetParent(&Root().transform(), false);
  t.SetLocalPosition(member._localPosition);
  t.SetLocalRotation(member._localRotation);
  t.SetLocalScale(member._localScale);
  _buckets[member._bucket]->parked.emplace_back(&member);
}

SceneObject* ObjectPool::Spawn(const PoolTemplate& objectTemplate, const glm::vec3& position,
                               const glm::quat& rotation, Transform* parent) {
  if (!IsUsable(objectTemplate, "Spawn")) return nullptr;
  const std::size_t bucket = BucketIndex(objectTemplate.name);
  PooledObject* member = TakeParked(*_buckets[bucket]);
  if (member == nullptr) {
    if (!Build(objectTemplate, bucket)) return nullptr;
    member = TakeParked(*_buckets[bucket]);
    if (member == nullptr) return nullptr;
  }
  member->_spawned = true;
  ++member->_spawnCount;
  ++_buckets[bucket]->live;

  SceneObject& copy = member->sceneObject();
  const Ref<SceneObject> alive(&copy);
  // Off until in place: the game may have switched a parked copy on, and OnEnable must see the
  // new place.
  copy.SetActive(false);
  if (!alive) return nullptr;
  Transform& t = copy.transform();
  t.SetParent(parent, false);
  t.SetPositionAndRotation(position, rotation);
  copy.SetActive(true);
  return alive.Get();
}

bool ObjectPool::Despawn(SceneObject& copy) {
  PooledObject* member = copy.GetComponent<PooledObject>();
  if (member == nullptr || member->_pool != this) {
    Log::Error("Despawn of '" + copy.name() + "' refused: it did not come from the object pool");
    return false;
  }
  if (!member->_spawned) {
    Log::Error("Despawn of '" + copy.name() + "' refused: it is already back in the object pool");
    return false;
  }
  // Moving a dying copy out from under its dying parent would keep it alive as a zombie.
  if (copy.isDestroying()) return false;

  // Marked first: an OnDisable below that despawns the copy again is refused.
  member->_spawned = false;
  --_buckets[member->_bucket]->live;
  const Ref<PooledObject> alive(member);
  copy.SetActive(false);
  if (!alive || member->isDestroying()) return true;  // a hook destroyed it: gone all the same
  Park(*member);
  return true;
}

void ObjectPool::Prewarm(const PoolTemplate& objectTemplate, int count) {
  if (!IsUsable(objectTemplate, "Prewarm")) return;
  const std::size_t bucket = BucketIndex(objectTemplate.name);
  for (int built = 0; built < count && FreeCount(objectTemplate) < count; ++built) {
    if (!Build(objectTemplate, bucket)) return;
  }
}

int ObjectPool::LiveCount(const PoolTemplate& objectTemplate) const {
  const Bucket* bucket = FindBucket(objectTemplate.name);
  return bucket != nullptr ? bucket->live : 0;
}

int ObjectPool::FreeCount(const PoolTemplate& objectTemplate) const {
  const Bucket* bucket = FindBucket(objectTemplate.name);
  if (bucket == nullptr) return 0;
  int count = 0;
  for (const Ref<PooledObject>& ref : bucket->parked) {
    const PooledObject* member = ref.Get();
    count += member != nullptr && !member->isDestroying() ? 1 : 0;
  }
  return count;
}

bool ObjectPool::IsSpawned(const SceneObject& object) const {
  const PooledObject* member = object.GetComponent<PooledObject>();
  return member != nullptr && member->_pool == this && member->_spawned;
}

}  // namespace engine
