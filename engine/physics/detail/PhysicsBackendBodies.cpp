/*
 * Keeps one slot per Rigidbody and, while that body is dynamic, mirrors it into a Bullet rigid
 * body with a compound shape built from its solid colliders. For each step, ApplyBodySettings
 * first switches bodies between kinematic and dynamic, then PrepareSims pushes poses, shapes,
 * settings and forces into Bullet, and after the simulation WriteBack copies velocities and poses
 * to the scene. Transform version numbers tell the backend's own writes from outside moves. Dirty
 * flags and the applied copies of settings limit the costly updates to bodies that changed.
 */
#include "engine/physics/detail/PhysicsBackend.h"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/physics/Rigidbody.h"
#include "engine/physics/detail/PhysicsBackendHelpers.h"
#include "engine/scene/Transform.h"

namespace engine::detail {
namespace {

// Velocity damping per second that shrinks the velocity by 1 / (1 + drag * dt) each step.
btScalar DampingFor(float drag, float dt) {
  if (drag <= 0.0f || dt <= 0.0f) return 0.0f;
  // Bullet multiplies velocity by (1 - damping)^dt, so the exponent 1 / dt cancels out there. With
  // drag 1 and dt 0.02, perStep is 0.9804 and the damping about 0.63; Bullet's 0.37^0.02 gives
  // 0.9804 back.
  const double perStep = 1.0 / (1.0 + double(drag) * dt);
  return static_cast<btScalar>(1.0 - std::pow(perStep, 1.0 / dt));
}

int Depth(const Transform& transform) {
  int depth = 0;
  for (const Transform* t = transform.parent(); t != nullptr; t = t->parent())
    ++depth;
  return depth;
}

}  // namespace

// Bodies -----------------------------------------------------------------------------------------

void PhysicsBackend::RegisterBody(Rigidbody& rb) {
  assert(rb._slot < 0 && "Rigidbody registered twice: only its own Awake registers it");
  std::uint32_t index;
  // Freed slots are reused and none are erased, so an index stays valid for as long as its body is
  // registered.
  if (!_freeBodies.empty()) {
    index = _freeBodies.back();
    _freeBodies.pop_back();
  } else {
    index = static_cast<std::uint32_t>(_bodies.size());
    _bodies.emplace_back();
  }
  // Taken only after emplace_back, which may move the whole array.
  BodySlot& b = _bodies[index];
  b = BodySlot{};
  b.body = &rb;
  // Baseline for the kinematic velocity, so the first step measures movement from here and not
  // from the origin.
  b.lastPosition = rb.transform().position();
  b.lastVersion = rb.transform().worldVersion();
  rb._slot = static_cast<std::int32_t>(index);
  // Colliders already awake below this object may now belong to it.
  _scratchColliders.clear();
  rb.sceneObject().GetComponentsInChildren<Collider>(_scratchColliders, true);
  for (Collider* c : _scratchColliders) {
    if (c->_slot >= 0) Reattach(static_cast<std::uint32_t>(c->_slot));
  }
}

void PhysicsBackend::UnregisterBody(Rigidbody& rb) {
  if (rb._slot < 0) return;
  const auto index = static_cast<std::uint32_t>(rb._slot);
  // Must come first: it takes the sim out of the Bullet world while the slot still has its body,
  // sim and collider list.
  if (_bodies[index].dynamic) SetDynamic(index, false);
  // The loop runs over a copy, so it holds even if reattaching edits the body's own list.
  _scratchSlots = _bodies[index].colliders;
  for (std::uint32_t slot : _scratchSlots)
    Reattach(slot, &rb);
  BodySlot& b = _bodies[index];
  b.sim.reset();
  b.compound.reset();
  b.colliders.clear();
  b.body = nullptr;
  _freeBodies.push_back(index);
  rb._slot = -1;
}

void PhysicsBackend::SetBodyParticipating(Rigidbody& rb, bool participating) {
  if (rb._slot < 0) return;
  _bodies[rb._slot].participating = participating;  // takes effect at the next step
}

void PhysicsBackend::SanitizeBody(Rigidbody& rb) {
  // NaN fails every comparison, so the range test alone would let it through. PrepareSims divides
  // by the mass and relies on this check having run.
  if (!std::isfinite(rb.mass) || rb.mass <= 0.0f) {
    Log::Error("Rigidbody on '" + rb.name() + "': mass " + NumberText(rb.mass) +
               " must be above 0; using 1");
    rb.mass = 1.0f;
  }
  if (!std::isfinite(rb.drag) || rb.drag < 0.0f) {
    Log::Error("Rigidbody on '" + rb.name() + "': drag " + NumberText(rb.drag) +
               " must be 0 or more; using 0");
    rb.drag = 0.0f;
  }
  if (!std::isfinite(rb.angularDrag) || rb.angularDrag < 0.0f) {
    Log::Error("Rigidbody on '" + rb.name() + "': angularDrag " + NumberText(rb.angularDrag) +
               " must be 0 or more; using 0.05");
    rb.angularDrag = 0.05f;
  }
}

// Call only on a real change: entering twice would add the sim to the world twice, and leaving
// needs a valid dynamicIndex.
void PhysicsBackend::SetDynamic(std::uint32_t index, bool dynamic) {
  BodySlot& b = _bodies[index];
  Rigidbody& rb = *b.body;
  Transform& t = rb.transform();
  b.dynamic = dynamic;
  if (dynamic) {
    if (!b.sim) {
      b.compound = std::make_unique<btCompoundShape>(false);
      // The mass of 1 is provisional; settingsDirty makes PrepareSims apply the real one before
      // the step. Without a motion state, poses are exchanged directly through the world
      // transform.
      btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, b.compound.get());
      b.sim = std::make_unique<btRigidBody>(info);
      // The contact code uses this index to get from a Bullet object back to its body slot.
      b.sim->setUserIndex(static_cast<int>(index));
      b.sim->setUserIndex2(kSimObject);
    }
    const btTransform pose(ToBt(t.rotation()), ToBt(t.position()));
    b.sim->setWorldTransform(pose);
    b.sim->setInterpolationWorldTransform(pose);
    // A kinematic body that turns dynamic carries on with the velocity measured from its last
    // move.
    b.sim->setLinearVelocity(ToBt(rb._velocity));
    b.sim->setAngularVelocity(ToBt(rb._angularVelocity));
    b.versionAfterWrite = t.worldVersion();
    b.compoundDirty = true;
    b.settingsDirty = true;
    // Every group and mask: the layer filter of proxies is for colliders; CanPair judges sims.
    _dynamics.addRigidBody(b.sim.get(), -1, -1);
    b.dynamicIndex = static_cast<std::int32_t>(_dynamicBodies.size());
    _dynamicBodies.push_back(index);
  } else {
    _dynamics.removeRigidBody(b.sim.get());
    const auto at = static_cast<std::size_t>(b.dynamicIndex);
    // Swap with the last entry: removing body 4 from [4, 7, 9] leaves [9, 7], and body 9 now has
    // dynamicIndex 0. If the body is itself last, it briefly gets its own position again, so the
    // -1 must be set afterwards.
    _dynamicBodies[at] = _dynamicBodies.back();
    _bodies[_dynamicBodies[at]].dynamicIndex = static_cast<std::int32_t>(at);
    _dynamicBodies.pop_back();
    b.dynamicIndex = -1;
    // Restarts the kinematic baseline, so that motion made by the simulation is not counted as a
    // kinematic move.
    b.lastPosition = t.position();
    b.lastVersion = t.worldVersion();
    // Leave the compound empty so that no shape of a collider stays referenced by it.
    while (b.compound->getNumChildShapes() > 0)
      b.compound->removeChildShapeByIndex(b.compound->getNumChildShapes() - 1);
    for (std::uint32_t slot : b.colliders)
      _colliders[slot].compoundChild = -1;
    b.solidChildren = 0;
  }
  for (std::uint32_t slot : b.colliders)
    ApplyObjectFlags(_colliders[slot]);
}

