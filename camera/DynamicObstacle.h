#pragma once
// DynamicObstacle: a moving hazard. Movement swings it along an axis around where it was placed;
// Rotation orbits it about a centre beside it, steadily or swinging.
//
// Both swings run on the obstacle's own clock, not on the world's, and (GameHold.h) only from its
// level's game start on: equal speeds move in step, and a level played again, however long after
// and after whatever wait, meets its hazards exactly as it did the first time.
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/assets/Registry.h"
#include "engine/scene/Component.h"
#include "engine/scene/Transform.h"

namespace Helpers {

class DynamicObstacle : public engine::Component {
 public:
  enum class Types : std::int32_t { Movement = 0, Rotation = 1 };

  // Designer-set fields.
  Types movementType = Types::Movement;
  bool reversed = false;

  // Movement.
  /// Total travel, world units.
  float movementDistance = 10.0f;
  /// Radians of the swing's phase per second.
  float movementSpeed = 3.0f;
  glm::vec3 movementAxis{1.0f, 0.0f, 0.0f};
  engine::Space movementSpace = engine::Space::World;
  /// Read-out: where in its swing the obstacle is, 0..1 (overwritten every frame).
  float movementRatio = 0.0f;

  // Rotation.
  bool pingPong = false;
  glm::vec3 orbitDirection{0.0f, 1.0f, 0.0f};
  /// Full width of the swing, degrees.
  float rotateAngle = 30.0f;
  float orbitDistance = 5.0f;
  float rotateSpeed = 1.0f;
  /// Turn the object's up axis towards the orbit centre.
  bool lookAtOrbit = false;
  /// The current orbit angle, degrees; in swing mode also the angle the swing starts from.
  float angle = 0.0f;
  /// Seconds on the obstacle's clock, which both swings are phased on: what it starts from (to
  /// shift a swing's phase), then advanced by the scaled frame time (a read-out, every frame).
  float clock = 0.0f;

  static void RegisterFields(engine::TypeBuilder<DynamicObstacle>& t);

  /// One step of the Movement type at the current game time.
  void UpdatePosition();
  /// One step of the Rotation type at the current game time and frame delta.
  void UpdateRotation();

 protected:
  void Start() override;
  void Update() override;

 private:
  glm::vec3 _initialPosition{0.0f};
  glm::vec3 _orbitCenter{0.0f};
  float _timeOffset = 0.0f;
  // The clock kept in double: a float sum of frame times would drift over a long stay.
  double _clock = 0.0;
  bool _released = false;
};

}  // namespace Helpers
