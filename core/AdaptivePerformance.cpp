#include "core/AdaptivePerformance.h"

#include <algorithm>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/core/Preferences.h"

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;

namespace {

// Weight of each frame in the smoothed work time: a few tenths of a second of frames.
constexpr float kWorkSmoothing = 0.1f;

}  // namespace

const char* AdaptivePerformance::TierName(PerformanceTiers tier) {
  switch (tier) {
    case PerformanceTiers::Low:
      return "Low";
    case PerformanceTiers::Mid:
      return "Mid";
    case PerformanceTiers::High:
      return "High";
  }
  return "High";
}

void AdaptivePerformance::Start() {
  _coreManager = CoreManager::Request();
  const int stored =
      world().preferences().GetInt(kTierKey, static_cast<int>(PerformanceTiers::High));
  if (stored < 0 || stored > 2) {
    // A damaged store must not leave the game in a tier that does not exist.
    engine::Log::Warning("Stored performance tier " + std::to_string(stored) +
                         " is not a tier; starting in High");
    _tier = PerformanceTiers::High;
  } else {
    _tier = static_cast<PerformanceTiers>(stored);
  }
  // The app lowers the engine's quality on a machine that cannot carry more from the start.
  engine::EngineSettings& settings = world().settings();
  const int machine = std::clamp(settings.qualityLevel, 0, 2);
  _tier = std::min(_tier, static_cast<PerformanceTiers>(machine));
  settings.qualityLevel = static_cast<int>(_tier);
  _tierLoaded = true;
  settings.targetFrameRate = aimFPS;
}

bool AdaptivePerformance::UpdateStepUp(float delta) {
  const float work = time().lastFrameWorkSeconds;
  if (work <= 0.0f) return false;  // not measured: nothing to go by
  _workAverage =
      _workAverage <= 0.0f ? work : _workAverage + (work - _workAverage) * kWorkSmoothing;
  if (_tier >= _ceiling || aimFPS <= 0) {
    _roomTimer = 0.0f;
    return false;
  }
  if (_workAverage > stepUpHeadroom / static_cast<float>(aimFPS)) {
    _roomTimer = 0.0f;
    return false;
  }
  _roomTimer += delta;
  if (_roomTimer <= stepUpDuration) return false;
  _tier = static_cast<PerformanceTiers>(static_cast<int>(_tier) + 1);
  world().settings().qualityLevel = static_cast<int>(_tier);
  _roomTimer = 0.0f;
  _dropTimer = 0.0f;
  // The new tier's frames are measured afresh.
  _workAverage = 0.0f;
  return true;
}

void AdaptivePerformance::LateUpdate() {
  if (!_coreManager) return;
  const float fps = _coreManager->FPS();
  const auto threshold = static_cast<float>(fpsDropDetectionThreshold);
  const float delta = time().unscaledDeltaTime();
  engine::EngineSettings& settings = world().settings();

  if (UpdateStepUp(delta)) return;
  if (_tier != PerformanceTiers::Low) {
    if (fps >= threshold) {
      _dropTimer = 0.0f;
      return;
    }
    _dropTimer += delta;
    if (_dropTimer > fpsDropDetectionDuration) StepDown();
    return;
  }
  if (settings.targetFrameRate == lowFPS) return;
  if (fps < threshold) {
    _dropTimer += delta;
    if (_dropTimer > fpsDropDetectionDuration) {
      settings.targetFrameRate = lowFPS;
      _dropTimer = 0.0f;
      _ceiling = PerformanceTiers::Low;
    }
  } else if (fps > threshold) {
    _dropTimer = 0.0f;
  }
}

void AdaptivePerformance::StepDown() {
  ActionManager* hub = ActionManager::Instance();
  if (_tier == PerformanceTiers::High) {
    _tier = PerformanceTiers::Mid;
    if (hub != nullptr) hub->OnPerformanceDropMid.Raise();
  } else {
    _tier = PerformanceTiers::Low;
    if (hub != nullptr) hub->OnPerformanceDropLow.Raise();
  }
  world().settings().qualityLevel = static_cast<int>(_tier);
  _dropTimer = 0.0f;
  _roomTimer = 0.0f;
  _ceiling = _tier;
}

void AdaptivePerformance::OnDestroy() {
  if (!_tierLoaded) return;
  world().preferences().SetInt(kTierKey, static_cast<int>(_tier));
}

std::optional<std::string> AdaptivePerformance::GetStats() {
  return std::string("Performance Tier: ") + TierName(_tier) + "\n" +
         "Locked FPS: " + std::to_string(world().settings().targetFrameRate);
}
