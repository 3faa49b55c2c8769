#pragma once
// MoneyText: shows the saved money, the level money or their sum.
#include <cstdint>

#include "engine/scene/Ref.h"
#include "ui/TextController.h"

namespace Core::Managers {
class CoreManager;
}
namespace Managers {
class GameManager;
}

namespace UI {

class MoneyText : public TextController {
 public:
  enum class Types : std::int32_t { GameMoney = 0, TotalMoney = 1, LevelMoney = 2 };

  // Designer-set fields.
  /// Which sum the label shows.
  Types type = Types::GameMoney;

  /// Handler of the money event of its type: writes `amount`.
  void MoneyIsChanged(float amount);
  /// Handler of both money events (TotalMoney): writes level money + saved money as read now.
  void TotalMoneyIsChanged(float amount);
  /// Writes `amount` in the general number format.
  void SetMoneyField(float amount);

  static void RegisterFields(engine::TypeBuilder<MoneyText>& t);

 protected:
  void OnEnable() override;
  void Start() override;
  void OnDestroy() override;

 private:
  engine::Ref<Core::Managers::CoreManager> _coreManager;
  engine::Ref<::Managers::GameManager> _gameManager;
  bool _listening = false;
  // What Start listened to: the handlers come off by it even if `type` changed since.
  Types _listenedType = Types::GameMoney;
};

}  // namespace UI
