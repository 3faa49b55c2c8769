/*
 * Binds the names of the physics components and their settings to the C++ members behind them.
 * Runtime state, such as a body's velocity and pending forces, is not bound.
 */
#include "engine/physics/PhysicsTypes.h"

#include "engine/assets/Registry.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsLayerSettings.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/SphereCollider.h"

namespace engine {

void RegisterPhysicsTypes(Registry& registry) {
  // The Collider base is not registered itself, so both shapes bind its center and isTrigger
  // beside their own size or radius.
  registry.AddComponent<BoxCollider>("BoxCollider")
      .Field("center", &Collider::center)
      .Field("isTrigger", &Collider::isTrigger)
      .Field("size", &BoxCollider::size);
  registry.AddComponent<SphereCollider>("SphereCollider")
      .Field("center", &Collider::center)
      .Field("isTrigger", &Collider::isTrigger)
      .Field("radius", &SphereCollider::radius);
  registry.AddComponent<Rigidbody>("Rigidbody")
      .Field("isKinematic", &Rigidbody::isKinematic)
      .Field("useGravity", &Rigidbody::useGravity)
      .Field("mass", &Rigidbody::mass)
      .Field("drag", &Rigidbody::drag)
      .Field("angularDrag", &Rigidbody::angularDrag)
      .Field("constraints", &Rigidbody::constraints);
  // A plain record, not a component: it is the element type of ignoredPairs.
  registry.AddRecord<LayerPair>("LayerPair");
  registry.AddComponent<PhysicsLayerSettings>("PhysicsLayerSettings")
      .Field("ignoredPairs", &PhysicsLayerSettings::ignoredPairs);
}

}  // namespace engine
