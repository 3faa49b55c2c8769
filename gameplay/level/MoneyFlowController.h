#pragma once
// MoneyFlowController: draws money as particle icons that scatter for `flowStartLifeTime` seconds
// and then fly in a straight line to a point of the screen (such as the money counter). It moves
// no money itself.
//
// Particle positions are read as world positions, so the icon system must simulate in world
// space. The two buffers are sized once to the system's maxParticles and reused every frame.
#include <vector>

#include <glm/glm.hpp>

#include "core/Singleton.h"
#include "engine/assets/Registry.h"
#include "engine/camera/Camera.h"
#include "engine/core/Event.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/Ref.h"

class MoneyFlowController : public Core::Singleton<MoneyFlowController> {
 public:
  /// Target point in the main camera's viewport (0,0 lower left, 1,1 upper right).
  glm::vec2 ViewPortAim{0.2f, 0.2f};
  /// World units in front of the camera at which the target lies.
  float planeDistance = 10.0f;
  /// Age (seconds) after which a particle starts flying to the target.
  float flowStartLifeTime = 1.0f;
  /// Pause between single emissions of a burst; 0 or less emits the whole burst at once.
  float deltaBetweenEmits = 1.0f;

  /// Raised once for every icon that arrives at the target.
  engine::Event<> moneyDestroyed;

  /// Emits `count` icons from world position `position`.
  void Burst(const glm::vec3& position, int count);

  /// The target in world space this frame (follows the camera); origin without a camera.
  glm::vec3 TargetWorldPosition() const;

  static void RegisterFields(engine::TypeBuilder<MoneyFlowController>& t);

 protected:
  void Start() override;
  void LateUpdate() override;

 private:
  engine::Routine EmitOneByOne(glm::vec3 position, int count);
  void MakeBuffersReady();

  engine::Ref<engine::ParticleSystem> _particleSystem;
  engine::Ref<engine::Camera> main;
  std::vector<engine::Particle> m_Particles;
  std::vector<glm::vec3> _startPositions;
};
