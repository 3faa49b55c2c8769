/*
 * Files proxies in Bullet's shared trees or in layer trees, and finds the overlap pairs between
 * them. WantedTree chooses from the filter bits, Insert records the choice in the proxy's stage,
 * and moves, removals and refiling read it back through LayerTreeOf. A leaf placed or changed is
 * then searched against the other trees. Searches and queries visit only layer trees whose bit is
 * set in _usedLayers, so Insert and Remove must keep those bits exact.
 */
#include "engine/physics/detail/LayeredBroadphase.h"

#include <bit>
#include <new>

namespace engine::detail {
namespace {

// Bullet's stage lists, doubly linked through links[0] (previous) and links[1] (next).
void ListAppend(btDbvtProxy* item, btDbvtProxy*& list) {
  item->links[0] = nullptr;
  item->links[1] = list;
  if (list != nullptr) list->links[0] = item;
  list = item;
}

// The list must be the one holding the item: a head has no previous link, so its removal rewrites
// the root.
void ListRemove(btDbvtProxy* item, btDbvtProxy*& list) {
  if (item->links[0] != nullptr) {
    item->links[0]->links[1] = item->links[1];
  } else {
    list = item->links[1];
  }
  if (item->links[1] != nullptr) item->links[1]->links[0] = item->links[0];
}

// Pairs of one proxy's leaf with the leaves of a tree, into the pair cache.
struct PairAdder final : btDbvt::ICollide {
  PairAdder(btDbvtBroadphase& broadphase, btDbvtProxy* proxy) : bp(broadphase), self(proxy) {}
  using btDbvt::ICollide::Process;
  void Process(const btDbvtNode* a, const btDbvtNode* b) override {
    // A proxy in the dynamic tree meets its own leaf when that tree is searched.
    if (a == b) return;
    bp.m_paircache->addOverlappingPair(static_cast<btDbvtProxy*>(a->data),
                                       static_cast<btDbvtProxy*>(b->data));
    ++bp.m_newpairs;
  }
  void Process(const btDbvtNode* leaf) override { Process(leaf, self->leaf); }
  btDbvtBroadphase& bp;
  btDbvtProxy* self;
};

struct RayTester final : btDbvt::ICollide {
  explicit RayTester(btBroadphaseRayCallback& c) : callback(c) {}
  using btDbvt::ICollide::Process;
  void Process(const btDbvtNode* leaf) override {
    callback.process(static_cast<btDbvtProxy*>(leaf->data));
  }
  btBroadphaseRayCallback& callback;
};

struct AabbTester final : btDbvt::ICollide {
  explicit AabbTester(btBroadphaseAabbCallback& c) : callback(c) {}
  using btDbvt::ICollide::Process;
  void Process(const btDbvtNode* leaf) override {
    callback.process(static_cast<btDbvtProxy*>(leaf->data));
  }
  btBroadphaseAabbCallback& callback;
};

}  // namespace

int LayeredBroadphase::LayerTreeOf(const btBroadphaseProxy* proxy) {
  // Bullet's STAGECOUNT is 2, so stages 0 and 1 are its dynamic lists, 2 is the fixed tree and
  // layers start at 3: stage 8 gives layer 5, stage 2 gives -1.
  const int stage = static_cast<const btDbvtProxy*>(proxy)->stage;
  return stage >= kLayerStage ? stage - kLayerStage : -1;
}

int LayeredBroadphase::WantedTree(int filterGroup, int filterMask) {
  const auto group = static_cast<std::uint32_t>(filterGroup);
  const auto mask = static_cast<std::uint32_t>(filterMask);
  // A group of zero or of several bits fails the first test. Group 0x20 with mask 0xFFFFFFDF gives
  // tree 5; with bit 5 also in the mask it gives -1.
  if (!std::has_single_bit(group) || (group & mask) != 0) return -1;
  return std::countr_zero(group);
}

// The proxy's leaf must already be in its tree. This only adds pairs; ones that no longer overlap
// go in Bullet's cleanup.
void LayeredBroadphase::FindPairs(btDbvtProxy* proxy, int own) {
  PairAdder adder(*this, proxy);
  m_sets[FIXED_SET].collideTTpersistentStack(m_sets[FIXED_SET].m_root, proxy->leaf, adder);
  m_sets[DYNAMIC_SET].collideTTpersistentStack(m_sets[DYNAMIC_SET].m_root, proxy->leaf, adder);
  // Clears the lowest set bit each round: 0b10100 visits layer 2, then layer 4.
  for (std::uint32_t used = _usedLayers; used != 0; used &= used - 1) {
    const int layer = std::countr_zero(used);
    if (layer != own)
      _layers[layer].collideTTpersistentStack(_layers[layer].m_root, proxy->leaf, adder);
  }
}

void LayeredBroadphase::Insert(btDbvtProxy* proxy, int tree) {
  btDbvtVolume volume = btDbvtVolume::FromMM(proxy->m_aabbMin, proxy->m_aabbMax);
  if (tree < 0) {
    proxy->leaf = m_sets[DYNAMIC_SET].insert(volume, proxy);
    proxy->stage = m_stageCurrent;
    ListAppend(proxy, m_stageRoots[m_stageCurrent]);
  } else {
    proxy->leaf = _layers[tree].insert(volume, proxy);
    proxy->stage = kLayerStage + tree;
    _usedLayers |= 1u << tree;
  }
}

// Leaves the proxy alive with its stage and cached pairs unchanged, so the caller must file it
// again or destroy it.
void LayeredBroadphase::Remove(btDbvtProxy* proxy) {
  const int tree = LayerTreeOf(proxy);
  if (tree >= 0) {
    _layers[tree].remove(proxy->leaf);
    if (_layers[tree].empty()) _usedLayers &= ~(1u << tree);
    return;
  }
  m_sets[proxy->stage == STAGECOUNT ? FIXED_SET : DYNAMIC_SET].remove(proxy->leaf);
  ListRemove(proxy, m_stageRoots[proxy->stage]);
}

btBroadphaseProxy* LayeredBroadphase::createProxy(const btVector3& aabbMin,
                                                  const btVector3& aabbMax, int shapeType,
                                                  void* userPtr, int collisionFilterGroup,
                                                  int collisionFilterMask,
                                                  btDispatcher* dispatcher) {
  const int tree = WantedTree(collisionFilterGroup, collisionFilterMask);
  if (tree < 0) {
    // Bullet's own way for the shared trees, then the layer trees it does not know.
    auto* shared = static_cast<btDbvtProxy*>(
        btDbvtBroadphase::createProxy(aabbMin, aabbMax, shapeType, userPtr, collisionFilterGroup,
                                      collisionFilterMask, dispatcher));
    if (_usedLayers != 0) {
      PairAdder adder(*this, shared);
      for (std::uint32_t used = _usedLayers; used != 0; used &= used - 1) {
        const int layer = std::countr_zero(used);
        _layers[layer].collideTTpersistentStack(_layers[layer].m_root, shared->leaf, adder);
      }
    }
    return shared;
  }
  auto* proxy = new (btAlignedAlloc(sizeof(btDbvtProxy), 16))
      btDbvtProxy(aabbMin, aabbMax, userPtr, collisionFilterGroup, collisionFilterMask);
  // Ids come from Bullet's own counter because the pair cache tells proxies apart by id, whichever
  // tree they are in.
  proxy->m_uniqueId = ++m_gid;
  Insert(proxy, tree);
  FindPairs(proxy, tree);
  return proxy;
}

void LayeredBroadphase::destroyProxy(btBroadphaseProxy* absproxy, btDispatcher* dispatcher) {
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  if (LayerTreeOf(proxy) < 0) return btDbvtBroadphase::destroyProxy(proxy, dispatcher);
  Remove(proxy);
  m_paircache->removeOverlappingPairsContainingProxy(proxy, dispatcher);
  proxy->~btDbvtProxy();
  btAlignedFree(proxy);
  m_needcleanup = true;
}

void LayeredBroadphase::setAabb(btBroadphaseProxy* absproxy, const btVector3& aabbMin,
                                const btVector3& aabbMax, btDispatcher* /*dispatcher*/) {
  // Bullet's update, with the layer trees in the search.
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  btDbvtVolume aabb = btDbvtVolume::FromMM(aabbMin, aabbMax);
  const int own = LayerTreeOf(proxy);
  bool moved = false;
  if (own < 0 && proxy->stage == STAGECOUNT) {  // still so far: back into the dynamic tree
    m_sets[FIXED_SET].remove(proxy->leaf);
    proxy->leaf = m_sets[DYNAMIC_SET].insert(aabb, proxy);
    moved = true;
  } else {
    btDbvt& tree = own < 0 ? m_sets[DYNAMIC_SET] : _layers[own];
    ++m_updates_call;
    // A box still inside its leaf costs no tree update and no pair search. One that pokes out gets
    // a leaf grown along its motion; one that left its leaf entirely, as after a teleport, gets
    // its exact box.
    if (Intersect(proxy->leaf->volume, aabb)) {
      if (!proxy->leaf->volume.Contain(aabb)) {
        btDbvtVolume leaf = Fattened(proxy->m_aabbMin, proxy->m_aabbMax, aabbMin, aabbMax);
        tree.update(proxy->leaf, leaf);
        moved = true;
      }
    } else {
      tree.update(proxy->leaf, aabb);
      moved = true;
    }
    if (moved) ++m_updates_done;
  }
  // Unlinking needs the old stage, so it comes before the new one is written. Restaging happens
  // even when the leaf stayed, which keeps a proxy that is updated every step from ageing into the
  // fixed tree.
  if (own < 0) ListRemove(proxy, m_stageRoots[proxy->stage]);
  // Overwritten only now, because Fattened measures the motion from the old bounds.
  proxy->m_aabbMin = aabbMin;
  proxy->m_aabbMax = aabbMax;
  if (own < 0) {
    proxy->stage = m_stageCurrent;
    ListAppend(proxy, m_stageRoots[m_stageCurrent]);
  }
  if (moved) {
    m_needcleanup = true;
    FindPairs(proxy, own);
  }
}

btDbvtVolume LayeredBroadphase::Fattened(const btVector3& oldMin, const btVector3& oldMax,
                                         const btVector3& aabbMin, const btVector3& aabbMax) const {
  // Grown only on the sides the box moved or grew towards, by a few steps of that motion and at
  // most Bullet's prediction of its size: a nail flying straight on keeps its leaf for several
  // steps, and its leaf does not reach sideways into targets it never comes near (each of those
  // would be a pair to look at every step).
  const btVector3 cap = (aabbMax - aabbMin) / 2 * m_prediction;
  btVector3 lo = aabbMin - btVector3(gDbvtMargin, gDbvtMargin, gDbvtMargin);
  btVector3 hi = aabbMax + btVector3(gDbvtMargin, gDbvtMargin, gDbvtMargin);
  for (int axis = 0; axis < 3; ++axis) {
    const btScalar down = oldMin[axis] - aabbMin[axis];
    const btScalar up = aabbMax[axis] - oldMax[axis];
    // With a prediction of 2, a box 1 wide has a cap of 1: a move of 0.05 adds 0.5, while 0.3
    // would add 3 and is held to 1.
    if (down > 0) lo[axis] -= btMin(down * kStepsAhead, cap[axis]);
    if (up > 0) hi[axis] += btMin(up * kStepsAhead, cap[axis]);
  }
  return btDbvtVolume::FromMM(lo, hi);
}

void LayeredBroadphase::Refile(btBroadphaseProxy* absproxy) {
  auto* proxy = static_cast<btDbvtProxy*>(absproxy);
  const int wanted = WantedTree(proxy->m_collisionFilterGroup, proxy->m_collisionFilterMask);
  // The proxy must already carry its new filter. If the same tree still suits it, nothing is done
  // and no pairs are searched.
  if (wanted == LayerTreeOf(proxy)) return;
  Remove(proxy);
  Insert(proxy, wanted);
  m_needcleanup = true;
  FindPairs(proxy, wanted);
}

void LayeredBroadphase::rayTest(const btVector3& rayFrom, const btVector3& rayTo,
                                btBroadphaseRayCallback& callback, const btVector3& aabbMin,
                                const btVector3& aabbMax) {
  btDbvtBroadphase::rayTest(rayFrom, rayTo, callback, aabbMin, aabbMax);
  RayTester tester(callback);
  for (std::uint32_t used = _usedLayers; used != 0; used &= used - 1) {
    const btDbvt& tree = _layers[std::countr_zero(used)];
    // The caller fills in the callback's ray fields first. The length is read anew for each tree,
    // so a callback that shortens it prunes the later ones.
    tree.rayTestInternal(tree.m_root, rayFrom, rayTo, callback.m_rayDirectionInverse,
                         callback.m_signs, callback.m_lambda_max, aabbMin, aabbMax,
                         m_rayTestStacks[0], tester);
  }
}

void LayeredBroadphase::aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                                 btBroadphaseAabbCallback& callback) {
  btDbvtBroadphase::aabbTest(aabbMin, aabbMax, callback);
  AabbTester tester(callback);
  const btDbvtVolume bounds = btDbvtVolume::FromMM(aabbMin, aabbMax);
  for (std::uint32_t used = _usedLayers; used != 0; used &= used - 1) {
    const btDbvt& tree = _layers[std::countr_zero(used)];
    // Leaves can be larger than the boxes they hold, so the callback may get proxies whose own box
    // misses the bounds.
    tree.collideTV(tree.m_root, bounds, tester);
  }
}

