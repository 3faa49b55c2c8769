/*
 * Keeps a label in step with one money sum or with two added together. Start finds the sources,
 * subscribes the handler that fits `type` and, for a single sum, writes the current value. Later
 * events end in SetMoneyField, which formats the number and passes it to UpdateText. OnDestroy
 * takes the same handlers off, guided by `_listening` and `_listenedType`.
 */
#include "ui/MoneyText.h"

#include "core/ActionManager.h"
#include "core/CoreManager.h"
#include "core/GameManager.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "ui/NumberFormat.h"
#include "ui/UIManager.h"

namespace UI {

using Core::Managers::ActionManager;
using Core::Managers::CoreManager;

void MoneyText::RegisterFields(engine::TypeBuilder<MoneyText>& t) {
  // This RegisterFields hides the one of TextController and does not call it, so the inherited
  // prefix and suffix are listed again here.
  t.Field("prefix", &TextController::prefix)
      .Field("suffix", &TextController::suffix)
      // In files "type" names the component itself, so the field is read as "moneyType".
      .Field("moneyType", &MoneyText::type);
}

void MoneyText::OnEnable() {
  if (Core::UI::UIManager* ui = Core::UI::UIManager::Instance()) ui->activeMoneyText = this;
}

void MoneyText::Start() {
  _coreManager = CoreManager::Instance();
  _gameManager = ::Managers::GameManager::Instance();
  // A sum whose source is missing cannot be read: the label reports it and stays as designed.
  const bool needsCore = type != Types::LevelMoney;
  // GameMoney needs only the core manager and LevelMoney only the game manager; for TotalMoney
  // both flags are true.
  const bool needsGame = type != Types::GameMoney;
  if ((needsCore && !_coreManager) || (needsGame && !_gameManager)) {
    engine::Log::Error("MoneyText " + sceneObject().name() + " can't show its money: " +
                       (needsCore && !_coreManager ? "CoreManager" : "GameManager") +
                       " is missing");
    // `_listening` is still false here, so OnDestroy will not try to remove handlers that were
    // never added.
    return;
  }
  ActionManager* hub = ActionManager::Instance();
  switch (type) {
    case Types::GameMoney:
      if (hub != nullptr) hub->OnGameMoneyChanged.Add<&MoneyText::MoneyIsChanged>(this);
      SetMoneyField(_coreManager->GameMoney());
      break;
    case Types::TotalMoney:
      // No first text: the designer's text stays until the first money change.
      if (hub != nullptr) {
        // The sum moves when either part does, so one handler follows both events.
        hub->OnLevelMoneyChanged.Add<&MoneyText::TotalMoneyIsChanged>(this);
        hub->OnGameMoneyChanged.Add<&MoneyText::TotalMoneyIsChanged>(this);
      }
      break;
    case Types::LevelMoney:
      if (hub != nullptr) hub->OnLevelMoneyChanged.Add<&MoneyText::MoneyIsChanged>(this);
      SetMoneyField(_gameManager->LevelMoney());
      break;
  }
  // Without a hub the label gets no updates, and OnDestroy has nothing to take off.
  _listening = hub != nullptr;
  _listenedType = type;
}

void MoneyText::MoneyIsChanged(float amount) {
  SetMoneyField(amount);
}

// The amount of one event is only one part of the sum, so it is ignored and both parts are read
// again: level money 30 and saved money 120 show 150.
void MoneyText::TotalMoneyIsChanged(float /*amount*/) {
  if (!_coreManager || !_gameManager) return;  // a source went away since the start
  SetMoneyField(_gameManager->LevelMoney() + _coreManager->GameMoney());
}

void MoneyText::SetMoneyField(float amount) {
  UpdateText(FormatGeneral(amount));
}

void MoneyText::OnDestroy() {
  if (!_listening) return;
  ActionManager* hub = ActionManager::Instance();
  if (hub == nullptr) return;
  switch (_listenedType) {
    case Types::GameMoney:
      hub->OnGameMoneyChanged.Remove<&MoneyText::MoneyIsChanged>(this);
      break;
    case Types::TotalMoney:
      hub->OnLevelMoneyChanged.Remove<&MoneyText::TotalMoneyIsChanged>(this);
      hub->OnGameMoneyChanged.Remove<&MoneyText::TotalMoneyIsChanged>(this);
      break;
    case Types::LevelMoney:
      hub->OnLevelMoneyChanged.Remove<&MoneyText::MoneyIsChanged>(this);
      break;
  }
}

}  // namespace UI
