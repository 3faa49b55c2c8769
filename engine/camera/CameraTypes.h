#pragma once
namespace engine {
class Registry;
/// Registers the camera components and their designer-set fields.
void RegisterCameraTypes(Registry& registry);
}  // namespace engine
