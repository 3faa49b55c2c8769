#pragma once
// BaseTrigger: the base of designer triggers that run one action on a global event named by its
// text (any hub event or action-source event, e.g. GoodThingHappened). The listener is bound once,
// before the first frame, and stays on the event while this trigger lives.
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "core/ActionManager.h"
#include "engine/assets/Registry.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace Core::ActionTriggers {

using DescriptionTable = std::map<std::string, std::string, std::less<>>;

class BaseTrigger : public engine::Component {
 public:
  /// Designer-set: the event to listen to.
  std::string eventName;

  /// The concrete trigger's action; runs on every raise of the named event.
  virtual void Trigger() = 0;
  /// Listeners for events with an argument: the argument is ignored.
  void Trigger_int(int) { Trigger(); }
  void Trigger_float(float) { Trigger(); }
  void Trigger_bool(bool) { Trigger(); }
  void Trigger_string(const std::string&) { Trigger(); }

  /// The hub's event names, or {"No GlobalEventsController found"} while no hub is cached.
  std::vector<std::string> GetEvents() const;
  /// The hub's event descriptions, or nullptr while no hub is cached.
  const DescriptionTable* Descriptions() const;
  /// Editor step: fills the shared hub cache by a scene search when it is empty.
  void OnValidate();

 protected:
  /// Binds the listener; derived classes with their own Start call this first.
  void Start() override;

 private:
  // One cache for every BaseTrigger, as designers expect one hub per main scene.
  static engine::Ref<Managers::ActionManager> s_hub;
};

/// Hub cache helpers shared by BaseTrigger and ActionTrigger (each keeps its own cache).
Managers::ActionManager* RefreshHubCache(engine::Ref<Managers::ActionManager>& cache,
                                         engine::World& world);
std::vector<std::string> EventsOf(const engine::Ref<Managers::ActionManager>& cache);

}  // namespace Core::ActionTriggers
