/*
 * Passes a component's requests on to its world and its scene object. Both pointers are set when
 * the component is attached, and only the destructor tests for null, so the other calls need an
 * attached component.
 */
#include "engine/scene/Component.h"

#include "engine/scene/World.h"

namespace engine {

Component::~Component() {
  // A component destroyed before it was attached has no world to tell.
  if (_world != nullptr) _world->OnComponentGone(*this);
}

Transform& Component::transform() const {
  return _object->transform();
}

const Time& Component::time() const {
  return _world->time();
}

const std::string& Component::name() const {
  return _object->name();
}

void Component::PauseUntilTransformChanges() {
  _world->Pause(*this);
}

void Component::SetEnabled(bool enabled) {
  _world->SetComponentEnabled(*this, enabled);
}

bool Component::isActiveAndEnabled() const {
  return _enabled && _object->activeInHierarchy();
}

RoutineId Component::StartRoutine(Routine routine) {
  return _world->StartRoutine(*this, std::move(routine));
}

void Component::StopRoutine(RoutineId id) {
  _world->StopRoutine(id);
}

void Component::StopAllRoutines() {
  _world->StopRoutines(*this);
}

}  // namespace engine
