#pragma once
// Taking a nail out of play from a target: back to the pool that spawned it.
class FingerNail;
namespace engine {
class Collider;
}

/// The FingerNail on the rigid body `collider` belongs to, or nullptr.
FingerNail* NailOfCollider(const engine::Collider& collider);
/// False once another target took the nail out of play earlier in the same physics step.
bool IsNailInPlay(const FingerNail& nail);
/// Returns `nail` to its pool at once; a nail no pool handed out is deactivated instead.
void ReturnNailToPool(FingerNail& nail);
