#pragma once
namespace engine {
class Registry;
/// Registers the colliders and the rigid body with their designer-set fields.
void RegisterPhysicsTypes(Registry& registry);
}  // namespace engine
