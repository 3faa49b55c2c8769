#include "engine/physics/detail/PhysicsBackend.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include <BulletCollision/NarrowPhaseCollision/btGjkEpaPenetrationDepthSolver.h>
#include <BulletCollision/NarrowPhaseCollision/btGjkPairDetector.h>
#include <BulletCollision/NarrowPhaseCollision/btPointCollector.h>
#include <BulletCollision/NarrowPhaseCollision/btVoronoiSimplexSolver.h>

#include "engine/core/Portability.h"
#include "engine/physics/Collision.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/PhysicsBackendHelpers.h"

namespace engine::detail {
namespace {

// Solid pairs count as touching up to this gap, so a body resting on the ground (whose gap the
// solver keeps hovering around 0) does not flicker between enter and exit. Triggers need overlap.
constexpr float kSolidContactSlop = 0.01f;

// A float as an unsigned key in the float's order, -0 and +0 as one and NaN after everything:
// the hooks' sort needs a strict order whatever a collider's position holds.
std::uint32_t PlaceKey(float value) {
  if (std::isnan(value)) return 0xFFFFFFFFu;
  const auto bits = BitCast<std::uint32_t>(value + 0.0f);
  return (bits & 0x80000000u) != 0 ? ~bits : (bits | 0x80000000u);
}

}  // namespace

// Contacts ---------------------------------------------------------------------------------------

bool PhysicsBackend::CanPair(const btCollisionObject* a, const btCollisionObject* b) const {
  const bool simA = IsSim(a);
  const bool simB = IsSim(b);
  if (simA && simB) {
    const BodySlot& ba = _bodies[a->getUserIndex()];
    const BodySlot& bb = _bodies[b->getUserIndex()];
    return ba.solidChildren > 0 && bb.solidChildren > 0 &&
           ObjectsCollide(ba.body->sceneObject(), bb.body->sceneObject());
  }
  if (simA || simB) {
    const std::int32_t simIndex = simA ? a->getUserIndex() : b->getUserIndex();
    const BodySlot& sim = _bodies[simIndex];
    const ColliderSlot& c = _colliders[simA ? b->getUserIndex() : a->getUserIndex()];
    if (!c.participating || c.isTrigger || sim.solidChildren == 0) return false;
    // A dynamic body's own colliders only follow it; other dynamic bodies meet as sims.
    if (c.body >= 0 && (c.body == simIndex || _bodies[c.body].dynamic)) return false;
    return ObjectsCollide(sim.body->sceneObject(), c.collider->sceneObject());
  }
  const ColliderSlot& ca = _colliders[a->getUserIndex()];
  const ColliderSlot& cb = _colliders[b->getUserIndex()];
  if (!ca.participating || !cb.participating) return false;
  if (ca.body < 0 && cb.body < 0) return false;  // static-static: never examined
  if (ca.body == cb.body) return false;
  return ObjectsCollide(ca.collider->sceneObject(), cb.collider->sceneObject());
}

void PhysicsBackend::OnPair(btBroadphasePair& pair, btCollisionDispatcher& dispatcher,
                            const btDispatcherInfo& info) {
  const auto* a = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
  const auto* b = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
  if (IsSim(a) || IsSim(b)) {
    if (CanPair(a, b)) {
      btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
    } else if (pair.m_algorithm != nullptr) {
      // A manifold left from before (a collider disabled since) must not push the body.
      _broadphase.getOverlappingPairCache()->cleanOverlappingPair(pair, &dispatcher);
    }
    return;
  }
  // Broadphase pairs come from fattened boxes; most do not even touch by their exact boxes.
  if (!TestAabbAgainstAabb2(pair.m_pProxy0->m_aabbMin, pair.m_pProxy0->m_aabbMax,
                            pair.m_pProxy1->m_aabbMin, pair.m_pProxy1->m_aabbMax)) {
    return;
  }
  if (CanPair(a, b)) {
    TestColliders(static_cast<std::uint32_t>(a->getUserIndex()),
                  static_cast<std::uint32_t>(b->getUserIndex()));
  }
}

void PhysicsBackend::TestColliders(std::uint32_t a, std::uint32_t b) {
  ContactEntry e;
  e.lo = std::min(a, b);
  e.hi = std::max(a, b);
  const ColliderSlot& lo = _colliders[e.lo];
  const ColliderSlot& hi = _colliders[e.hi];
  const btTransform& tl = lo.object->getWorldTransform();
  const btTransform& th = hi.object->getWorldTransform();
  e.trigger = lo.isTrigger || hi.isTrigger;
  if (e.trigger) {
    if (!Overlaps(lo.shape.get(), tl, hi.shape.get(), th)) return;
  } else if (lo.isSphere && hi.isSphere) {
    const btVector3 offset = tl.getOrigin() - th.getOrigin();
    const btScalar length = offset.length();
    const btScalar gap = length - lo.shape->getMargin() - hi.shape->getMargin();
    if (gap > kSolidContactSlop) return;
    const btVector3 n = length > 1e-6f ? offset / length : btVector3(0.0f, 1.0f, 0.0f);
    e.normal = ToGlm(n);
    e.point = ToGlm(th.getOrigin() + n * (hi.shape->getMargin() + gap * 0.5f));
  } else {
    btVoronoiSimplexSolver simplex;
    btGjkEpaPenetrationDepthSolver penetration;
    btGjkPairDetector gjk(lo.shape.get(), hi.shape.get(), &simplex, &penetration);
    btGjkPairDetector::ClosestPointInput input;
    input.m_transformA = tl;
    input.m_transformB = th;
    btPointCollector result;
    gjk.getClosestPoints(input, result, nullptr);
    if (result.m_hasResult) {
      if (result.m_distance > kSolidContactSlop) return;
      e.normal = ToGlm(result.m_normalOnBInWorld);
      e.point = ToGlm(result.m_pointInWorld + result.m_normalOnBInWorld * result.m_distance * 0.5f);
    } else {
      // GJK found nothing usable (degenerate): fall back on the plain overlap test.
      if (!Overlaps(lo.shape.get(), tl, hi.shape.get(), th)) return;
      const btVector3 offset = tl.getOrigin() - th.getOrigin();
      e.normal = offset.fuzzyZero() ? glm::vec3(0, 1, 0) : ToGlm(offset.normalized());
      e.point = ToGlm((tl.getOrigin() + th.getOrigin()) * 0.5f);
    }
  }
  // A collider destroyed this frame is already out of contacts.
  if (lo.collider->isDestroying() || hi.collider->isDestroying()) return;
  e.loSerial = lo.serial;
  e.hiSerial = hi.serial;
  _current.push_back(e);
}

glm::vec3 PhysicsBackend::VelocityOf(const ColliderSlot& s) const {
  return s.body >= 0 ? _bodies[s.body].velocityAtStep : glm::vec3(0.0f);
}

void PhysicsBackend::SortCurrent() {
  // Sorted by a small key with an index rather than moving whole entries about.
  _sortKeys.clear();
  for (std::uint32_t i = 0; i < _current.size(); ++i)
    _sortKeys.push_back({(std::uint64_t{_current[i].lo} << 32) | _current[i].hi, i});
  std::sort(_sortKeys.begin(), _sortKeys.end(), [&](const SortKey& a, const SortKey& b) {
    if (a.pair != b.pair) return a.pair < b.pair;
    return _current[a.index] < _current[b.index];  // one pair met twice: by its serials
  });
  _sorted.clear();
  for (const SortKey& key : _sortKeys)
    _sorted.push_back(_current[key.index]);
  std::swap(_current, _sorted);
}

ColliderPlace PhysicsBackend::PlaceOf(std::uint32_t slot) const {
  const ColliderSlot& s = _colliders[slot];
  const btVector3& at = s.object->getWorldTransform().getOrigin();
  return {PlaceKey(at.z()),
          PlaceKey(at.x()),
          PlaceKey(at.y()),
          PlaceKey(s.appliedExtent.x),
          PlaceKey(s.appliedExtent.y),
          PlaceKey(s.appliedExtent.z)};
}

void PhysicsBackend::Diff() {
  SortCurrent();
  _hooks.clear();
  _enters.clear();
  auto make = [&](HookKind kind, const ContactEntry& e) {
    const ColliderSlot& lo = _colliders[e.lo];
    const ColliderSlot& hi = _colliders[e.hi];
    PendingHook h;
    h.kind = kind;
    h.lo = Ref<Collider>(lo.collider);
    h.hi = Ref<Collider>(hi.collider);
    // The pair's order key: its two places, the lesser first (the sides stay in slot order).
    h.firstPlace = PlaceOf(e.lo);
    h.secondPlace = PlaceOf(e.hi);
    if (h.secondPlace < h.firstPlace) std::swap(h.firstPlace, h.secondPlace);
    h.point = e.point;
    h.normal = e.normal;
    h.loVelocity = VelocityOf(lo);
    h.hiVelocity = VelocityOf(hi);
    h.sequence = static_cast<std::uint32_t>(_hooks.size() + _enters.size());
    return h;
  };
  auto stillLive = [&](std::uint32_t slot, std::uint32_t serial) {
    const ColliderSlot& s = _colliders[slot];
    return s.collider != nullptr && s.serial == serial && s.participating &&
           !s.collider->isDestroying();
  };
  auto ended = [&](const ContactEntry& e) {
    // Both still in play: a real exit. Otherwise the contact ended silently already.
    if (stillLive(e.lo, e.loSerial) && stillLive(e.hi, e.hiSerial)) {
      _hooks.push_back(make(e.trigger ? HookKind::TriggerExit : HookKind::CollisionExit, e));
    }
  };
  auto began = [&](const ContactEntry& e) {
    _enters.push_back(make(e.trigger ? HookKind::TriggerEnter : HookKind::CollisionEnter, e));
  };
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < _previous.size() || j < _current.size()) {
    if (j == _current.size() || (i < _previous.size() && _previous[i] < _current[j])) {
      ended(_previous[i++]);
    } else if (i == _previous.size() || _current[j] < _previous[i]) {
      began(_current[j++]);
    } else {
      ++i;
      ++j;
    }
  }
  // Slots are handed out again as colliders come and go, so their order is the history of the
  // world: hooks go out by where their colliders are instead, so that the same scene (a level
  // placed again, its pooled nails reused) hears its contacts in the same order. Equal places
  // keep the slot order, through the sequence rather than a stable sort, which allocates.
  const auto byPlace = [](const PendingHook& a, const PendingHook& b) {
    if (a.firstPlace != b.firstPlace) return a.firstPlace < b.firstPlace;
    if (a.secondPlace != b.secondPlace) return a.secondPlace < b.secondPlace;
    return a.sequence < b.sequence;
  };
  std::sort(_hooks.begin(), _hooks.end(), byPlace);
  std::sort(_enters.begin(), _enters.end(), byPlace);
  // Exits first: a collider that moved from one volume into another leaves before it enters.
  _hooks.insert(_hooks.end(), _enters.begin(), _enters.end());
  _enters.clear();
  std::swap(_previous, _current);
}

