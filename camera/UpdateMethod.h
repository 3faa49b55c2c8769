#pragma once
#include <cstdint>

namespace Core::Enums {

/// The engine step that drives a motion component: Update and LateUpdate every frame with the
/// frame delta, FixedUpdate every physics step with the physics step.
enum class UpdateMethod : std::int32_t { Update = 0, LateUpdate = 1, FixedUpdate = 2 };

}  // namespace Core::Enums
