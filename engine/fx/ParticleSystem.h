#pragma once
// ParticleSystem: a component that emits, moves and ages particles; the renderer draws them.
//
// Design notes:
// - Simulated by a world system at the Tweens stage (after Update and routines, before
//   LateUpdate): Play, Stop and Emit called from any Update take effect in that same frame, and
//   LateUpdate and the renderer see this frame's particles. A system takes part while enabled on
//   an active object; disabling it (or its object) freezes its particles where they are.
// - Storage is one array reserved to maxParticles at Awake (again only if maxParticles grows);
//   dead particles are compacted out in order, so steady frames allocate nothing.
// - Positions and velocities are in the simulation space: the object's local space (the
//   particles move with the object) or world space (they stay where they were emitted).
// - Each system draws from its own random sequence, so particles never disturb the game's.
// - A frame: particles age and move first, then this frame's emission is added at age 0.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/assets/Registry.h"
#include "engine/core/Event.h"
#include "engine/core/Random.h"
#include "engine/scene/Component.h"

namespace engine {

class Material;
class Mesh;

/// A designer value that is a constant or picked uniformly between two constants per particle.
/// Files write a number, or [min, max].
struct FloatRange {
  FloatRange(float value = 0.0f) : min(value), max(value) {}
  FloatRange(float low, float high) : min(low), max(high) {}
  float min;
  float max;
  float Pick(Random& random) const { return min == max ? min : random.Range(min, max); }
  bool operator==(const FloatRange&) const = default;
};

template <>
struct FieldCodec<FloatRange> {
  static std::string TypeName() { return "float or [min, max]"; }
  static bool Read(const nlohmann::json& j, FloatRange& out, ReadContext& ctx) {
    if (j.is_number()) {
      float v = 0.0f;
      if (!FieldCodec<float>::Read(j, v, ctx)) return false;
      out = FloatRange(v);
      return true;
    }
    float v[2] = {0.0f, 0.0f};
    if (!detail::ReadFloats(j, v, 2, 2, ctx)) return false;
    out = FloatRange(v[0], v[1]);
    return true;
  }
  static nlohmann::json Write(const FloatRange& v) {
    if (v.min == v.max) return FieldCodec<float>::Write(v.min);
    return nlohmann::json::array({v.min, v.max});
  }
};

enum class ParticleSimulationSpace { Local, World };
enum class ParticleShapeType { Cone, Sphere, Box };
/// What a system does to its object once it has stopped and its last particle has died.
enum class ParticleStopAction { None, Disable, Destroy };
enum class ParticleStopBehavior { StopEmitting, StopEmittingAndClear };
enum class ParticleRenderMode { Billboard, Mesh };

/// `count` particles at `time` seconds into each cycle, repeated `cycles` times `interval` apart.
struct ParticleBurst {
  float time = 0.0f;
  int count = 30;
  int cycles = 1;
  float interval = 0.01f;
  static void RegisterFields(TypeBuilder<ParticleBurst>& t);
};

/// Where particles start and which way they fly, in the object's local space. A cone opens
/// along +z from a disc of `radius` (a particle at the rim leans out by `angle` degrees); a
/// sphere sends particles outwards from inside it; a box emits along +z from inside `boxSize`.
struct ParticleShape {
  ParticleShapeType type = ParticleShapeType::Cone;
  float angle = 25.0f;
  float radius = 1.0f;
  glm::vec3 boxSize{1.0f};
  static void RegisterFields(TypeBuilder<ParticleShape>& t);
};

/// What the renderer needs to draw the particles.
struct ParticleRenderer {
  ParticleRenderMode renderMode = ParticleRenderMode::Billboard;
  /// Shared, not owned (a content path in files); nullptr: the renderer's default.
  Material* material = nullptr;
  /// The mesh drawn for each particle in Mesh mode (a built-in name or a content path).
  const Mesh* mesh = nullptr;
  /// Multiplies every particle's colour: recolours this system without touching the shared
  /// material.
  glm::vec4 tint{1.0f};
  static void RegisterFields(TypeBuilder<ParticleRenderer>& t);
};

/// One particle, in the system's simulation space. `size` and `color` follow from `startSize`
/// and `startColor` over the particle's life: set the start values to change them.
struct Particle {
  glm::vec3 position{0.0f};
  glm::vec3 velocity{0.0f};
  float startSize = 1.0f;
  float size = 1.0f;
  glm::vec4 startColor{1.0f};
  glm::vec4 color{1.0f};
  /// Seconds left; the particle dies when it reaches 0.
  float remainingLifetime = 1.0f;
  float startLifetime = 1.0f;
};

class ParticleSystem : public Component {
 public:
  // Main.
  /// Seconds of one emission cycle.
  float duration = 5.0f;
  bool looping = true;
  FloatRange startLifetime{5.0f};
  FloatRange startSpeed{5.0f};
  FloatRange startSize{1.0f};
  glm::vec4 startColor{1.0f};
  /// Multiplies the gravity of 9.81 units/s² pulling along world -y.
  float gravityModifier = 0.0f;
  ParticleSimulationSpace simulationSpace = ParticleSimulationSpace::Local;
  /// Simulate on real time, so particles go on under a time scale of 0.
  bool useUnscaledTime = false;
  /// Play whenever the component becomes enabled on an active object.
  bool playOnAwake = true;
  int maxParticles = 1000;
  ParticleStopAction stopAction = ParticleStopAction::None;
  /// 0: a seed of its own, different for each system.
  std::uint32_t randomSeed = 0;
  // Emission.
  /// Particles per second while emitting.
  float rateOverTime = 10.0f;
  std::vector<ParticleBurst> bursts{};
  // Shape.
  ParticleShape shape;
  // Over lifetime: what size and colour are multiplied by at the end of a life (1: unchanged).
  float sizeAtEnd = 1.0f;
  glm::vec4 colorAtEnd{1.0f};
  // Rendering.
  ParticleRenderer renderer;

