/*
 * Works out what a won level pays and counts it up on the win page. A game start records the
 * balance and clears the last result, touched blocks then raise the best multiplier, and the win
 * pays the bonus at once. Update only animates the number shown, so the payment does not depend on
 * it.
 */
#include "gameplay/level/LevelReward.h"

#include <algorithm>
#include <cmath>

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "engine/core/NumberText.h"
#include "engine/scene/World.h"
#include "engine/ui/UITextGraphic.h"
#include "gameplay/level/LevelEndBlock.h"

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;

namespace {

// A label that is unset, or has no text graphic, is skipped, so the reward is paid without a page
// to show it.
void WriteLabel(const engine::Ref<engine::SceneObject>& label, const std::string& text) {
  engine::SceneObject* object = label.Get();
  if (object == nullptr) return;
  if (auto* graphic = object->GetComponent<engine::UITextGraphic>()) graphic->SetText(text);
}

}  // namespace

void LevelReward::RegisterFields(engine::TypeBuilder<LevelReward>& t) {
  t.Field("coinsLabel", &LevelReward::coinsLabel)
      .Field("multiplierLabel", &LevelReward::multiplierLabel)
      .Field("countSeconds", &LevelReward::countSeconds)
      .Field("coinsPrefix", &LevelReward::coinsPrefix);
}

void LevelReward::Start() {
  if (ActionManager* hub = ActionManager::Instance()) {
    hub->OnGameStarted.Add<&LevelReward::GameStarted>(this);
    hub->OnGameWin.Add<&LevelReward::GameWon>(this);
    // Remembers that the handlers were added, so OnDestroy removes nothing that was never there.
    _listening = true;
  }
  // A game already running when this wakes counts from here.
  if (auto* core = CoreManager::Instance(); core != nullptr && core->IsGameStarted()) GameStarted();
}

void LevelReward::OnDestroy() {
  if (!_listening) return;
  if (ActionManager* hub = ActionManager::Instance()) {
    hub->OnGameStarted.Remove<&LevelReward::GameStarted>(this);
    hub->OnGameWin.Remove<&LevelReward::GameWon>(this);
  }
}

void LevelReward::OfferMultiplier(float value) {
  // Offers count only between the start and the win, so a block touched afterwards cannot change
  // the result.
  if (!_inGame || !std::isfinite(value) || value <= 0.0f) return;
  _best = std::max(_best, value);
}

void LevelReward::GameStarted() {
  auto* core = CoreManager::Instance();
  // Money held before the game is left out of the earnings and so is not multiplied.
  _startMoney = core != nullptr ? core->GameMoney() : 0.0f;
  _earned = 0.0f;
  _best = 0.0f;
  _coins = 0.0f;
  _counting = false;
  _inGame = true;
  ShowCoins(0.0f);
}

void LevelReward::GameWon() {
  // A win is raised once per game; _inGame makes a stray second raise pay nothing.
  if (!_inGame) return;
  // Cleared before paying; this also closes the offers, so the multiplier is settled from here on.
  _inGame = false;
  auto* core = CoreManager::Instance();
  // A player who ends with less money than at the start has earned 0, not a negative sum.
  if (core != nullptr) _earned = std::max(0.0f, core->GameMoney() - _startMoney);
  // The earnings are already in the balance, so only the extra is paid: 50 earned at x3 gives a
  // bonus of 100 and a total of 150.
  const float bonus = _earned * (multiplier() - 1.0f);
  // Paid now, before the count-up: the store holds the total whatever the player does next.
  if (core != nullptr && bonus != 0.0f) core->EarnMoney(bonus);
  _coins = _earned + bonus;
  ShowMultiplier();
  _countTime = 0.0f;
  // Update divides by countSeconds, so a count of zero seconds must not start; the total is then
  // shown at once.
  _counting = countSeconds > 0.0f && _coins > 0.0f;
  ShowCoins(_counting ? 0.0f : _coins);
}

void LevelReward::Update() {
  if (!_counting) return;
  // Real time: the page counts the same whatever the game's time scale.
  _countTime += world().time().unscaledDeltaTime();
  // For 150 coins over 2 seconds, 0.5 seconds in gives p 0.25 and 37.5, shown as 38. The cap at 1
  // keeps a long last frame from passing the total.
  const float p = std::min(1.0f, _countTime / countSeconds);
  if (p >= 1.0f) _counting = false;
  ShowCoins(std::round(_coins * p));
}

void LevelReward::ShowCoins(float value) {
  _shown = value;
  WriteLabel(coinsLabel, coinsPrefix + engine::NumberText(value));
}

void LevelReward::ShowMultiplier() {
  WriteLabel(multiplierLabel, LevelEndBlock::MultiplierLabel(multiplier()));
}
