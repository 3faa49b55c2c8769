/*
 * Adds frame time to a timer while an active flag is set, and formats that timer on request.
 * Start, pause and stop only touch the flag and the timer, so they work the same whether game
 * events or direct calls drive them. Game events are followed only if runOnGameplay is set when
 * Start runs.
 */
#include "ui/Chronometer.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "core/ActionManager.h"
#include "engine/assets/Registry.h"
#include "engine/core/Time.h"

namespace UI {

using Core::Managers::ActionManager;

namespace {
constexpr long long kMsPerSecond = 1000;
constexpr long long kMsPerMinute = 60 * kMsPerSecond;
constexpr long long kMsPerHour = 60 * kMsPerMinute;
constexpr long long kHoursPerDay = 24;

// At least `digits` digits, a minus sign in front of negative parts (as a negative time has).
void AppendPart(std::string& out, long long value, int digits) {
  char buffer[32];
  // The sign is written apart from the padded number because printf counts it in the width: -5
  // with 2 digits gives -05 here, where a plain padded -5 would stay -5.
  std::snprintf(buffer, sizeof buffer, "%s%0*lld", value < 0 ? "-" : "", digits, std::llabs(value));
  out += buffer;
}
}  // namespace

void Chronometer::RegisterFields(engine::TypeBuilder<Chronometer>& t) {
  t.Field("runOnGameplay", &Chronometer::runOnGameplay).Field("timer", &Chronometer::timer);
}

void Chronometer::Start() {
  if (!runOnGameplay) return;
  ActionManager* hub = ActionManager::Instance();
  if (hub == nullptr) return;
  hub->OnGameStarted.Add<&Chronometer::StartChronometer>(this);
  hub->OnGameWin.Add<&Chronometer::PauseChronometer>(this);
  hub->OnGameLost.Add<&Chronometer::PauseChronometer>(this);
  // Win and loss only hold the timer, so the final time stays readable until the next level loads
  // and resets it.
  hub->OnNewLevelLoaded.Add<&Chronometer::StopChronometer>(this);
  // OnDestroy goes by this flag, not by runOnGameplay, which is public and may have changed since.
  _listening = true;
}

void Chronometer::Update() {
  if (_isActive) timer += time().deltaTime();
}

void Chronometer::StartChronometer() {
  _isActive = true;
}

void Chronometer::PauseChronometer() {
  _isActive = false;
}

void Chronometer::StopChronometer() {
  timer = 0.0f;
  _isActive = false;
}

std::optional<std::string> Chronometer::GetStats() {
  // std::llround rounds halves away from zero; an endless timer would not fit, so it reads 0.
  const double ms = static_cast<double>(timer) * 1000.0;
  const long long total = std::isfinite(ms) && std::fabs(ms) < 9e15 ? std::llround(ms) : 0;
  std::string text = "  ";
  // For a timer of 93784.5 the total is 93784500 ms: 26 hours % 24 = 2, 1563 minutes % 60 = 3,
  // 93784 seconds % 60 = 4, and 500 ms remain, giving 02:03:04:500.
  AppendPart(text, total / kMsPerHour % kHoursPerDay, 2);
  text += ':';
  AppendPart(text, total / kMsPerMinute % 60, 2);
  text += ':';
  AppendPart(text, total / kMsPerSecond % 60, 2);
  text += ':';
  AppendPart(text, total % kMsPerSecond, 3);
  return text;
}

void Chronometer::OnDestroy() {
  if (!_listening) return;
  if (ActionManager* hub = ActionManager::Instance()) {
    hub->OnGameStarted.Remove<&Chronometer::StartChronometer>(this);
    hub->OnGameWin.Remove<&Chronometer::PauseChronometer>(this);
    hub->OnGameLost.Remove<&Chronometer::PauseChronometer>(this);
    hub->OnNewLevelLoaded.Remove<&Chronometer::StopChronometer>(this);
  }
}

}  // namespace UI
