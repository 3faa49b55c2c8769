#include "core/CoreManager.h"

#include <cmath>
#include <cstdio>
#include <limits>

#include "core/ActionManager.h"
#include "core/AdaptivePerformance.h"
#include "core/LevelManager.h"
#include "engine/core/NumberText.h"
#include "engine/core/Preferences.h"
#include "engine/core/Saturating.h"

namespace Core::Managers {
namespace {

constexpr float kFrameTimeWeight = 0.1f;  // weight of the newest frame in the average
constexpr float kRedBelowFps = 25.0f;
constexpr float kOrangeBelowFps = 50.0f;

// Numbers in the overlay round half away from zero ("0.5" shows as "1").
std::string FormatFixed(double value, int decimals) {
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  if (std::isnan(value)) return "NaN";
  const double scale = std::pow(10.0, decimals);
  const double rounded = std::round(value * scale) / scale;
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, rounded);
  return buffer;
}

// Announces the progress as the store now holds it, so a log shows what a crash right after this
// line cannot lose: only after a write that reached the store. Money in its shortest exact form.
void AnnounceSaved(const CoreManager& core, bool saved) {
  if (!saved) return;
  engine::Log::Info("Saved level " + std::to_string(core.Level()) + ", money " +
                    engine::NumberText(core.GameMoney()));
}

}  // namespace

// Creation and frame hooks -----------------------------------------------------------------------

void CoreManager::Awake() {
  Singleton<CoreManager>::Awake();
  world().settings().orientation = engine::ScreenOrientation::Portrait;
  _touchInput = world().FindFirstObjectByType<engine::TouchInput>(true);
  if (!_touchInput) {
    engine::Log::Error("The scene has no TouchInput component: input gating is off");
    return;
  }
  if (allowInputOnlyInGameplay) _touchInput->SetEnabled(false);
  world().settings().vSyncCount = 0;
}

void CoreManager::Start() {
  (void)StartRoutine(StartSequence());
}

engine::Routine CoreManager::StartSequence() {
  Singleton<AdaptivePerformance>::ForceRequest();
  const bool hasLevelManager = Singleton<::Managers::LevelManager>::Request() != nullptr;
  if (!autoStart) co_return;
  ActionManager* hub = Hub();
  if (hasLevelManager) {
    // In place before the first level: the level manager waits a frame before placing it.
    if (hub != nullptr) hub->OnNewLevelLoaded.Add<&CoreManager::StartGameNextFrame>(this);
    co_return;
  }
  co_await engine::NextFrame();
  StartGame();
  hub = Hub();
  if (hub != nullptr) {
    hub->OnLevelChanged.Add<&CoreManager::StartGameNextFrameForLevel>(this);
    hub->OnGameRestarted.Add<&CoreManager::StartGameNextFrame>(this);
  }
}

void CoreManager::Update() {
  _fpsDeltaTime += (time().unscaledDeltaTime() - _fpsDeltaTime) * kFrameTimeWeight;
}

void CoreManager::OnDestroy() {
  if (!autoSave) world().preferences().DeleteAll();
}

void CoreManager::OnApplicationQuit() {
  SaveToDisk();
}

// Game state -------------------------------------------------------------------------------------

ActionManager* CoreManager::Hub() const {
  ActionManager* hub = ActionManager::Instance();
  return hub != nullptr ? hub : ActionManager::Request();  // Request writes the warning
}

void CoreManager::SetInputEnabled(bool enabled) {
  if (allowInputOnlyInGameplay && _touchInput) _touchInput->SetEnabled(enabled);
}

void CoreManager::StartGame() {
  if (_isGameStarted) {
    engine::Log::Error(
        "Game is already started. You can not start the game after it is started already");
    return;
  }
  _lossCause.clear();
  // Contacts are found on the physics steps: a game started at another point between two of
  // them would meet its pickups a frame apart from the last play of the same level.
  world().time().RestartFixedSteps();
  if (ActionManager* hub = Hub()) hub->OnGameStarted.Raise();
  _isGameStarted = true;
  SetInputEnabled(true);
}

void CoreManager::WinGame() {
  if (!_isGameStarted) {
    engine::Log::Error("Gameplay is not started you can not trigger win game action");
    return;
  }
  if (ActionManager* hub = Hub()) {
    hub->OnGameWin.Raise();
    hub->OnGameEnded.Raise();
  }
  _isGameStarted = false;
  SetInputEnabled(false);
  SaveToDisk();
}

