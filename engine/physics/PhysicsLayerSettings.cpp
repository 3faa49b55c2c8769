#include "engine/physics/PhysicsLayerSettings.h"

#include "engine/assets/Registry.h"
#include "engine/physics/PhysicsWorld.h"

namespace engine {

void LayerPair::RegisterFields(TypeBuilder<LayerPair>& t) {
  t.Field("a", &LayerPair::a).Field("b", &LayerPair::b);
}

void PhysicsLayerSettings::Awake() {
  PhysicsWorld& physics = world().Service<PhysicsWorld>();
  // PhysicsWorld refuses a layer out of range with its own error line.
  for (const LayerPair& pair : ignoredPairs)
    physics.IgnoreLayerCollision(pair.a, pair.b, true);
}

}  // namespace engine