void LayeredBroadphase::calculateOverlappingPairs(btDispatcher* dispatcher) {
  btDbvtBroadphase::calculateOverlappingPairs(dispatcher);
  // As much upkeep as Bullet gives its dynamic tree.
  for (std::uint32_t used = _usedLayers; used != 0; used &= used - 1)
    _layers[std::countr_zero(used)].optimizeIncremental(1);
}

void LayeredBroadphase::getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const {
  bool any = false;
  // With every tree empty, the result is this zero-size box at the origin.
  btDbvtVolume bounds = btDbvtVolume::FromCR(btVector3(0, 0, 0), 0);
  const auto add = [&](const btDbvt& tree) {
    if (tree.empty()) return;
    // The first tree replaces the start value instead of merging with it; otherwise a lone box
    // from 5 to 6 would report 0 to 6.
    if (any) {
      Merge(btDbvtVolume(bounds), tree.m_root->volume, bounds);
    } else {
      bounds = tree.m_root->volume;
    }
    any = true;
  };
  add(m_sets[DYNAMIC_SET]);
  add(m_sets[FIXED_SET]);
  for (const btDbvt& tree : _layers)
    add(tree);
  aabbMin = bounds.Mins();
  aabbMax = bounds.Maxs();
}

// Bullet counts only its two shared trees when it checks for emptiness, and its reset restarts the
// id counter; with proxies left in a layer tree, ids would then repeat.
void LayeredBroadphase::resetPool(btDispatcher* dispatcher) {
  // Bullet resets only an empty broadphase.
  if (_usedLayers == 0) btDbvtBroadphase::resetPool(dispatcher);
}

}  // namespace engine::detail
