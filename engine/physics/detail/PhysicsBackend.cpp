#include "engine/physics/detail/PhysicsBackend.h"

#include <cassert>
#include <cmath>

#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/PhysicsBackendHelpers.h"

namespace engine::detail {
namespace {

// Manifolds exist only for sim body pairs: small pools suffice (Bullet falls back to the heap).
constexpr int kManifoldPool = 512;
constexpr btScalar kBroadphasePrediction = 2.0f;
constexpr int kAlgorithmPool = 512;

btDefaultCollisionConstructionInfo ConfigurationInfo() {
  btDefaultCollisionConstructionInfo info;
  info.m_defaultMaxPersistentManifoldPoolSize = kManifoldPool;
  info.m_defaultMaxCollisionAlgorithmPoolSize = kAlgorithmPool;
  return info;
}

}  // namespace

// Construction -----------------------------------------------------------------------------------

Dispatcher::Dispatcher(btCollisionConfiguration* configuration, PhysicsBackend& owner)
    : btCollisionDispatcher(configuration), backend(owner) {
  setNearCallback(
      [](btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info) {
        static_cast<Dispatcher&>(dispatcher).backend.OnPair(pair, dispatcher, info);
      });
}

void DynamicsWorld::performDiscreteCollisionDetection() {
  for (int i = 0; i < m_nonStaticRigidBodies.size(); ++i)
    updateSingleAabb(m_nonStaticRigidBodies[i]);
  computeOverlappingPairs();
  m_dispatcher1->dispatchAllCollisionPairs(m_broadphasePairCache->getOverlappingPairCache(),
                                           getDispatchInfo(), m_dispatcher1);
}

bool PairFilter::needBroadphaseCollision(btBroadphaseProxy* a, btBroadphaseProxy* b) const {
  // The layer matrix as the proxies carry it: nails meeting nails (a layer that ignores itself)
  // stop here, on fields the broadphase has at hand, before CanPair looks at any slot.
  if ((a->m_collisionFilterGroup & b->m_collisionFilterMask) == 0 ||
      (b->m_collisionFilterGroup & a->m_collisionFilterMask) == 0) {
    return false;
  }
  return _backend.CanPair(static_cast<const btCollisionObject*>(a->m_clientObject),
                          static_cast<const btCollisionObject*>(b->m_clientObject));
}

PhysicsBackend::PhysicsBackend(PhysicsWorld& owner, World& world)
    : _owner(owner),
      _world(world),
      _configuration(ConfigurationInfo()),
      _dispatcher(&_configuration, *this),
      _filter(*this),
      _dynamics(&_dispatcher, &_broadphase, &_solver, &_configuration) {
  _broadphase.getOverlappingPairCache()->setOverlapFilterCallback(&_filter);
  // Fatten moving boxes along their motion (by at most twice their half size): a nail then leaves
  // its broadphase box every few steps instead of every step, and tree updates dominate with many
  // moving colliders (see bench/PhysicsBench.cpp).
  _broadphase.setVelocityPrediction(kBroadphasePrediction);
  // Bullet re-balances a share of the still colliders' tree every step whenever one joins it (a
  // nail back in its pool): with a large level that was the part of the step growing with its
  // size. The tree is grown in random order (see AddPendingColliders) and stays balanced enough.
  _broadphase.m_fupdates = 0;
  _dynamics.setForceUpdateAllAabbs(false);
  _appliedGravity = owner.gravity;
  _dynamics.setGravity(ToBt(owner.gravity));
  _layerCollides.fill(0xFFFFFFFFu);
  _colliders.reserve(256);
  _watched.reserve(256);
  _bodies.reserve(64);
  _current.reserve(256);
  _sorted.reserve(256);
  _sortKeys.reserve(256);
  _previous.reserve(256);
  _hooks.reserve(64);
  _enters.reserve(64);
  _receivers.reserve(32);
}

PhysicsBackend::~PhysicsBackend() {
  // Components normally go before their world's services; any left behind lose their link here.
  for (BodySlot& b : _bodies) {
    if (b.sim && b.dynamic) _dynamics.removeRigidBody(b.sim.get());
    if (b.body != nullptr) {
      b.body->_slot = -1;
      b.body->_physics = nullptr;
    }
  }
  for (ColliderSlot& s : _colliders) {
    if (s.collider == nullptr) continue;
    if (s.inWorld) _dynamics.removeCollisionObject(s.object.get());
    if (s.participating) {
      s.collider->transform().RemoveWatcher();
      s.collider->transform().SetWatcherTag(-1);
    }
    s.collider->_slot = -1;
    s.collider->_physics = nullptr;
  }
}

// Step -------------------------------------------------------------------------------------------

void PhysicsBackend::Simulate(float dt) {
  assert(!_stepping && "PhysicsWorld::Simulate called from inside a contact hook");
  if (!(dt > 0.0f) || !std::isfinite(dt)) return;
  _stepping = true;
  ApplyBodySettings(dt);
  Sync();
  PrepareSims(dt);
  _current.clear();
  if (_dynamicBodies.empty()) {
    _dynamics.DetectOnly();
  } else {
    _dynamics.stepSimulation(dt, 0, dt);
  }
  WriteBack();
  Diff();
  for (std::size_t i = 0; i < _hooks.size(); ++i)
    Deliver(_hooks[i]);
  _hooks.clear();
  _stepping = false;
}

}  // namespace engine::detail