void PhysicsBackend::ApplyBodySettings(float dt) {
  for (std::uint32_t index = 0; index < _bodies.size(); ++index) {
    BodySlot& b = _bodies[index];
    if (b.body == nullptr) continue;
    Rigidbody& rb = *b.body;
    SanitizeBody(rb);
    const bool dynamic = b.participating && !rb.isKinematic;
    if (dynamic != b.dynamic) SetDynamic(index, dynamic);
    Transform& t = rb.transform();
    // Written after the switch above. A kinematic body turns the move into velocity below; for a
    // dynamic one the changed version makes PrepareSims teleport it.
    if (rb._hasPendingPosition) t.SetPosition(rb._pendingPosition);
    if (rb._hasPendingRotation) t.SetRotation(rb._pendingRotation);
    rb._hasPendingPosition = rb._hasPendingRotation = false;
    if (b.dynamic) continue;  // PrepareSims takes it from here
    // Kinematic: velocity from the move since the last step; forces are ignored.
    const std::uint32_t version = t.worldVersion();
    if (version != b.lastVersion) {
      const glm::vec3 position = t.position();
      // A move of 0.1 in a step of 0.02 gives a velocity of 5. This needs dt above 0.
      rb._velocity = (position - b.lastPosition) / dt;
      b.lastPosition = position;
      b.lastVersion = version;
    } else {
      rb._velocity = glm::vec3(0.0f);
    }
    rb._angularVelocity = glm::vec3(0.0f);
    rb._velocityWritten = false;
    // Dropped rather than kept, or they would all act at once when the body turns dynamic.
    rb._pendingForce = rb._pendingAcceleration = glm::vec3(0.0f);
    rb._pendingImpulse = rb._pendingVelocityChange = glm::vec3(0.0f);
    b.velocityAtStep = rb._velocity;
  }
}

