/*
 * Moves an obstacle along a line or around a centre, depending on movementType. Start fixes the
 * reference point, the unit axis and the phase offset, and Update advances a private clock once
 * the game has started. Both swings compute the pose afresh from that clock, so errors in position
 * do not build up; steady rotation instead adds to the angle each frame.
 */
#include "camera/DynamicObstacle.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/quaternion.hpp>

#include "camera/GameHold.h"
#include "camera/MotionMath.h"
#include "engine/core/Log.h"
#include "engine/core/Time.h"
#include "engine/scene/World.h"

namespace Helpers {

namespace {
constexpr float kMinAxisLength = 1e-5f;
const glm::vec3 kOrbitAxis{0.0f, 0.0f, 1.0f};
const glm::vec3 kUp{0.0f, 1.0f, 0.0f};
}  // namespace

void DynamicObstacle::RegisterFields(engine::TypeBuilder<DynamicObstacle>& t) {
  t.Field("movementType", &DynamicObstacle::movementType);
  t.Field("reversed", &DynamicObstacle::reversed);
  t.Field("movementDistance", &DynamicObstacle::movementDistance);
  t.Field("movementSpeed", &DynamicObstacle::movementSpeed);
  t.Field("movementAxis", &DynamicObstacle::movementAxis);
  t.Field("movementSpace", &DynamicObstacle::movementSpace);
  t.Field("movementRatio", &DynamicObstacle::movementRatio);
  t.Field("pingPong", &DynamicObstacle::pingPong);
  t.Field("orbitDirection", &DynamicObstacle::orbitDirection);
  t.Field("rotateAngle", &DynamicObstacle::rotateAngle);
  t.Field("orbitDistance", &DynamicObstacle::orbitDistance);
  t.Field("rotateSpeed", &DynamicObstacle::rotateSpeed);
  t.Field("lookAtOrbit", &DynamicObstacle::lookAtOrbit);
  t.Field("angle", &DynamicObstacle::angle);
  t.Field("clock", &DynamicObstacle::clock);
}

void DynamicObstacle::Start() {
  const glm::vec3 p = transform().position();
  // The centre lies orbitDistance along orbitDirection from the placed position, so an orbit angle
  // of 0 puts the obstacle back where it was placed.
  _orbitCenter = p + orbitDirection * orbitDistance;
  _initialPosition = p;
  _clock = clock;
  // A unit axis makes movementDistance the true length of travel. An axis too short to normalise
  // becomes zero, which holds the obstacle at its initial position.
  const float length = glm::length(movementAxis);
  movementAxis = length <= kMinAxisLength ? glm::vec3(0.0f) : movementAxis / length;

  if (movementType == Types::Rotation) {
    // The starting phase is only defined for |angle| <= rotateAngle / 2; outside it (or with a
    // zero swing) arcsin would give NaN, so the swing starts from its nearest end instead.
    const float half = rotateAngle * 0.5f;
    // An angle of 7.5 with a rotateAngle of 30 gives 7.5 / 15 = 0.5, and the arcsine below turns
    // that into about 0.52 radians.
    float phase = half != 0.0f ? angle / half : 0.0f;
    // The negated range test also catches NaN, which fails both comparisons.
    if (!(phase >= -1.0f && phase <= 1.0f)) {
      engine::Log::Error("DynamicObstacle on '" + name() +
                         "': angle is outside half of rotateAngle; the swing starts at its end");
      phase = std::clamp(std::isnan(phase) ? 0.0f : phase, -1.0f, 1.0f);
    }
    _timeOffset = std::asin(phase);
    if (reversed) _timeOffset -= glm::pi<float>();
  }
}

void DynamicObstacle::Update() {
  // Returning before the clock advances keeps the starting phase intact however long the wait
  // lasts.
  if (HoldsForGame(_released)) return;
  _clock += time().deltaTime();
  clock = static_cast<float>(_clock);
  if (movementType == Types::Rotation) {
    UpdateRotation();
  } else {
    UpdatePosition();
  }
}

void DynamicObstacle::UpdatePosition() {
  engine::Transform& self = transform();
  const float t = clock;
  // In Self space the axis is converted again each frame, so turning the object also turns its
  // line of travel.
  const glm::vec3 a =
      movementSpace == engine::Space::Self ? self.TransformDirection(movementAxis) : movementAxis;
  // Maps the sine from -1..1 to 0..1. With a distance of 10 along x, ratio 0 is 5 units on the
  // positive side, 0.5 the initial position and 1 is 5 units on the negative side.
  movementRatio = (std::sin((_timeOffset + t) * movementSpeed) + 1.0f) * 0.5f;
  const glm::vec3 d = a * movementDistance * 0.5f;
  const float r = std::clamp(movementRatio, 0.0f, 1.0f);
  const glm::vec3 from = _initialPosition + d;
  const glm::vec3 to = _initialPosition - d;
  self.SetPosition(from + (to - from) * r);
}

void DynamicObstacle::UpdateRotation() {
  engine::Transform& self = transform();
  if (pingPong) {
    // Half of rotateAngle is the amplitude, so 30 swings between -15 and 15 degrees.
    angle = rotateAngle * std::sin((clock + _timeOffset) * rotateSpeed) * 0.5f;
  } else {
    angle += time().deltaTime() * rotateSpeed * (reversed ? -1.0f : 1.0f);
  }
  // The arm turns about world z. With an upward orbitDirection and distance 5, 90 degrees turns
  // the arm to -x and puts the obstacle 5 units to the +x side of the centre.
  const glm::vec3 v = glm::angleAxis(glm::radians(angle), kOrbitAxis) * orbitDirection;
  const glm::vec3 position = _orbitCenter - v * orbitDistance;
  self.SetPosition(position);
  if (lookAtOrbit) {
    const glm::vec3 toCentre = _orbitCenter - position;
    const float length = glm::length(toCentre);
    // At an orbit distance of zero there is no direction to the centre, so the rotation is left
    // alone.
    if (length > kMinAxisLength) self.SetRotation(FromToRotation(kUp, toCentre / length));
  }
}

}  // namespace Helpers
