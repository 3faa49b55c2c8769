// Fuzz target: a remote settings payload. It passes the checks every document passes (server,
// cache or defaults) or is refused with a reason; an accepted one is served as the defaults of an
// offline fetch and read back through every typed read, and through the game's readers of remote
// values (RemoteConfig's getters, the level manager's funnel). Never a crash, a leak or a hang;
// the served keys are the document's keys, in its order.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include <unistd.h>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "core/LevelManager.h"
#include "core/RemoteConfig.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/services/RemoteDocument.h"
#include "engine/services/RemoteSettings.h"

namespace {

namespace fs = std::filesystem;

constexpr float kFrame = 1.0f / 60.0f;

const fs::path& DefaultsFile() {
  // Never destroyed: the exit handler below still needs it.
  static const fs::path* folder = new fs::path([] {
    const fs::path made =
        fs::temp_directory_path() / ("fingerfire-fuzz-remote-" + std::to_string(::getpid()));
    fs::create_directories(made);
    return made;
  }());
  static const fs::path* file = new fs::path(*folder / "remote_defaults.json");
  static const bool cleanup = (std::atexit([] {
                                 std::error_code ignored;
                                 fs::remove_all(*folder, ignored);
                               }),
                               true);
  (void)cleanup;
  return *file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  engine::LogCapture quiet;
  const std::string text(reinterpret_cast<const char*>(data), size);
  std::string error;
  const auto document = engine::detail::ParseRemoteDocument(text, error);
  if (!document) {
    if (error.empty()) std::abort();  // a refusal always says why
    return 0;
  }
  {
    std::ofstream out(DefaultsFile(), std::ios::binary | std::ios::trunc);
    out << text;
  }

  engine::World world;
  auto& settings = world.Service<engine::RemoteSettings>();
  settings.Configure({"", 1.0f, {}, DefaultsFile()});
  settings.FetchConfigs(nullptr, nullptr);
  world.Step(kFrame);
  if (settings.isFetching() || settings.origin() != engine::ConfigOrigin::Default) std::abort();

  const std::vector<std::string> keys = settings.GetKeys();
  std::size_t index = 0;
  for (auto it = document->begin(); it != document->end(); ++it, ++index) {
    if (index >= keys.size() || keys[index] != it.key()) std::abort();
  }
  if (index != keys.size()) std::abort();

  // The game's readers, as the main scene has them.
  auto& remote = *world.CreateObject("RemoteConfig").AddComponent<RemoteConfig>();
  world.CreateObject("ActionManager").AddComponent<Core::Managers::ActionManager>();
  world.CreateObject("CoreManager").AddComponent<Core::Managers::CoreManager>();
  world.CreateObject("LevelManager").AddComponent<Managers::LevelManager>();
  for (const std::string& key : keys) {
    (void)settings.HasKey(key);
    (void)settings.GetInt(key, 7);
    (void)settings.GetFloat(key, 7.0f);
    (void)settings.GetString(key, "default");
    (void)settings.GetBool(key, true);
    (void)settings.GetJson(key, "{}");
    (void)settings.GetValueText(key);
    (void)remote.GetVector3(key, glm::vec3(7.0f));
  }
  (void)remote.GetStats();
  for (int frame = 0; frame < 3; ++frame)
    world.Step(kFrame);  // the level manager's start applies the funnel
  return 0;
}
