#pragma once
#include <cstdint>
#include <string>

#include "engine/assets/Registry.h"
#include "engine/scene/Component.h"

namespace Tools {

enum class ParameterType : std::int32_t { Float = 0, Int = 1, Boolean = 2, Trigger = 3 };

/// At creation, sets one parameter of the Animator on its own object.
class AnimatorSetter : public engine::Component {
 public:
  std::string parameterName;
  ParameterType parameterType = ParameterType::Float;
  float floatValue = 0.0f;
  std::int32_t intValue = 0;
  bool booleanValue = false;

  static void RegisterFields(engine::TypeBuilder<AnimatorSetter>& t);

 protected:
  void Awake() override;
};

}  // namespace Tools
