/*
 * Emits, moves and retires particles, with one stage per world driving the enabled systems once a
 * frame. OnEnable and OnDisable add a system to that stage and take it out. Each frame Simulate
 * ages the living particles, lets AdvanceEmission add new ones from the rate and the bursts, and
 * then reports a stop once nothing is left. _emitting says that new particles are still due,
 * _playing lasts until a run is stopped or its last particle dies, and _stopPending holds a stop
 * not yet reported. Out-of-range settings are reported by Validate and clamped where they are
 * used.
 */
#include "engine/fx/ParticleSystem.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/constants.hpp>

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/fx/Material.h"
#include "engine/fx/Mesh.h"
#include "engine/scene/SceneObject.h"
#include "engine/scene/World.h"

namespace engine {

namespace {

constexpr float kGravity = 9.81f;
// Clamps that keep bad data from spinning or allocating without bound; Validate reports them.
constexpr float kMinDuration = 0.01f;
constexpr int kParticleLimit = 100000;

// The world system that simulates every enabled particle system once a frame.
class ParticleStage final : public WorldService, public WorldSystem {
 public:
  explicit ParticleStage(World&) { _systems.reserve(64); }

  void Add(ParticleSystem& system) { _systems.emplace_back(&system); }
  void Remove(ParticleSystem& system) {
    // Emptied, not erased: Remove may run from inside the pass (a stop action disabling).
    for (auto& entry : _systems) {
      if (entry == &system) {
        entry.Reset();
        _dirty = true;
        return;
      }
    }
  }

  void Collect(std::vector<ParticleSystem*>& out) const {
    for (const Ref<ParticleSystem>& entry : _systems) {
      if (ParticleSystem* system = entry.Get()) out.push_back(system);
    }
  }

  void RunStage(World& world, FrameStage stage) override {
    if (stage != FrameStage::Tweens) return;
    if (_dirty) {
      // Done before the pass, while no index into the list is in use.
      std::erase_if(_systems, [](const Ref<ParticleSystem>& s) { return !s; });
      _dirty = false;
    }
    const Time& time = world.time();
    // Systems enabled during the pass start with the next frame.
    const std::size_t count = _systems.size();
    // Goes by index, as a system enabled during the pass is appended and may move the list's
    // storage, which would break an iterator.
    for (std::size_t i = 0; i < count; ++i) {
      ParticleSystem* system = _systems[i].Get();
      if (system == nullptr) continue;
      system->Simulate(system->useUnscaledTime ? time.unscaledDeltaTime() : time.deltaTime());
    }
  }

