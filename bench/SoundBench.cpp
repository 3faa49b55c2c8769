// A sound played from a file's response: a button's bound call into SoundPlayer, the sound
// system's limits and pitch run, and the (silent) backend. Its allocs/iter is the steady-state
// cost of a play (target 0).
#include <benchmark/benchmark.h>

#include <algorithm>

#include "bench/AllocationCounter.h"
#include "engine/EngineTypes.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/audio/SoundSystem.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/ui/UIButton.h"

namespace {

void BM_SoundPlay(benchmark::State& state) {
  engine::RegisterEngineTypes(engine::Registry::Get());
  engine::LogCapture log;
  engine::World world;
  world.Service<engine::AssetStore>().SetRoot(FINGERFIRE_SOURCE_DIR "/content");
  engine::ObjectBuilder builder(world, world.Service<engine::AssetStore>());
  engine::SceneObject* button = builder.Build(
      R"({"name": "Button", "components": [
          {"type": "SoundPlayer", "sound": "pop", "pitchRise": 1, "pitchRiseSteps": 12,
           "pitchRiseWindow": 0.5},
          {"type": "UIButton", "calls": [{"component": "SoundPlayer", "method": "Play"}]}]})"_json,
      "button.json", nullptr);
  if (button == nullptr) {
    state.SkipWithError("the button did not build");
    return;
  }
  engine::ResponseEvent<>& onClick = button->GetComponent<engine::UIButton>()->onClick;
  auto& sounds = world.Service<engine::SoundSystem>();
  onClick.Invoke();  // warm: the record's room is made
  const long long before = bench::AllocationCount();
  for (auto _ : state)
    onClick.Invoke();
  bench::ReportAllocations(state, before);
  if (log.Count() != 0) state.SkipWithError(("a line was logged: " + log.lines()[0].text).c_str());
  // Each play came soon after the last: the run climbs a semitone a play up to its top.
  const auto top = static_cast<int>(std::min<benchmark::IterationCount>(state.iterations(), 12));
  if (sounds.plays().empty() || sounds.plays().back().outcome != engine::SoundOutcome::Played ||
      sounds.plays().back().semitones != top) {
    state.SkipWithError("the plays were not heard at the pitch of their run");
  }
}
BENCHMARK(BM_SoundPlay);

}  // namespace
