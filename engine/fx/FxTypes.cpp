/*
 * Registers the particle, animator and feedback types with the engine's registry in one pass, one
 * family after another. Within a family the order is a dependency order: enumerations, then the
 * records that use them, then the assets and components built from those records. A new type
 * therefore belongs above the first type that has a field of it. Components can also bind method
 * names to member functions or small lambdas.
 */
#include "engine/fx/FxTypes.h"

#include "engine/assets/Registry.h"
#include "engine/fx/Animator.h"
#include "engine/fx/AnimatorLayerPose.h"
#include "engine/fx/FeedbackPlayer.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/services/HapticsPlayer.h"

namespace engine {

void RegisterFxTypes(Registry& registry) {
  // Enumerations and records first: a field's type name is looked up when the field registers.
  registry.AddEnum<ParticleSimulationSpace>("ParticleSimulationSpace", {"Local", "World"});
  registry.AddEnum<ParticleShapeType>("ParticleShapeType", {"Cone", "Sphere", "Box"});
  registry.AddEnum<ParticleStopAction>("ParticleStopAction", {"None", "Disable", "Destroy"});
  registry.AddEnum<ParticleRenderMode>("ParticleRenderMode", {"Billboard", "Mesh"});
  registry.AddRecord<ParticleBurst>("ParticleBurst");
  registry.AddRecord<ParticleShape>("ParticleShape");
  registry.AddRecord<ParticleRenderer>("ParticleRenderer");
  // Stop can be called with or without a behaviour, so two lambdas give each way its own name that
  // takes no arguments.
  registry.AddComponent<ParticleSystem>("ParticleSystem")
      .Method("Play", &ParticleSystem::Play)
      .Method("Stop", [](ParticleSystem& p) { p.Stop(); })
      .Method("StopAndClear",
              [](ParticleSystem& p) { p.Stop(ParticleStopBehavior::StopEmittingAndClear); })
      .Method("Emit", &ParticleSystem::Emit)
      .Method("Clear", &ParticleSystem::Clear);

  registry.AddEnum<AnimatorParameterType>("AnimatorParameterType",
                                          {"Float", "Int", "Bool", "Trigger"});
  registry.AddEnum<AnimatorConditionMode>("AnimatorConditionMode",
                                          {"If", "IfNot", "Greater", "Less", "Equals", "NotEqual"});
  registry.AddRecord<AnimatorParameter>("AnimatorParameter");
  registry.AddRecord<AnimatorCondition>("AnimatorCondition");
  registry.AddRecord<AnimatorTransition>("AnimatorTransition");
  registry.AddRecord<AnimationEvent>("AnimationEvent");
  registry.AddRecord<AnimatorState>("AnimatorState");
  registry.AddRecord<AnimatorLayer>("AnimatorLayer");
  registry.AddAsset<AnimatorController>("AnimatorController");
  registry.AddComponent<Animator>("Animator");
  registry.AddRecord<PoseBone>("PoseBone");
  registry.AddRecord<PoseLayer>("PoseLayer");
  registry.AddComponent<AnimatorLayerPose>("AnimatorLayerPose");

  // This enumeration comes from the services module, but FeedbackStep has a field of it, so it has
  // to be known before that record.
  registry.AddEnum<HapticPreset>(
      "HapticPreset", {"Selection", "Success", "Warning", "Failure", "LightImpact", "MediumImpact",
                       "HeavyImpact", "RigidImpact", "SoftImpact", "None"});
  // The names carry no values; they stand in the order in which FeedbackPlayer.h declares the
  // enumerators, and a new step type needs its name at the same place.
  registry.AddEnum<FeedbackStepType>(
      "FeedbackStepType", {"ScalePunch", "PositionShake", "Flash", "Haptic", "Pause", "Hold"});
  registry.AddRecord<FeedbackStep>("FeedbackStep");
  registry.AddComponent<FeedbackPlayer>("FeedbackPlayer")
      .Method("PlayFeedbacks", &FeedbackPlayer::PlayFeedbacks)
      .Method("StopFeedbacks", &FeedbackPlayer::StopFeedbacks);
}

}  // namespace engine
