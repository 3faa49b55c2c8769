// Fuzz target: model files through the glTF importer, and a model that imports into objects.
// Whatever the input, import must end in a model or one refusal, never a crash, a leak or a hang.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Log.h"
#include "engine/fx/GltfImporter.h"
#include "engine/fx/ModelLibrary.h"
#include "engine/scene/World.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::LogCapture quiet;
  engine::ImportedModel model;
  std::string error;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  if (!engine::ImportGltf(bytes, "fuzz.glb", model, error)) return 0;
  engine::World world;
  engine::SceneObject& root = world.CreateObject("Model");
  world.Service<engine::ModelLibrary>().Instantiate(model, root.transform());
  world.Step(1.0f / 60.0f);
  return 0;
}
