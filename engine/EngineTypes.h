#pragma once
namespace engine {
class Registry;
/// Registers every engine component, asset and record type that files may name.
void RegisterEngineTypes(Registry& registry);
}  // namespace engine
