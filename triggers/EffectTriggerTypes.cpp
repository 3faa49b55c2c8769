/*
 * Fills the given registry with the enumerations and components of the material, particle and
 * timing helpers. The order matters in one place: the enumerations go in before the components
 * whose fields use them. Three components also register a method under a text name, besides their
 * fields.
 */
#include "triggers/EffectTriggerTypes.h"

#include "engine/assets/Registry.h"
#include "triggers/DelayedCall.h"
#include "triggers/MaterialFloatLerpTrigger.h"
#include "triggers/MaterialGenerator.h"
#include "triggers/MultiCommandPerFrame.h"
#include "triggers/ParticleTrigger.h"
#include "triggers/PostProcessHeightFog.h"
#include "triggers/TimeScaleController.h"

void RegisterEffectTriggerTypes(engine::Registry& registry) {
  using Core::ActionTriggers::MaterialFloatLerpTrigger;
  using Core::ActionTriggers::ParticleTrigger;
  // Enumerations first: a field's type name is looked up when the field registers.
  registry.AddEnum<MaterialFloatLerpTrigger::Mode>(
      "MaterialFloatLerpTriggerMode", {"GlobalMaterial", "MeshRenderer", "SkinnedMeshRenderer"});
  // The labels stand in the numeric order of the enumerators (Float = 0, Vector = 1, Color = 2).
  // Keep both lists in step when adding a value.
  registry.AddEnum<MaterialFloatLerpTrigger::ParameterType>("ParameterType",
                                                            {"Float", "Vector", "Color"});
  registry.AddEnum<ParticleTrigger::Mode>("ParticleTriggerMode", {"Play", "Emit"});

  registry.AddComponent<MaterialFloatLerpTrigger>("MaterialFloatLerpTrigger")
      .Method("Trigger", &MaterialFloatLerpTrigger::Trigger);
  registry.AddComponent<ParticleTrigger>("ParticleTrigger")
      .Method("Trigger", &ParticleTrigger::Trigger);
  // This component registers no named method, unlike the two above.
  registry.AddComponent<Helpers::PostProcessHeightFog>("PostProcessHeightFog");
  registry.AddComponent<Helpers::MaterialGenerator>("MaterialGenerator");
  registry.AddComponent<Helpers::DelayedCall>("DelayedCall");
  registry.AddComponent<Helpers::MultiCommandPerFrame>("MultiCommandPerFrame");
  registry.AddComponent<Helpers::TimeScaleController>("TimeScaleController")
      .Method("SetTimeScale", &Helpers::TimeScaleController::SetTimeScale);
}
