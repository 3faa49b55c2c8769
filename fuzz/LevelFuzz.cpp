// Fuzz target: a level file as a designer hands it to the game. The input is either a level data
// asset ({"type": "LevelData", "levelTemplate": ...}) or a level template; it is placed under the
// main scene's level manager, as `fingerfire --level FILE` does, against the shipped content and
// the game's own component types, and played for a second. Whatever the input, the level is
// refused with one error line or it plays: never a crash, a leak or a hang.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "app/GameTypes.h"
#include "camera/CameraTypes.h"
#include "core/CoreTypes.h"
#include "core/LevelData.h"
#include "core/LevelManager.h"
#include "engine/EngineTypes.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "gameplay/GameplayTypes.h"
#include "tools/ToolTypes.h"
#include "triggers/TriggerTypes.h"
#include "ui/UiTypes.h"

#ifndef FINGERFIRE_GAME_CONTENT
#define FINGERFIRE_GAME_CONTENT "content"
#endif

namespace {

namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 60.0f;
constexpr int kFramesPlayed = 60;

// A content folder of our own: the shipped folders linked in, and a "fuzz" folder for the level
// data asset under test (assets load by path from the content root).
const fs::path& ContentRoot() {
  // Never destroyed: the exit handler below still needs it.
  static const fs::path* root = new fs::path([] {
    const fs::path shipped = fs::absolute(FINGERFIRE_GAME_CONTENT);
    const fs::path made =
        fs::temp_directory_path() / ("fingerfire-fuzz-level-" + std::to_string(::getpid()));
    std::error_code ec;
    fs::remove_all(made, ec);
    fs::create_directories(made / "fuzz");
    for (const auto& entry : fs::directory_iterator(shipped)) {
      fs::create_symlink(entry.path(), made / entry.path().filename(), ec);
    }
    return made;
  }());
  static const bool cleanup = (std::atexit([] {
                                 std::error_code ignored;
                                 fs::remove_all(*root, ignored);
                               }),
                               true);
  (void)cleanup;
  return *root;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool registered = (app::RegisterGameTypes(), true);
  (void)registered;
  engine::LogCapture quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  nlohmann::json doc;
  std::string error;
  if (!engine::AssetStore::ParseJson(text, "fuzz/level.json", doc, error)) return 0;

  engine::World world;
  auto& store = world.Service<engine::AssetStore>();
  store.SetRoot(ContentRoot());
  engine::ObjectBuilder builder(world, store);
  // The shipped scene must load: without it no input is tested.
  auto* manager = builder.LoadScene("scenes/main.json") != nullptr
                      ? world.FindFirstObjectByType<Managers::LevelManager>()
                      : nullptr;
  if (manager == nullptr) {
    std::fprintf(stderr, "fuzz: the shipped main scene has no level manager: %s\n",
                 builder.error().c_str());
    std::abort();
  }

  if (doc.is_object() && doc.contains("type")) {
    {
      std::ofstream out(ContentRoot() / "fuzz" / "level.json", std::ios::binary | std::ios::trunc);
      out << text;
    }
    const auto* level = store.Load<Data::LevelData>("fuzz/level.json");
    if (level != nullptr && level->levelTemplate != nullptr) {
      level->levelTemplate->Instantiate(world, &manager->transform());
    }
  } else {
    builder.Build(doc, "fuzz/level.json", &manager->transform());
  }
  for (int frame = 0; frame < kFramesPlayed; ++frame)
    world.Step(kFrame);
  return 0;
}
