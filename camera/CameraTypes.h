#pragma once
namespace engine {
class Registry;
}
/// Registers the camera phase and motion components with their fields.
void RegisterGameCameraTypes(engine::Registry& registry);
