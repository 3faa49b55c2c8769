#include "triggers/MultiCommandPerFrame.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/scene/World.h"

namespace Helpers {

void MultiCommandPerFrame::RegisterFields(engine::TypeBuilder<MultiCommandPerFrame>& /*t*/) {}

MultiCommandPerFrame* MultiCommandPerFrame::Create(MultiCommand command,
                                                   std::int32_t numberOfCommand,
                                                   float maxTotalDuration, float maximumPeriod) {
  const float share = maxTotalDuration / static_cast<float>(numberOfCommand);
  const float period = maximumPeriod < share ? maximumPeriod : share;
  // A period of 0 (or NaN, or below) would make every frame owe unboundedly many commands and
  // the batch would never end: refuse it rather than spin.
  if (!(period > 0.0f)) {
    engine::Log::Error("MultiCommandPerFrame: the command period must be above 0, got " +
                       engine::NumberText(period));
    return nullptr;
  }
  engine::World* world = engine::World::Active();
  if (world == nullptr) {
    engine::Log::Error("MultiCommandPerFrame: no active world");
    return nullptr;
  }
  auto* runner = world->CreateObject("multi_command").AddComponent<MultiCommandPerFrame>();
  runner->_totalCommandCount = numberOfCommand;
  runner->_command = std::move(command);
  runner->_commandPeriod = period;
  return runner;
}

void MultiCommandPerFrame::Start() {
  bornTime = time().time();
}

void MultiCommandPerFrame::Update() {
  remainderTimer += time().deltaTime();
  const double due = std::floor(static_cast<double>(remainderTimer) / _commandPeriod);
  if (due < 1.0) return;
  // Repetitions past the last command run nothing, so only the ones that can run are looped
  // (this also keeps a huge count from overflowing the int).
  const double left = static_cast<double>(_totalCommandCount - _commandCounter);
  const auto runs = static_cast<std::int32_t>(std::clamp(due, 0.0, std::max(left, 0.0)));
  for (std::int32_t i = 0; i < runs; ++i) {
    if (_command) _command(_commandCounter);
    ++_commandCounter;
  }
  remainderTimer -= static_cast<float>(_commandPeriod * due);
  if (_commandCounter == _totalCommandCount) {
    OnCommandsCompleted.Raise();
    engine::Log::Info("Total time of commands " + engine::NumberText(time().time() - bornTime));
    world().Destroy(sceneObject());
  }
}

}  // namespace Helpers
