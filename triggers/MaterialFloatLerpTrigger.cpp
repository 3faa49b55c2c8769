/*
 * Trigger picks a material from `mode`, checks that it exists, and starts the routine matching
 * `parameterType`. Each routine reads the property once as its start, then per frame adds a time
 * step, looks the material up again and writes a linear blend. The vector and colour routines
 * share Advance, which tracks a fraction; the float routine counts elapsed seconds instead, and so
 * treats a zero duration differently. Overlapping blends of one property each keep their own start
 * and write independently.
 */
#include "triggers/MaterialFloatLerpTrigger.h"

#include <algorithm>
#include <limits>

#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace Core::ActionTriggers {

void MaterialFloatLerpTrigger::RegisterFields(engine::TypeBuilder<MaterialFloatLerpTrigger>& t) {
  t.Field("eventName", &MaterialFloatLerpTrigger::eventName)
      .Field("propertyName", &MaterialFloatLerpTrigger::propertyName)
      .Field("parameterType", &MaterialFloatLerpTrigger::parameterType)
      .Field("mode", &MaterialFloatLerpTrigger::mode)
      .Field("globalMaterial", &MaterialFloatLerpTrigger::globalMaterial)
      .Field("meshRenderer", &MaterialFloatLerpTrigger::meshRenderer)
      .Field("skinnedMeshRenderer", &MaterialFloatLerpTrigger::skinnedMeshRenderer)
      .Field("aimValue", &MaterialFloatLerpTrigger::aimValue)
      .Field("aimValueVector", &MaterialFloatLerpTrigger::aimValueVector)
      .Field("aimValueColor", &MaterialFloatLerpTrigger::aimValueColor)
      .Field("duration", &MaterialFloatLerpTrigger::duration)
      .Field("unscaledTime", &MaterialFloatLerpTrigger::unscaledTime);
}

// The shared asset takes precedence when set. Otherwise the renderer reference is resolved anew on
// each call, and null means there is nothing left to write to.
engine::Material* MaterialFloatLerpTrigger::MaterialTarget::Get() const {
  if (shared != nullptr) return shared;
  engine::Renderer* r = renderer.Get();
  return r != nullptr ? &r->material() : nullptr;
}

float MaterialFloatLerpTrigger::DeltaTime() const {
  return unscaledTime ? time().unscaledDeltaTime() : time().deltaTime();
}

// With p = 0.25, dt = 0.1 and duration = 0.5 the result is 0.45. The infinity returned for a
// duration of 0 or less is clamped to 1 by the callers, which write the target and stop.
float MaterialFloatLerpTrigger::Advance(float p, float dt, float duration) {
  // A duration of 0 means "at once"; a negative one is taken the same way, since p would
  // otherwise run away from 1 and the blend never end (and 0 / 0 would write NaN).
  if (!(duration > 0.0f)) return std::numeric_limits<float>::infinity();
  return p + dt / duration;
}

void MaterialFloatLerpTrigger::Trigger() {
  MaterialTarget target;
  if (mode == Mode::GlobalMaterial) {
    target.shared = globalMaterial;
  } else if (mode == Mode::MeshRenderer) {
    target.renderer = meshRenderer.Get();
  } else {
    target.renderer = skinnedMeshRenderer.Get();
  }
  // A missing material or renderer is a set-up fault: report it and blend nothing.
  if (target.Get() == nullptr) {
    engine::Log::Error("MaterialFloatLerpTrigger: no material to blend on " + name());
    return;
  }
  // The property name, target value and duration are passed by value, so editing those fields
  // later leaves a running blend alone. `unscaledTime` is different: DeltaTime reads it at each
  // step.
  switch (parameterType) {
    case ParameterType::Color:
      StartRoutine(LerpColor(target, propertyName, aimValueColor, duration));
      break;
    case ParameterType::Vector:
      StartRoutine(LerpVector(target, propertyName, aimValueVector, duration));
      break;
    case ParameterType::Float:
      StartRoutine(LerpFloat(target, propertyName, aimValue, duration));
      break;
  }
}

engine::Routine MaterialFloatLerpTrigger::LerpFloat(MaterialTarget material, std::string property,
                                                    float target, float duration) {
  const int id = engine::Material::PropertyToID(property);
  engine::Material* m = material.Get();
  if (m == nullptr) co_return;
  const float start = m->GetFloat(id);
  float elapsed = 0.0f;
  // With duration 0.5 and frames of 0.2 s, elapsed runs 0.2, 0.4, 0.6 and c runs 0.4, 0.8, 1. A
  // duration of 0 fails the first test, so the division below never sees it.
  while (elapsed < duration) {
    elapsed += DeltaTime();
    // The renderer may have been destroyed during the wait, so the pointer from the previous step
    // must not be reused.
    m = material.Get();
    if (m == nullptr) co_return;
    const float c = std::clamp(elapsed / duration, 0.0f, 1.0f);
    // The last step writes the target itself, not a rounded blend of it.
    m->SetFloat(id, c < 1.0f ? start + (target - start) * c : target);
    co_await engine::NextFrame();
  }
}

engine::Routine MaterialFloatLerpTrigger::LerpVector(MaterialTarget material, std::string property,
                                                     glm::vec3 target, float duration) {
  const int id = engine::Material::PropertyToID(property);
  engine::Material* m = material.Get();
  if (m == nullptr) co_return;
  // Keeps xyz only; the w read here is dropped.
  const glm::vec3 start(m->GetVector(id));
  float p = 0.0f;
  while (true) {
    p = Advance(p, DeltaTime(), duration);
    m = material.Get();
    if (m == nullptr) co_return;
    const float c = std::clamp(p, 0.0f, 1.0f);
    m->SetVector(id, glm::vec4(c < 1.0f ? start + (target - start) * c : target, 0.0f));
    // Tested after the write, so the target is always stored before the routine ends. The negated
    // form also ends the loop if p is NaN.
    if (!(p < 1.0f)) co_return;
    co_await engine::NextFrame();
  }
}

engine::Routine MaterialFloatLerpTrigger::LerpColor(MaterialTarget material, std::string property,
                                                    glm::vec4 target, float duration) {
  const int id = engine::Material::PropertyToID(property);
  engine::Material* m = material.Get();
  if (m == nullptr) co_return;
  // The start is read once; reading it at each step would compound the blend and bend its straight
  // line.
  const glm::vec4 start = m->GetColor(id);
  float p = 0.0f;
  while (true) {
    p = Advance(p, DeltaTime(), duration);
    m = material.Get();
    if (m == nullptr) co_return;
    const float c = std::clamp(p, 0.0f, 1.0f);
    // Alpha blends along with the other channels, and at c = 1 the target is written exactly.
    m->SetColor(id, c < 1.0f ? start + (target - start) * c : target);
    if (!(p < 1.0f)) co_return;
    co_await engine::NextFrame();
  }
}

}  // namespace Core::ActionTriggers
