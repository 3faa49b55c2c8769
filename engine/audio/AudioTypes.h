#pragma once
namespace engine {
class Registry;
/// Registers the audio components files may name.
void RegisterAudioTypes(Registry& registry);
}  // namespace engine