  static void RegisterFields(TypeBuilder<ParticleSystem>& t);
  /// Appends `world`'s systems enabled on active objects, in the order they were enabled (the
  /// renderer's list; allocates nothing once `out` has room).
  static void GetEnabled(const World& world, std::vector<ParticleSystem*>& out);

  /// Raised once the system has stopped (by Stop or at the end of a non-looping cycle) and its
  /// last particle has died, before the stop action.
  Event<ParticleSystem&> OnStopped;

  /// Starts emitting from the start of a cycle; particles alive stay. A system still emitting
  /// starts its cycle again (its bursts fire again).
  void Play();
  /// Plays this system and every other one of its effect: the systems on its object and on the
  /// active objects below it.
  void PlayWithChildren();
  /// Plays every enabled system on `effect` and on the active objects below it, in hierarchy
  /// order: an effect made of several systems plays as one.
  static void PlayAll(SceneObject& effect);
  /// Stops emitting; with StopEmittingAndClear the particles go at once too.
  void Stop(ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
  /// Stops the systems PlayWithChildren plays.
  void StopWithChildren(ParticleStopBehavior behavior = ParticleStopBehavior::StopEmitting);
  /// Adds `count` particles now (playing or not), as many as maxParticles leaves room for.
  void Emit(int count);
  /// Removes every particle at once; emission goes on.
  void Clear();

  /// From Play until Stop, or until a non-looping cycle has ended and its particles have died.
  bool isPlaying() const { return _playing; }
  bool isEmitting() const { return _emitting; }
  /// Playing, or particles still alive.
  bool isAlive() const { return _playing || !_particles.empty(); }
  int particleCount() const { return static_cast<int>(_particles.size()); }
  /// Seconds into the current cycle.
  float systemTime() const { return _systemTime; }

  /// Copies the particles into `out` (resized to the count; it allocates only when `out` is
  /// smaller than ever before) and returns the count.
  int GetParticles(std::vector<Particle>& out) const;
  /// Replaces the particles by the first `count` of `particles` (-1: all of them). Particles
  /// whose remaining lifetime is 0 or less die in the next step.
  void SetParticles(const std::vector<Particle>& particles, int count = -1);
  /// The particles as they are now, valid until the system next changes (for the renderer).
  std::span<const Particle> particles() const { return _particles; }
  /// From the simulation space to world space (identity in world space).
  glm::mat4 simulationToWorldMatrix() const;

  /// Moves the system on by `seconds` (the world calls it every frame; tools may call it too).
  void Simulate(float seconds);

 protected:
  void Awake() override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Validate() const;
  void EmitParticles(int count);
  void AdvanceEmission(float seconds);
  void FireBursts(float from, float to);
  void EnsureCapacity();
  int capacity() const;

  std::vector<Particle> _particles;
  Random _random;
  float _systemTime = 0.0f;
  float _rateCarry = 0.0f;  // fractional particles owed by rateOverTime
  bool _playing = false;
  bool _emitting = false;
  bool _stopPending = false;  // stopped after a Play: OnStopped and the stop action are due
};

}  // namespace engine