bool PhysicsBackend::AreTouching(const Collider& a, const Collider& b) const {
  if (a._slot < 0 || b._slot < 0 || a._slot == b._slot) return false;
  const ColliderSlot& sa = _colliders[static_cast<std::uint32_t>(a._slot)];
  const ColliderSlot& sb = _colliders[static_cast<std::uint32_t>(b._slot)];
  // A contact that ended silently since the step (a collider disabled or destroying) is over.
  if (!sa.participating || !sb.participating || a.isDestroying() || b.isDestroying()) return false;
  ContactEntry key;
  key.lo = static_cast<std::uint32_t>(std::min(a._slot, b._slot));
  key.hi = static_cast<std::uint32_t>(std::max(a._slot, b._slot));
  key.loSerial = _colliders[key.lo].serial;
  key.hiSerial = _colliders[key.hi].serial;
  return std::binary_search(_previous.begin(), _previous.end(), key);
}

void PhysicsBackend::Deliver(const PendingHook& hook) {
  Component::HookBit bit = Component::kHookTriggerEnter;
  switch (hook.kind) {
    case HookKind::TriggerEnter:
      bit = Component::kHookTriggerEnter;
      break;
    case HookKind::TriggerExit:
      bit = Component::kHookTriggerExit;
      break;
    case HookKind::CollisionEnter:
      bit = Component::kHookCollisionEnter;
      break;
    case HookKind::CollisionExit:
      bit = Component::kHookCollisionExit;
      break;
  }
  auto inPlay = [](const Collider* c) {
    return c != nullptr && c->isActiveAndEnabled() && !c->isDestroying();
  };
  auto collect = [&](const SceneObject& object) {
    for (const auto& component : object.components()) {
      if (!component->lacksHook(bit)) _receivers.emplace_back(component.get());
    }
  };
  for (int side = 0; side < 2; ++side) {
    const Ref<Collider>& selfRef = side == 0 ? hook.lo : hook.hi;
    const Ref<Collider>& otherRef = side == 0 ? hook.hi : hook.lo;
    Collider* self = selfRef.Get();
    if (!inPlay(self) || !inPlay(otherRef.Get())) return;
    _receivers.clear();
    collect(self->sceneObject());
    const Rigidbody* body = self->attachedRigidbody();
    if (body != nullptr && &body->sceneObject() != &self->sceneObject()) {
      collect(body->sceneObject());
    }
    for (std::size_t i = 0; i < _receivers.size(); ++i) {
      // Any earlier hook may have ended the contact (disabled, deactivated, destroyed).
      self = selfRef.Get();
      Collider* other = otherRef.Get();
      if (!inPlay(self) || !inPlay(other)) return;
      Component* receiver = _receivers[i].Get();
      if (receiver == nullptr || receiver->lacksHook(bit) || !receiver->isActiveAndEnabled()) {
        continue;
      }
      if (hook.kind == HookKind::TriggerEnter) {
        ComponentHooks::TriggerEnter(*receiver, *other);
      } else if (hook.kind == HookKind::TriggerExit) {
        ComponentHooks::TriggerExit(*receiver, *other);
      } else {
        Collision collision;
        collision.thisCollider = self;
        collision.collider = other;
        collision.rigidbody = other->attachedRigidbody();
        const bool enter = hook.kind == HookKind::CollisionEnter;
        collision.contactCount = enter ? 1 : 0;
        if (enter) {
          collision.point = hook.point;
          collision.normal = side == 0 ? hook.normal : -hook.normal;
        }
        collision.relativeVelocity =
            side == 0 ? hook.hiVelocity - hook.loVelocity : hook.loVelocity - hook.hiVelocity;
        if (enter) {
          ComponentHooks::CollisionEnter(*receiver, collision);
        } else {
          ComponentHooks::CollisionExit(*receiver, collision);
        }
      }
    }
  }
}

void PhysicsBackend::IgnoreLayerCollision(int a, int b, bool ignore) {
  const bool wasIgnored = !LayersCollide(a, b);
  if (ignore) {
    _layerCollides[a] &= ~(1u << b);
    _layerCollides[b] &= ~(1u << a);
  } else {
    _layerCollides[a] |= 1u << b;
    _layerCollides[b] |= 1u << a;
  }
  _anyLayerIgnored = std::any_of(_layerCollides.begin(), _layerCollides.end(),
                                 [](std::uint32_t row) { return row != 0xFFFFFFFFu; });
  for (ColliderSlot& s : _colliders) {
    if (s.collider == nullptr) continue;
    s.filteredLayer = -1;  // the filter of its layer has changed
    ApplyLayerFilter(s);
  }
  if (wasIgnored && !ignore) {
    // Pairs refused so far must be found again.
    for (const Watch& w : _watched) {
      const int layer = _colliders[w.slot].collider->sceneObject().layer();
      if (layer == a || layer == b) RefreshPairs(w.slot);
    }
  }
}

}  // namespace engine::detail
