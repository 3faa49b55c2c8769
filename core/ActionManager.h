#pragma once
// ActionManager: the global event hub of the main scene.
//
// Code components add handlers to the event members directly. Designer-made triggers name an
// event by its text instead; the name lookup scans the hub, then every active action source
// (IAction) of the loaded scenes, each in declaration order, and binds the first match.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/EventTypes.h"
#include "core/IAction.h"
#include "core/Singleton.h"
#include "engine/core/Event.h"
#include "engine/core/ResponseEvent.h"

namespace Core::Managers {

class ActionManager : public Singleton<ActionManager> {
 public:
  template <class... T>
  using Callback = std::function<void(T...)>;

  // The hub's events, in the order the name lookup reports them.
  engine::Event<> OnGameStarted;
  engine::Event<> OnGameEnded;
  engine::Event<> OnNewLevelLoaded;
  engine::Event<> OnGameLost;
  engine::Event<> OnGameWin;
  engine::Event<> OnGameRestarted;
  /// The stored level number after the change.
  engine::Event<int> OnLevelChanged;
  /// The new stored money total.
  engine::Event<float> OnGameMoneyChanged;
  /// The new level money.
  engine::Event<float> OnLevelMoneyChanged;
  engine::Event<> OnPerformanceDropMid;
  engine::Event<> OnPerformanceDropLow;

  /// Descriptions that designers see next to an event name.
  const std::map<std::string, std::string, std::less<>> Descriptions{
      {"OnGameStarted", "Triggered when player or auto play functionality starts the game"},
      {"OnGameLost", "Triggered when player lost the game"},
  };

  /// The hub first, then every active action source of the loaded scenes (rebuilt on each call).
  std::vector<engine::Component*> GetActionComponents();
  /// Names of all event members of the scanned components, in scan order (duplicates kept).
  std::vector<std::string> GetActionNames();
  /// The argument kind of the first event named `actionName`; Void with an error line when none.
  Enums::EventTypes GetActionType(std::string_view actionName);

  /// Appends `callback` to the first member named `actionName`. With `owner`, the handler is
  /// dropped once that object is destroyed. Unknown names write an error line; a member of
  /// another kind binds nothing and writes an error line.
  void AddListenerToAction(std::string_view actionName, Callback<> callback,
                           const engine::Object* owner = nullptr);
  void AddListenerToAction(std::string_view actionName, Callback<int> callback,
                           const engine::Object* owner = nullptr);
  void AddListenerToAction(std::string_view actionName, Callback<float> callback,
                           const engine::Object* owner = nullptr);
  void AddListenerToAction(std::string_view actionName, Callback<bool> callback,
                           const engine::Object* owner = nullptr);
  void AddListenerToAction(std::string_view actionName, Callback<std::string> callback,
                           const engine::Object* owner = nullptr);

  /// Makes the first member named `actionName` fire `response` (passing its argument on).
  /// Unknown names bind nothing silently. `owner` is the component that holds `response`: the
  /// binding ends with it (a response outliving its holder would be a dangling reference).
  void ConnectEventToAction(engine::ResponseEvent<>& response, std::string_view actionName,
                            const engine::Object* owner = nullptr);
  void ConnectEventToAction(engine::ResponseEvent<int>& response, std::string_view actionName,
                            const engine::Object* owner = nullptr);
  void ConnectEventToAction(engine::ResponseEvent<float>& response, std::string_view actionName,
                            const engine::Object* owner = nullptr);
  void ConnectEventToAction(engine::ResponseEvent<bool>& response, std::string_view actionName,
                            const engine::Object* owner = nullptr);
  void ConnectEventToAction(engine::ResponseEvent<std::string>& response,
                            std::string_view actionName, const engine::Object* owner = nullptr);

  /// The hub's own members in declaration order (the name lookup's first source).
  void ListActionMembers(std::vector<Interfaces::ActionMember>& out);

 private:
  /// The first scanned member named `actionName` (events and other members alike).
  std::optional<Interfaces::ActionMember> FindMember(std::string_view actionName);
  template <class... T>
  void Bind(std::string_view actionName, std::function<void(T...)> handler,
            const engine::Object* owner, bool reportUnknown);
};

}  // namespace Core::Managers
