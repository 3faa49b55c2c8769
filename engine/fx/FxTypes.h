#pragma once
// The effects module's types as files name them: particle systems, animators and their
// controllers, feedback players, and the records and enumerations inside them.
namespace engine {

class Registry;

/// Registers every effects type with `registry` (call once at start-up; again is harmless).
void RegisterFxTypes(Registry& registry);

}  // namespace engine