void PhysicsBackend::RebuildCompound(BodySlot& b) {
  btCompoundShape& compound = *b.compound;
  while (compound.getNumChildShapes() > 0)
    compound.removeChildShapeByIndex(compound.getNumChildShapes() - 1);
  // Children are stored relative to the body: with the body at x = 10 and a collider at x = 12,
  // both unrotated, the child sits at x = 2. The sim's pose must therefore be current before this
  // runs.
  const btTransform toBody = b.sim->getWorldTransform().inverse();
  int children = 0;
  for (std::uint32_t slot : b.colliders) {
    ColliderSlot& s = _colliders[slot];
    s.compoundChild = -1;
    if (!s.participating || s.isTrigger) continue;
    compound.addChildShape(toBody * s.object->getWorldTransform(), s.shape.get());
    // Bullet appends children, so this count is the child's index in the compound;
    // UpdateChildPoses looks it up by that.
    s.compoundChild = children++;
  }
  b.solidChildren = children;
  b.compoundDirty = false;
  b.childPosesDirty = false;
  b.settingsDirty = true;  // the inertia follows the shape
  _dynamics.updateSingleAabb(b.sim.get());
  RefreshPairs(b.sim.get());  // pairs refused while the compound was empty
}

void PhysicsBackend::UpdateChildPoses(BodySlot& b) {
  const btTransform toBody = b.sim->getWorldTransform().inverse();
  bool changed = false;
  for (std::uint32_t slot : b.colliders) {
    const ColliderSlot& s = _colliders[slot];
    if (s.compoundChild < 0) continue;
    const btTransform local = toBody * s.object->getWorldTransform();
    const btTransform& old = b.compound->getChildTransform(s.compoundChild);
    // Followers are synced from the pose we wrote: only a real move of a child counts.
    if (local.getOrigin().distance2(old.getOrigin()) > 1e-8f ||
        std::abs(local.getRotation().dot(old.getRotation())) < 1.0f - 1e-6f) {
      // Passing false puts off the bounds update, which is done once after the loop.
      b.compound->updateChildTransform(s.compoundChild, local, false);
      changed = true;
    }
  }
  if (changed) {
    b.compound->recalculateLocalAabb();
    b.settingsDirty = true;
  }
  b.childPosesDirty = false;
}

void PhysicsBackend::ApplySimSettings(BodySlot& b, float dt) {
  Rigidbody& rb = *b.body;
  btRigidBody& sim = *b.sim;
  btVector3 inertia(0.0f, 0.0f, 0.0f);
  // With no solid children the inertia stays zero, which Bullet takes as an infinite resistance to
  // turning.
  if (b.solidChildren > 0) b.compound->calculateLocalInertia(rb.mass, inertia);
  // Set before the gravity, because Bullet stores gravity as a force computed from the current
  // mass.
  sim.setMassProps(rb.mass, inertia);
  sim.updateInertiaTensor();
  sim.setDamping(DampingFor(rb.drag, dt), DampingFor(rb.angularDrag, dt));
  if (rb.useGravity) {
    sim.setFlags(sim.getFlags() & ~BT_DISABLE_WORLD_GRAVITY);
    sim.setGravity(ToBt(_owner.gravity));
  } else {
    // Zero gravity alone would not last: the world's setGravity overwrites it on active bodies
    // without this flag.
    sim.setFlags(sim.getFlags() | BT_DISABLE_WORLD_GRAVITY);
    sim.setGravity(btVector3(0.0f, 0.0f, 0.0f));
  }
  const std::uint32_t c = rb.constraints;
  sim.setLinearFactor(btVector3((c & RigidbodyConstraints::FreezePositionX) ? 0.0f : 1.0f,
                                (c & RigidbodyConstraints::FreezePositionY) ? 0.0f : 1.0f,
                                (c & RigidbodyConstraints::FreezePositionZ) ? 0.0f : 1.0f));
  sim.setAngularFactor(btVector3((c & RigidbodyConstraints::FreezeRotationX) ? 0.0f : 1.0f,
                                 (c & RigidbodyConstraints::FreezeRotationY) ? 0.0f : 1.0f,
                                 (c & RigidbodyConstraints::FreezeRotationZ) ? 0.0f : 1.0f));
  sim.activate();
  // Remembered so that PrepareSims can notice edits to the Rigidbody's fields by comparing values.
  b.appliedMass = rb.mass;
  b.appliedDrag = rb.drag;
  b.appliedAngularDrag = rb.angularDrag;
  b.appliedGravity = rb.useGravity;
  b.appliedConstraints = rb.constraints;
  b.appliedDt = dt;
  b.settingsDirty = false;
}

