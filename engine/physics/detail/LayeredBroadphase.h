#pragma once
// Bullet's two-tree broadphase, with a tree of its own for each layer that ignores itself (the
// nails). A proxy there searches the shared trees and the other layers' trees when it moves, never
// its own: with hundreds of nails flying in a few lanes, the shared dynamic tree's search found
// thousands of nail-nail overlaps a step only for the pair filter to turn each away. Whatever
// moves in the shared trees searches the layer trees as well, and the queries see every tree.
//
// A proxy belongs in a layer tree when its group is one layer bit that its mask lacks (see
// PhysicsBackend::FilterFor); Refile moves it when its group or mask change. Its stage is
// kLayerStage + the layer, which Bullet's stage lists never hold, so it never drifts into the
// fixed tree.
#include <array>
#include <cstdint>

#include <BulletCollision/BroadphaseCollision/btDbvtBroadphase.h>

namespace engine::detail {

class LayeredBroadphase final : public btDbvtBroadphase {
 public:
  LayeredBroadphase() = default;
  ~LayeredBroadphase() override = default;
  LayeredBroadphase(const LayeredBroadphase&) = delete;
  LayeredBroadphase& operator=(const LayeredBroadphase&) = delete;

  btBroadphaseProxy* createProxy(const btVector3& aabbMin, const btVector3& aabbMax, int shapeType,
                                 void* userPtr, int collisionFilterGroup, int collisionFilterMask,
                                 btDispatcher* dispatcher) override;
  void destroyProxy(btBroadphaseProxy* proxy, btDispatcher* dispatcher) override;
  void setAabb(btBroadphaseProxy* proxy, const btVector3& aabbMin, const btVector3& aabbMax,
               btDispatcher* dispatcher) override;
  void rayTest(const btVector3& rayFrom, const btVector3& rayTo, btBroadphaseRayCallback& callback,
               const btVector3& aabbMin = btVector3(0, 0, 0),
               const btVector3& aabbMax = btVector3(0, 0, 0)) override;
  void aabbTest(const btVector3& aabbMin, const btVector3& aabbMax,
                btBroadphaseAabbCallback& callback) override;
  void calculateOverlappingPairs(btDispatcher* dispatcher) override;
  void getBroadphaseAabb(btVector3& aabbMin, btVector3& aabbMax) const override;
  void resetPool(btDispatcher* dispatcher) override;

  /// Puts a proxy whose group or mask changed into the tree they call for, with its new pairs.
  void Refile(btBroadphaseProxy* proxy);

  /// The layer tree a proxy is in, or -1 for the shared trees (for tests of the split).
  static int LayerTreeOf(const btBroadphaseProxy* proxy);

 private:
  static constexpr int kLayerStage = STAGECOUNT + 1;
  static constexpr int kLayers = 32;
  /// How many steps of its last motion a moving proxy's leaf is grown by.
  static constexpr btScalar kStepsAhead = 10.0f;

  /// The layer tree a group and mask call for, or -1.
  static int WantedTree(int group, int mask);
  /// Adds the pairs of `proxy`'s leaf with every tree but its own layer's (`own`, -1: none).
  void FindPairs(btDbvtProxy* proxy, int own);
  void Insert(btDbvtProxy* proxy, int tree);
  /// The leaf for a box that moved from old to aabb.
  btDbvtVolume Fattened(const btVector3& oldMin, const btVector3& oldMax, const btVector3& aabbMin,
                        const btVector3& aabbMax) const;
  void Remove(btDbvtProxy* proxy);

  std::array<btDbvt, kLayers> _layers;
  std::uint32_t _usedLayers = 0;  // a bit per layer tree holding any proxy
};

}  // namespace engine::detail