 private:
  std::vector<Ref<ParticleSystem>> _systems;
  bool _dirty = false;
};

// Picks z evenly and then an angle around it, which spreads directions evenly over the unit
// sphere; two even angles would crowd them at the poles. For z = 0.6 the circle's radius is 0.8.
glm::vec3 RandomDirection(Random& random) {
  const float z = random.Range(-1.0f, 1.0f);
  const float phi = random.Range(0.0f, glm::two_pi<float>());
  const float r = std::sqrt(std::max(0.0f, 1.0f - z * z));
  return {r * std::cos(phi), r * std::sin(phi), z};
}

// A start point and direction in the object's local space.
void SampleShape(const ParticleShape& shape, Random& random, glm::vec3& position,
                 glm::vec3& direction) {
  switch (shape.type) {
    case ParticleShapeType::Sphere: {
      direction = RandomDirection(random);
      // The cube root fills the volume evenly: an eighth of it lies within half the radius, and a
      // draw of 0.125 gives 0.5.
      position = direction * (std::max(shape.radius, 0.0f) * std::cbrt(random.value()));
      return;
    }
    case ParticleShapeType::Box: {
      const glm::vec3 half = glm::abs(shape.boxSize) * 0.5f;
      position = {random.Range(-half.x, half.x), random.Range(-half.y, half.y),
                  random.Range(-half.z, half.z)};
      direction = {0.0f, 0.0f, 1.0f};
      return;
    }
    case ParticleShapeType::Cone:
    default: {
      // Uniform over the disc; the lean grows with the distance from the axis.
      const float spread = std::sqrt(random.value());
      const float phi = random.Range(0.0f, glm::two_pi<float>());
      const glm::vec2 around(std::cos(phi), std::sin(phi));
      position = glm::vec3(around * (std::max(shape.radius, 0.0f) * spread), 0.0f);
      const float lean = glm::radians(std::clamp(shape.angle, 0.0f, 90.0f)) * spread;
      direction = glm::vec3(around * std::sin(lean), std::cos(lean));
      return;
    }
  }
}

}  // namespace

// Appends to out without clearing it; a world that has no stage adds nothing.
void ParticleSystem::GetEnabled(const World& world, std::vector<ParticleSystem*>& out) {
  if (const auto* stage = world.FindService<ParticleStage>()) stage->Collect(out);
}

void ParticleBurst::RegisterFields(TypeBuilder<ParticleBurst>& t) {
  t.Field("time", &ParticleBurst::time)
      .Field("count", &ParticleBurst::count)
      .Field("cycles", &ParticleBurst::cycles)
      .Field("interval", &ParticleBurst::interval);
}

void ParticleShape::RegisterFields(TypeBuilder<ParticleShape>& t) {
  t.Field("type", &ParticleShape::type)
      .Field("angle", &ParticleShape::angle)
      .Field("radius", &ParticleShape::radius)
      .Field("boxSize", &ParticleShape::boxSize);
}

void ParticleRenderer::RegisterFields(TypeBuilder<ParticleRenderer>& t) {
  t.Field("renderMode", &ParticleRenderer::renderMode)
      .Field("material", &ParticleRenderer::material)
      .Field("mesh", &ParticleRenderer::mesh)
      .Field("tint", &ParticleRenderer::tint);
}

// Registers the settings only. Live state, such as the particles, the clock and the random
// generator, is left out.
void ParticleSystem::RegisterFields(TypeBuilder<ParticleSystem>& t) {
  t.Field("duration", &ParticleSystem::duration)
      .Field("looping", &ParticleSystem::looping)
      .Field("startLifetime", &ParticleSystem::startLifetime)
      .Field("startSpeed", &ParticleSystem::startSpeed)
      .Field("startSize", &ParticleSystem::startSize)
      .Field("startColor", &ParticleSystem::startColor)
      .Field("gravityModifier", &ParticleSystem::gravityModifier)
      .Field("simulationSpace", &ParticleSystem::simulationSpace)
      .Field("useUnscaledTime", &ParticleSystem::useUnscaledTime)
      .Field("playOnAwake", &ParticleSystem::playOnAwake)
      .Field("maxParticles", &ParticleSystem::maxParticles)
      .Field("stopAction", &ParticleSystem::stopAction)
      .Field("randomSeed", &ParticleSystem::randomSeed)
      .Field("rateOverTime", &ParticleSystem::rateOverTime)
      .Field("bursts", &ParticleSystem::bursts)
      .Field("shape", &ParticleSystem::shape)
      .Field("sizeAtEnd", &ParticleSystem::sizeAtEnd)
      .Field("colorAtEnd", &ParticleSystem::colorAtEnd)
      .Field("renderer", &ParticleSystem::renderer);
}

// Lifecycle --------------------------------------------------------------------------------------

void ParticleSystem::Awake() {
  // Without a seed, the object's identity makes one: distinct per system, repeatable per run.
  const ObjectHandle& id = handle();
  // The generator is seeded only here, so a second Play goes on with the sequence instead of
  // repeating the first run.
  _random.InitState(randomSeed != 0 ? randomSeed : id.slot * 0x9E3779B1u + id.generation);
  EnsureCapacity();
}

void ParticleSystem::OnEnable() {
  world().Service<ParticleStage>().Add(*this);
  // Enabled again while still emitting, it goes on from where it froze.
  if (playOnAwake && !_emitting) Play();
}

void ParticleSystem::OnDisable() {
  // Particles, clock and _emitting stay as they are; out of the stage the system is no longer
  // simulated, so it freezes.
  if (auto* stage = world().FindService<ParticleStage>()) stage->Remove(*this);
}

// Control ----------------------------------------------------------------------------------------

void ParticleSystem::Play() {
  // A new cycle starts from time 0, but live particles stay. Clearing _stopPending further down
  // drops a stop that was not yet reported.
  Validate();
  EnsureCapacity();
  _playing = true;
  _emitting = true;
  _stopPending = false;
  _systemTime = 0.0f;
  _rateCarry = 0.0f;
}

void ParticleSystem::PlayWithChildren() {
  PlayAll(sceneObject());
}

void ParticleSystem::PlayAll(SceneObject& effect) {
  std::vector<ParticleSystem*> systems;
  effect.GetComponentsInChildren<ParticleSystem>(systems);
  for (ParticleSystem* system : systems) {
    // Disabled systems are passed over here, while StopWithChildren makes no such check.
    if (system->enabled()) system->Play();
  }
}

void ParticleSystem::StopWithChildren(ParticleStopBehavior behavior) {
  std::vector<ParticleSystem*> systems;
  sceneObject().GetComponentsInChildren<ParticleSystem>(systems);
  for (ParticleSystem* system : systems)
    system->Stop(behavior);
}

void ParticleSystem::Stop(ParticleStopBehavior behavior) {
  // Only a playing system owes a report, so stopping twice raises OnStopped once. Simulate raises
  // it later, when no particle is left, even if this call clears them all.
  if (_playing) _stopPending = true;
  _playing = false;
  _emitting = false;
  if (behavior == ParticleStopBehavior::StopEmittingAndClear) Clear();
}

void ParticleSystem::Emit(int count) {
  if (count < 0) {
    Log::Error("ParticleSystem '" + name() + "': Emit takes a count of 0 or more, got " +
               std::to_string(count) + "; nothing emitted");
    return;
  }
  // Works without Play: such particles age and move as usual, but their end raises no OnStopped,
  // since _playing is not set here.
  EnsureCapacity();
  EmitParticles(count);
}

void ParticleSystem::Clear() {
  _particles.clear();
}

int ParticleSystem::GetParticles(std::vector<Particle>& out) const {
  out.assign(_particles.begin(), _particles.end());
  return particleCount();
}

void ParticleSystem::SetParticles(const std::vector<Particle>& particles, int count) {
  const int available = static_cast<int>(particles.size());
  // -1 stands for all. With 50 particles given, a count of 80 becomes 50, and a capacity of 30
  // then cuts that to 30.
  if (count < -1 || count > available) {
    Log::Error("ParticleSystem '" + name() + "': SetParticles count " + std::to_string(count) +
               " is outside -1 to " + std::to_string(available) + "; all " +
               std::to_string(available) + " given are used");
    count = available;
  }
  if (count == -1) count = available;
  if (count > capacity()) {
    Log::Error("ParticleSystem '" + name() + "': SetParticles gave " + std::to_string(count) +
               " particles, more than maxParticles " + std::to_string(capacity()) + "; the first " +
               std::to_string(capacity()) + " are kept");
    count = capacity();
  }
  EnsureCapacity();
  _particles.assign(particles.begin(), particles.begin() + count);
}

// Local particles are stored in the object's space and follow it; World ones were converted when
// emitted, so they need no matrix.
glm::mat4 ParticleSystem::simulationToWorldMatrix() const {
  return simulationSpace == ParticleSimulationSpace::Local ? transform().localToWorldMatrix()
                                                           : glm::mat4(1.0f);
}

// Simulation -------------------------------------------------------------------------------------

void ParticleSystem::Simulate(float seconds) {
  if (!(seconds >= 0.0f)) return;  // negative or not a number: time does not run backwards
  // Idle (nothing alive, emitting or left to report): a frame changes nothing.
  if (_particles.empty() && !_emitting && !_playing && !_stopPending) return;

  const float pull = -kGravity * gravityModifier * seconds;
  glm::vec3 gravityStep(0.0f, pull, 0.0f);
  if (simulationSpace == ParticleSimulationSpace::Local && pull != 0.0f) {
    // Gravity points down in the world, so for particles kept in local space it is turned into the
    // object's axes; otherwise a tilted object would tilt gravity too.
    gravityStep = transform().InverseTransformDirection(gravityStep);
  }
  const bool grows = sizeAtEnd != 1.0f;
  const bool tints = colorAtEnd != glm::vec4(1.0f);

  // Age and move, compacting the dead out in order.
  std::size_t alive = 0;
  for (std::size_t i = 0; i < _particles.size(); ++i) {
    // A copy, written back at alive, which never passes i, so no particle still to be read is
    // overwritten.
    Particle p = _particles[i];
    p.remainingLifetime -= seconds;
    if (!(p.remainingLifetime > 0.0f)) continue;
    p.velocity += gravityStep;
    p.position += p.velocity * seconds;
    const float age = p.startLifetime > 0.0f
                          ? std::clamp(1.0f - p.remainingLifetime / p.startLifetime, 0.0f, 1.0f)
                          : 1.0f;
    // Worked out from startSize, not from the last size, so changes do not pile up over frames.
    // With startSize 2, sizeAtEnd 0.5 and half the life gone, it is 2 × 0.75 = 1.5.
    p.size = grows ? p.startSize * (1.0f + (sizeAtEnd - 1.0f) * age) : p.startSize;
    p.color = tints ? p.startColor * glm::mix(glm::vec4(1.0f), colorAtEnd, age) : p.startColor;
    _particles[alive++] = p;
  }
  _particles.resize(alive);

  // Comes after the ageing loop, so new particles keep their full lifetime and start point until
  // the next frame.
  if (_emitting) AdvanceEmission(seconds);

  if (_playing && !_emitting && _particles.empty()) {
    _playing = false;  // a non-looping cycle ended and its particles are gone
    _stopPending = true;
  }
  if (_stopPending && !_playing && _particles.empty()) {
    // Cleared before the handlers run, so that one stop is reported once.
    _stopPending = false;
    // Tells whether this object still exists after the handlers, since no member may be read if it
    // does not. It is not the count of the same name above.
    const Ref<ParticleSystem> alive(this);
    OnStopped.Raise(*this);
    if (!alive || _playing) return;  // a handler deleted or restarted it
    if (stopAction == ParticleStopAction::Destroy) {
      world().Destroy(sceneObject());
    } else if (stopAction == ParticleStopAction::Disable) {
      sceneObject().SetActive(false);
    }
  }
}

// Splits the frame at cycle ends and runs rate and bursts for each piece. With a looping duration
// of 1, a clock at 0.9 and a frame of 0.25, the pieces are 0.1 and 0.15, and the clock ends at
// 0.15.
void ParticleSystem::AdvanceEmission(float seconds) {
  const float cycle = std::max(duration, kMinDuration);
  const float rate = std::max(rateOverTime, 0.0f);
  float left = seconds;
  // A long frame may cross several cycles; the clamp on duration bounds the loop.
  while (_emitting) {
    const float chunk = std::min(left, cycle - _systemTime);
    const float from = _systemTime;
    // Fractions of a particle carry over: at 10 per second, frames of 0.016 s add 0.16 each, so
    // the seventh reaches 1.12, emits one and keeps 0.12.
    _rateCarry += rate * chunk;
    const int owed = static_cast<int>(_rateCarry);
    _rateCarry -= static_cast<float>(owed);
    EmitParticles(owed);
    _systemTime += chunk;
    FireBursts(from, _systemTime);
    left -= chunk;
    if (_systemTime < cycle) break;
    if (looping) {
      _systemTime = 0.0f;
      // The frame ended right on the cycle's end, so bursts at time 0 of the next cycle wait for
      // the next frame.
      if (left <= 0.0f) break;
    } else {
      _systemTime = cycle;
      // Ends the loop; _playing stays set until Simulate finds the last particle gone.
      _emitting = false;
    }
  }
}

void ParticleSystem::FireBursts(float from, float to) {
  // A burst fires when its time falls in [from, to): a cycle's first chunk starts at 0 and
  // includes it; a time at the end of one chunk belongs to the next.
  for (const ParticleBurst& burst : bursts) {
    const int cycles = std::max(burst.cycles, 1);
    for (int k = 0; k < cycles; ++k) {
      // With time 0.5, interval 0.25 and 3 cycles the burst is due at 0.5, 0.75 and 1. If duration
      // is 1 the last one never fires, as it lies on the cycle's end. An interval of 0 puts the
      // repeats at the same moment.
      const float at = burst.time + static_cast<float>(k) * std::max(burst.interval, 0.0f);
      if (at >= from && at < to) EmitParticles(std::max(burst.count, 0));
    }
  }
}

void ParticleSystem::EmitParticles(int count) {
  // What does not fit is dropped, not owed for later. Room is negative when maxParticles was
  // lowered below the live count, and then nothing is emitted.
  const int room = capacity() - particleCount();
  count = std::min(count, room);
  if (count <= 0) return;
  const bool inWorld = simulationSpace == ParticleSimulationSpace::World;
  glm::mat4 toWorld(1.0f);
  glm::quat turn(1.0f, 0.0f, 0.0f, 0.0f);
  if (inWorld) {
    toWorld = transform().localToWorldMatrix();
    turn = transform().rotation();
  }
  for (int i = 0; i < count; ++i) {
    glm::vec3 position;
    glm::vec3 direction;
    SampleShape(shape, _random, position, direction);
    if (inWorld) {
      position = glm::vec3(toWorld * glm::vec4(position, 1.0f));
      // Only the rotation applies to the direction, so the object's scale moves start points but
      // leaves the speed alone.
      direction = turn * direction;
    }
    Particle p;
    p.position = position;
    // Speed, size and lifetime are drawn in this order after the shape's own draws; another order
    // would change the effect a given seed produces.
    p.velocity = direction * startSpeed.Pick(_random);
    p.startSize = p.size = startSize.Pick(_random);
    p.startColor = p.color = startColor;
    p.startLifetime = p.remainingLifetime = startLifetime.Pick(_random);
    _particles.push_back(p);
  }
}

int ParticleSystem::capacity() const {
  return std::clamp(maxParticles, 0, kParticleLimit);
}

void ParticleSystem::EnsureCapacity() {
  const auto wanted = static_cast<std::size_t>(capacity());
  // Reserving ahead keeps emission from reallocating while maxParticles stays put. The storage is
  // not shrunk when the limit goes down.
  if (_particles.capacity() < wanted) _particles.reserve(wanted);
}

// Only reports: the fields keep their values, and the clamps in capacity, AdvanceEmission and
// FireBursts apply on each use.
void ParticleSystem::Validate() const {
  const std::string who = "ParticleSystem '" + name() + "': ";
  if (!(duration >= kMinDuration)) {
    Log::Error(who + "duration must be at least " + NumberText(kMinDuration) + " s; using that");
  }
  if (maxParticles < 0 || maxParticles > kParticleLimit) {
    Log::Error(who + "maxParticles must be 0 to " + std::to_string(kParticleLimit) + ", got " +
               std::to_string(maxParticles) + "; using " + std::to_string(capacity()));
  }
  if (rateOverTime < 0.0f) Log::Error(who + "rateOverTime must not be negative; using 0");
  if (startLifetime.min < 0.0f || startLifetime.max < 0.0f) {
    Log::Error(who + "startLifetime must not be negative; such particles die at once");
  }
  for (const ParticleBurst& burst : bursts) {
    if (burst.count < 0 || burst.cycles < 1) {
      Log::Error(who + "a burst needs a count of 0 or more and at least 1 cycle; using those");
    }
  }
}

}  // namespace engine