void PhysicsBackend::PrepareSims(float dt) {
  const bool gravityChanged = _owner.gravity != _appliedGravity;
  if (gravityChanged) {
    _appliedGravity = _owner.gravity;
    _dynamics.setGravity(ToBt(_owner.gravity));
  }
  for (std::uint32_t index : _dynamicBodies) {
    BodySlot& b = _bodies[index];
    Rigidbody& rb = *b.body;
    btRigidBody& sim = *b.sim;
    Transform& t = rb.transform();
    if (t.worldVersion() != b.versionAfterWrite) {
      // Moved by a transform write (its own or an ancestor's): teleport, keep the velocity.
      const btTransform pose(ToBt(t.rotation()), ToBt(t.position()));
      sim.setWorldTransform(pose);
      sim.setInterpolationWorldTransform(pose);
      sim.activate();
      b.versionAfterWrite = t.worldVersion();
      b.childPosesDirty = true;
    }
    // Runs after the teleport, since child poses depend on the body's pose, and before the
    // settings, since both calls can mark them dirty for a new inertia.
    if (b.compoundDirty) {
      RebuildCompound(b);
    } else if (b.childPosesDirty) {
      UpdateChildPoses(b);
    }
    if (b.settingsDirty || gravityChanged || b.appliedMass != rb.mass || b.appliedDrag != rb.drag ||
        b.appliedAngularDrag != rb.angularDrag || b.appliedGravity != rb.useGravity ||
        b.appliedConstraints != rb.constraints || b.appliedDt != dt) {
      ApplySimSettings(b, dt);
    }
    // A written velocity replaces the old one before forces are added, so an impulse from the same
    // step still counts.
    if (rb._velocityWritten) {
      sim.setLinearVelocity(ToBt(rb._velocity));
      sim.setAngularVelocity(ToBt(rb._angularVelocity));
      sim.activate();
      rb._velocityWritten = false;
    }
    // With mass 2, force 10, impulse 4 and dt 0.02, the change is 0.1 + 2 = 2.1. Only force and
    // acceleration scale with dt.
    const glm::vec3 change = (rb._pendingForce / rb.mass + rb._pendingAcceleration) * dt +
                             rb._pendingImpulse / rb.mass + rb._pendingVelocityChange;
    if (change != glm::vec3(0.0f)) {
      // The linear factor keeps forces from moving the body along frozen axes.
      sim.setLinearVelocity(sim.getLinearVelocity() + ToBt(change) * sim.getLinearFactor());
      sim.activate();
    }
    rb._pendingForce = rb._pendingAcceleration = glm::vec3(0.0f);
    rb._pendingImpulse = rb._pendingVelocityChange = glm::vec3(0.0f);
    // Taken before the solver runs, so contact hooks report the speed of approach and not what is
    // left after the impact.
    b.velocityAtStep = ToGlm(sim.getLinearVelocity());
  }
}

void PhysicsBackend::WriteBack() {
  if (_dynamicBodies.empty()) return;
  // Parents first: writing a parent moves its children, whose own poses come after.
  _writeOrder = _dynamicBodies;
  for (std::uint32_t index : _writeOrder)
    _bodies[index].depth = Depth(_bodies[index].body->transform());
  // The index breaks ties, which gives a fixed order although std::sort is not stable.
  std::sort(_writeOrder.begin(), _writeOrder.end(), [&](std::uint32_t a, std::uint32_t b) {
    return _bodies[a].depth != _bodies[b].depth ? _bodies[a].depth < _bodies[b].depth : a < b;
  });
  for (std::uint32_t index : _writeOrder) {
    BodySlot& b = _bodies[index];
    Rigidbody& rb = *b.body;
    const btRigidBody& sim = *b.sim;
    // Copied before the sleep check, so a body that has fallen asleep does not keep reporting an
    // old velocity.
    rb._velocity = ToGlm(sim.getLinearVelocity());
    rb._angularVelocity = ToGlm(sim.getAngularVelocity());
    if (!sim.isActive()) continue;  // asleep: leave the transform (and its version) alone
    Transform& t = rb.transform();
    const btTransform& pose = sim.getWorldTransform();
    t.SetPositionAndRotation(ToGlm(pose.getOrigin()), ToGlm(pose.getRotation()));
    // Read after the write, so PrepareSims does not take this pose for an outside move and
    // teleport the body.
    b.versionAfterWrite = t.worldVersion();
  }
}

}  // namespace engine::detail
