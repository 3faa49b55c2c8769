#include "core/AdaptivePerformance.h"

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/core/Preferences.h"

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;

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
  // The engine does not keep a quality level between runs, so a tier stepped down in an earlier
  // run selects its level again here: without it a slow phone reports Low while it draws High,
  // and a tier that is already Low never steps down again. High (a fresh store) leaves the
  // quality level as it is.
  if (_tier != PerformanceTiers::High) world().settings().qualityLevel = static_cast<int>(_tier);
  _tierLoaded = true;
  world().settings().targetFrameRate = aimFPS;
}

void AdaptivePerformance::LateUpdate() {
  if (!_coreManager) return;
  const float fps = _coreManager->FPS();
  const auto threshold = static_cast<float>(fpsDropDetectionThreshold);
  const float delta = time().unscaledDeltaTime();
  engine::EngineSettings& settings = world().settings();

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
}

void AdaptivePerformance::OnDestroy() {
  if (!_tierLoaded) return;
  world().preferences().SetInt(kTierKey, static_cast<int>(_tier));
}

std::optional<std::string> AdaptivePerformance::GetStats() {
  return std::string("Performance Tier: ") + TierName(_tier) + "\n" +
         "Locked FPS: " + std::to_string(world().settings().targetFrameRate);
}
