/*
 * Awake collects this object's particle systems, and Trigger later plays them or makes them emit,
 * according to `mode`.
 */
#include "triggers/ParticleTrigger.h"

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace Core::ActionTriggers {

// `particles` is not registered as a field, since Awake overwrites it.
void ParticleTrigger::RegisterFields(engine::TypeBuilder<ParticleTrigger>& t) {
  t.Field("eventName", &ParticleTrigger::eventName)
      .Field("mode", &ParticleTrigger::mode)
      .Field("emitCount", &ParticleTrigger::emitCount);
}

void ParticleTrigger::Awake() {
  std::vector<engine::ParticleSystem*> found;
  sceneObject().GetComponents<engine::ParticleSystem>(found);
  // Stored as Refs rather than raw pointers, so Trigger can detect a destroyed system as null.
  particles.assign(found.begin(), found.end());
}

void ParticleTrigger::Trigger() {
  for (const auto& system : particles) {
    engine::ParticleSystem* p = system.Get();
    if (p == nullptr) continue;
    if (mode == Mode::Emit) {
      p->Emit(emitCount);
    } else if (mode == Mode::Play) {
      p->Play();
    }
  }
  // An effect made of several systems plays as one: the systems below this object play too.
  if (mode == Mode::Play) {
    // Starts from the children because this object's own systems were played above.
    for (engine::Transform* child : transform().children())
      engine::ParticleSystem::PlayAll(child->sceneObject());
  }
}

}  // namespace Core::ActionTriggers
