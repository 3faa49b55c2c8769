#pragma once
// MaterialFloatLerpTrigger: on its named global event, blends one material property (a float, a
// vector or a colour) towards a target over `duration` seconds, one step per frame. The shared
// material asset changes everywhere; a renderer's material changes that renderer alone.
#include <cstdint>
#include <string>

#include <glm/glm.hpp>

#include "engine/assets/Registry.h"
#include "engine/fx/Material.h"
#include "engine/fx/MeshRenderer.h"
#include "engine/fx/SkinnedMeshRenderer.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Routine.h"
#include "triggers/BaseTrigger.h"

namespace Core::ActionTriggers {

class MaterialFloatLerpTrigger : public BaseTrigger {
 public:
  enum class Mode : std::int32_t { GlobalMaterial = 0, MeshRenderer = 1, SkinnedMeshRenderer = 2 };
  enum class ParameterType : std::int32_t { Float = 0, Vector = 1, Color = 2 };

  /// Where a blend writes: the shared asset, or a renderer's own copy (looked up at every step,
  /// so a blend on a destroyed renderer just ends).
  struct MaterialTarget {
    engine::Material* shared = nullptr;
    engine::Ref<engine::Renderer> renderer;
    engine::Material* Get() const;
  };

  std::string propertyName;
  ParameterType parameterType = ParameterType::Float;
  Mode mode = Mode::GlobalMaterial;
  engine::Material* globalMaterial = nullptr;
  engine::Ref<engine::MeshRenderer> meshRenderer;
  engine::Ref<engine::SkinnedMeshRenderer> skinnedMeshRenderer;
  float aimValue = 0.0f;
  glm::vec3 aimValueVector{0.0f};
  glm::vec4 aimValueColor{0.0f};
  /// Seconds.
  float duration = 0.0f;
  /// Advance with the real frame delta, so blends go on under a time scale of 0.
  bool unscaledTime = false;

  /// The frame delta a blend step advances by (read at every step).
  float DeltaTime() const;

  /// Starts the blend that `parameterType` names from the property's current value. A blend
  /// already running goes on. A missing material or renderer is refused with an error line.
  void Trigger() override;

  /// Blends a float; a duration of 0 or less writes nothing.
  engine::Routine LerpFloat(MaterialTarget material, std::string property, float target,
                            float duration);
  /// Blends xyz towards `target`; w is written as 0. A duration of 0 or less writes the target
  /// at once.
  engine::Routine LerpVector(MaterialTarget material, std::string property, glm::vec3 target,
                             float duration);
  /// Blends all four channels; a duration of 0 or less writes the target at once.
  engine::Routine LerpColor(MaterialTarget material, std::string property, glm::vec4 target,
                            float duration);

  static void RegisterFields(engine::TypeBuilder<MaterialFloatLerpTrigger>& t);

 private:
  /// The fraction p after one more step of `dt`.
  static float Advance(float p, float dt, float duration);
};

}  // namespace Core::ActionTriggers
