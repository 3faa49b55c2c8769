#pragma once
// MultiCommandPerFrame: runs a numbered series of commands spread over frames at a steady
// average rate: a slow frame runs several in a row, a fast one may run none. It lives on an
// object of its own ("multi_command") that it destroys once the last command has run.
#include <cstdint>
#include <functional>

#include "engine/assets/Registry.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace Helpers {

/// Runs the command with this index (0, 1, 2, ...).
using MultiCommand = std::function<void(std::int32_t)>;

class MultiCommandPerFrame : public engine::Component {
 public:
  /// A new "multi_command" object in the active world running `numberOfCommand` commands, one
  /// per min(`maximumPeriod`, `maxTotalDuration` / `numberOfCommand`) seconds on average.
  /// Handlers may be added to OnCommandsCompleted before the next frame. A period that is not
  /// above 0 (or no active world) is refused with an error line: nullptr, nothing is made.
  static MultiCommandPerFrame* Create(MultiCommand command, std::int32_t numberOfCommand,
                                      float maxTotalDuration, float maximumPeriod);

  /// Raised once, after the last command.
  engine::Event<> OnCommandsCompleted;

  float commandPeriod() const { return _commandPeriod; }
  std::int32_t commandCounter() const { return _commandCounter; }
  float remainder() const { return remainderTimer; }

  static void RegisterFields(engine::TypeBuilder<MultiCommandPerFrame>& t);

 protected:
  void Start() override;
  void Update() override;

 private:
  float _commandPeriod = 0.0f;
  std::int32_t _totalCommandCount = 0;
  MultiCommand _command;
  std::int32_t _commandCounter = 0;
  float remainderTimer = 0.0f;
  float bornTime = 0.0f;
};

}  // namespace Helpers
