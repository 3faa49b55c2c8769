// Fuzz target: scene and template documents through the data-file loader. Whatever the input,
// loading must end in a built tree or one refusal, never a crash, a leak or a hang.
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "fuzz/FuzzTypes.h"

#ifndef FINGERFIRE_FUZZ_CONTENT
#define FINGERFIRE_FUZZ_CONTENT "fuzz/content"
#endif

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = (fuzz::RegisterFuzzTypes(), true);
  (void)registered;
  engine::LogCapture quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  nlohmann::json doc;
  std::string error;
  if (!engine::AssetStore::ParseJson(text, "fuzz.json", doc, error)) return 0;

  engine::World world;
  auto& store = world.Service<engine::AssetStore>();
  store.SetRoot(FINGERFIRE_FUZZ_CONTENT);  // templates the inputs may name
  engine::ObjectBuilder builder(world, store);
  builder.LoadScene(doc, "fuzz.json");
  builder.Build(doc, "fuzz.json", nullptr);
  world.Step(1.0f / 60.0f);
  return 0;
}
