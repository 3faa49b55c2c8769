/*
 * Emits money icons and steers them by hand to a point on the screen. Burst moves the emitter and
 * emits, at once or through a routine; LateUpdate then copies the live particles into a buffer,
 * moves those old enough along a straight line and writes the buffer back. The start of a flight
 * is kept in a second list under the particle's index, where a zero vector means that none is
 * recorded.
 */
#include "gameplay/level/MoneyFlowController.h"

#include <algorithm>

#include <glm/gtx/norm.hpp>

#include "engine/scene/SceneObject.h"
#include "engine/scene/Transform.h"

namespace {
// An icon this close to the end of its life counts as arrived.
constexpr float kArrivalLifetime = 0.05f;
// Squared length below which a recorded start position counts as "none recorded".
constexpr float kNoStartEpsilon = 1e-10f;
}  // namespace

void MoneyFlowController::RegisterFields(engine::TypeBuilder<MoneyFlowController>& t) {
  t.Field("ViewPortAim", &MoneyFlowController::ViewPortAim);
  t.Field("planeDistance", &MoneyFlowController::planeDistance);
  t.Field("flowStartLifeTime", &MoneyFlowController::flowStartLifeTime);
  t.Field("deltaBetweenEmits", &MoneyFlowController::deltaBetweenEmits);
}

void MoneyFlowController::Start() {
  _particleSystem = GetComponent<engine::ParticleSystem>();
  main = engine::Camera::main();
}

void MoneyFlowController::Burst(const glm::vec3& position, int count) {
  transform().SetPosition(position);
  if (!_particleSystem) _particleSystem = GetComponent<engine::ParticleSystem>();
  if (!_particleSystem) {
    engine::Log::Error("MoneyFlowController has no particle system to emit money icons");
    return;
  }
  if (deltaBetweenEmits <= 0.0f) {
    _particleSystem->Emit(count);
    return;
  }
  StartRoutine(EmitOneByOne(position, count));
}

// Takes `position` by value because the routine runs on after Burst has returned, when a reference
// could dangle. A count of 0 or less emits nothing.
engine::Routine MoneyFlowController::EmitOneByOne(glm::vec3 position, int count) {
  for (int i = 0; i < count; ++i) {
    // Overlapping bursts share the one emitter, so each emission moves it back first.
    transform().SetPosition(position);
    if (_particleSystem) _particleSystem->Emit(1);
    co_await engine::Seconds(deltaBetweenEmits);
  }
}

glm::vec3 MoneyFlowController::TargetWorldPosition() const {
  const engine::Camera* camera = main ? main.Get() : engine::Camera::main();
  if (camera == nullptr) return glm::vec3(0.0f);
  return camera->ViewportToWorldPoint(glm::vec3(ViewPortAim.x, ViewPortAim.y, planeDistance));
}

void MoneyFlowController::MakeBuffersReady() {
  if (!_particleSystem) _particleSystem = GetComponent<engine::ParticleSystem>();
  if (!_particleSystem) return;
  const auto size = static_cast<std::size_t>(std::max(0, _particleSystem->maxParticles));
  // Both lists are resized together so that one index fits both. Growing them wipes the recorded
  // starts; they never shrink.
  if (m_Particles.size() < size) {
    m_Particles.assign(size, engine::Particle{});
    _startPositions.assign(size, glm::vec3(0.0f));
  }
}

void MoneyFlowController::LateUpdate() {
  MakeBuffersReady();
  if (!_particleSystem) return;
  if (!main) main = engine::Camera::main();
  // Copy into the fixed-size buffer rather than GetParticles, which would shrink it to the count.
  auto live = _particleSystem->particles();
  const std::size_t n = std::min(live.size(), m_Particles.size());
  std::copy_n(live.begin(), n, m_Particles.begin());

  const glm::vec3 target = TargetWorldPosition();
  for (std::size_t i = 0; i < n; ++i) {
    engine::Particle& particle = m_Particles[i];
    const float age = particle.startLifetime - particle.remainingLifetime;
    // An icon whose whole life is no longer than flowStartLifeTime never gets past this test, so
    // it neither flies nor raises moneyDestroyed.
    if (age <= flowStartLifeTime) continue;
    if (glm::length2(_startPositions[i]) < kNoStartEpsilon) _startPositions[i] = particle.position;
    const float flight = particle.startLifetime - flowStartLifeTime;
    // With a life of 3 seconds and a flowStartLifeTime of 1, the flight lasts 2 seconds and an
    // icon aged 2 is halfway, at t = 0.5. The target is worked out anew each frame, so icons in
    // flight follow a moving camera.
    const float t = std::clamp((age - flowStartLifeTime) / flight, 0.0f, 1.0f);
    particle.position = _startPositions[i] + t * (target - _startPositions[i]);
    if (particle.remainingLifetime <= kArrivalLifetime) {
      _startPositions[i] = glm::vec3(0.0f);
      particle.remainingLifetime = 0.0f;
      moneyDestroyed.Raise();
    }
  }
  _particleSystem->SetParticles(m_Particles, static_cast<int>(n));
}