void CoreManager::LoseTo(std::string_view cause) {
  // The first contact of a game is its cause: a second one finds the game over.
  if (_isGameStarted) _lossCause = cause;
  LostGame();
}

void CoreManager::LostGame() {
  if (!_isGameStarted) {
    engine::Log::Error("Gameplay is not started you can not trigger lost game action");
    return;
  }
  if (ActionManager* hub = Hub()) {
    hub->OnGameLost.Raise();
    hub->OnGameEnded.Raise();
  }
  _isGameStarted = false;
  SetInputEnabled(false);
  SaveToDisk();
}

void CoreManager::IncreaseLevel() {
  if (_isGameStarted) {
    engine::Log::Error("Gameplay is continuing You can not increase level during a gameplay");
    return;
  }
  AnnounceSaved(*this, world().preferences().SetInt(kLevelKey, engine::SaturatingAdd(Level(), 1)));
  SaveToDisk();
  if (ActionManager* hub = Hub()) hub->OnLevelChanged.Raise(Level());
}

void CoreManager::ReloadLevel() {
  if (_isGameStarted) {
    engine::Log::Error("Gameplay is continuing You can not increase level during a gameplay");
    return;
  }
  ActionManager* hub = Hub();
  if (hub == nullptr) return;
  hub->OnLevelChanged.Raise(Level());
  hub->OnGameRestarted.Raise();
}

void CoreManager::SetLevel(int levelIndex) {
  AnnounceSaved(*this, world().preferences().SetInt(kLevelKey, levelIndex));
  if (ActionManager* hub = Hub()) hub->OnLevelChanged.Raise(Level());
}

void CoreManager::EarnMoney(float amount) {
  AnnounceSaved(*this, world().preferences().SetFloat(kMoneyKey, GameMoney() + amount));
  if (ActionManager* hub = Hub()) hub->OnGameMoneyChanged.Raise(GameMoney());
}

bool CoreManager::SpendMoney(float amount) {
  const float money = GameMoney();
  if (std::isnan(amount) || amount > money) return false;
  AnnounceSaved(*this, world().preferences().SetFloat(kMoneyKey, money - amount));
  if (ActionManager* hub = Hub()) hub->OnGameMoneyChanged.Raise(GameMoney());
  return true;
}

void CoreManager::SaveToDisk() {
  // The writes of play survive the game being killed as they happen; a level's end is where they
  // are made to survive a power cut as well, one disk sync instead of one a coin.
  world().preferences().Flush();
}

void CoreManager::ClearSaveData() {
  engine::Log::Info("Save data cleared!");
  world().preferences().DeleteAll();
}

int CoreManager::Level() const {
  return world().preferences().GetInt(kLevelKey, 0);
}

float CoreManager::GameMoney() const {
  return world().preferences().GetFloat(kMoneyKey, 0.0f);
}

bool CoreManager::IsFirstSession() const {
  return world().preferences().GetInt(kFirstSessionKey, 1) == 1;
}

float CoreManager::FPS() const {
  return _fpsDeltaTime > 0.0f ? 1.0f / _fpsDeltaTime : std::numeric_limits<float>::infinity();
}

// Automatic start ------------------------------------------------------------------------------

void CoreManager::StartGameNextFrame() {
  (void)StartRoutine(StartGameAfterOneFrame());
}

void CoreManager::StartGameNextFrameForLevel(int /*level*/) {
  StartGameNextFrame();
}

engine::Routine CoreManager::StartGameAfterOneFrame() {
  co_await engine::NextFrame();
  StartGame();  // refuses with its error line if a game already runs
}

// Statistics -----------------------------------------------------------------------------------

std::optional<std::string> CoreManager::GetStats() {
  const double ms = static_cast<double>(_fpsDeltaTime) * 1000.0;
  const double fps = 1.0 / static_cast<double>(_fpsDeltaTime);
  const char* tag = fps < kRedBelowFps      ? "<color=red>"
                    : fps < kOrangeBelowFps ? "<color=orange>"
                                            : "<color=green>";
  std::string text = "v " + world().settings().version + "\n";
  text += std::string("Game Started: ") + (_isGameStarted ? "True" : "False") + "\n";
  text += FormatFixed(ms, 1) + " ms." + tag + "  (" + FormatFixed(fps, 0) + " fps)</color>";
  return text;
}

}  // namespace Core::Managers
