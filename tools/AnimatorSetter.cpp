/*
 * Writes one configured value into the Animator on the same object when the component awakes.
 * RegisterFields binds the settings to the names that files use, and Awake lets parameterType
 * decide which of them applies.
 */
#include "tools/AnimatorSetter.h"

#include "engine/core/Log.h"
#include "engine/fx/Animator.h"

namespace Tools {

void AnimatorSetter::RegisterFields(engine::TypeBuilder<AnimatorSetter>& t) {
  t.Field("parameterName", &AnimatorSetter::parameterName)
      .Field("parameterType", &AnimatorSetter::parameterType)
      .Field("floatValue", &AnimatorSetter::floatValue)
      .Field("intValue", &AnimatorSetter::intValue)
      .Field("booleanValue", &AnimatorSetter::booleanValue);
}

void AnimatorSetter::Awake() {
  // The Animator is a set-up requirement; without it there is nothing to set.
  auto* animator = GetComponent<engine::Animator>();
  if (animator == nullptr) {
    engine::Log::Error("AnimatorSetter: needs an Animator on its object");
    return;
  }
  // Only the field that matches the type is read, and a trigger reads none. A number outside the
  // four enumerators matches no case and sets nothing.
  switch (parameterType) {
    case ParameterType::Float:
      animator->SetFloat(parameterName, floatValue);
      break;
    case ParameterType::Int:
      animator->SetInteger(parameterName, intValue);
      break;
    case ParameterType::Boolean:
      animator->SetBool(parameterName, booleanValue);
      break;
    case ParameterType::Trigger:
      animator->SetTrigger(parameterName);
      break;
  }
}

}  // namespace Tools
