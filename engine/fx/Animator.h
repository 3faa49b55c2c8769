#pragma once
// Animator: runs an animation controller on a scene object: layers with weights, parameters,
// one small state machine per layer, and animation events. It moves no bones; the renderer reads
// each layer's state, normalised time and weight.
//
// Design notes:
// - The controller is a shared data asset; each animator compiles it (names to indices) when it
//   first needs it and again whenever `controller` is changed. Faults in the data are reported
//   then, once, and the faulty transition or event is left out.
// - Animators advance in a world system at the Tweens stage (after Update and routines, before
//   LateUpdate), so a parameter set in any Update is seen in that frame. While disabled (or on an
//   inactive object) an animator keeps its state and does not advance.
// - A frame, per layer in order: the current state's time advances and the events it crosses
//   fire; then its transitions are checked in order and the first whose conditions hold fires
//   (at most one per layer and frame). A transition is instant, consumes the triggers it tests
//   and enters its target at normalised time 0. An event at time 0 fires on the first frame a
//   state plays.
// - Normalised time counts cycles: 1.5 is halfway through a looping state's second cycle. A state
//   whose duration is 0 or less is a pose: it reaches 1 on its first frame.
// - The base layer (0) always weighs 1.
// - Events go to the enabled components of the animator's object that have a handler of that
//   name in the AnimationEventTable (C++ has no reflection to find methods by name), in component
//   order, and then to OnAnimationEvent.
#include <functional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "engine/assets/Asset.h"
#include "engine/assets/Registry.h"
#include "engine/core/Event.h"
#include "engine/scene/Component.h"

namespace engine {

enum class AnimatorParameterType { Float, Int, Bool, Trigger };
/// If / IfNot test a bool or trigger; Greater / Less a float or int; Equals / NotEqual an int.
enum class AnimatorConditionMode { If, IfNot, Greater, Less, Equals, NotEqual };

struct AnimatorParameter {
  std::string name{};
  AnimatorParameterType type = AnimatorParameterType::Float;
  float defaultFloat = 0.0f;
  int defaultInt = 0;
  bool defaultBool = false;
  static void RegisterFields(TypeBuilder<AnimatorParameter>& t);
};

struct AnimatorCondition {
  std::string parameter{};
  AnimatorConditionMode mode = AnimatorConditionMode::If;
  float threshold = 0.0f;
  static void RegisterFields(TypeBuilder<AnimatorCondition>& t);
};

/// Leaves a state for `to` once every condition holds and, with `hasExitTime`, once the state's
/// normalised time has reached `exitTime`. A transition needs a condition or an exit time.
struct AnimatorTransition {
  std::string to{};
  std::vector<AnimatorCondition> conditions{};
  bool hasExitTime = false;
  float exitTime = 1.0f;
  static void RegisterFields(TypeBuilder<AnimatorTransition>& t);
};

/// A named event at normalised `time` (0 to 1) of a state, calling handler `function`.
struct AnimationEvent {
  float time = 0.0f;
  std::string function{};
  std::string argument{};
  static void RegisterFields(TypeBuilder<AnimationEvent>& t);
};

struct AnimatorState {
  std::string name{};
  /// Seconds of one cycle at speed 1; 0 or less: a pose with no time.
  float duration = 1.0f;
  bool loop = true;
  float speed = 1.0f;
  std::vector<AnimatorTransition> transitions{};
  std::vector<AnimationEvent> events{};
  static void RegisterFields(TypeBuilder<AnimatorState>& t);
};

struct AnimatorLayer {
  std::string name{};
  /// The weight an animator starts with (layer 0 always weighs 1).
  float defaultWeight = 0.0f;
  /// The state the layer starts in; empty: the first one. A layer may have no states at all.
  std::string defaultState{};
  std::vector<AnimatorState> states{};
  static void RegisterFields(TypeBuilder<AnimatorLayer>& t);
};

/// An animation controller: a data asset ("type": "AnimatorController") shared by animators.
struct AnimatorController : Asset {
  std::vector<AnimatorParameter> parameters{};
  std::vector<AnimatorLayer> layers{};
  static void RegisterFields(TypeBuilder<AnimatorController>& t);
};

/// Where a layer is, as the renderer and game code read it.
struct AnimatorStateInfo {
  /// -1 for a layer without states (then the name is empty).
  int index = -1;
  /// Points into the controller (valid while the controller is).
  std::string_view name;
  /// Cycles played since the state was entered (see the top of this file).
  float normalizedTime = 0.0f;
  /// Seconds of one cycle.
  float length = 0.0f;
  bool loop = false;
  bool IsName(std::string_view stateName) const { return name == stateName; }
};

/// The table of animation event handlers: which component types answer which event names.
/// Modules fill it once at start-up, next to their type registration.
class AnimationEventTable {
 public:
  /// The table of the program (main thread only).
  static AnimationEventTable& Get();

  /// `method` of components of type C (or derived) answers events named `function`.
  template <class C>
  void Add(std::string function, void (C::*method)()) {
    Insert(std::move(function), typeid(C), [method](Component& c, const AnimationEvent&) {
      if (auto* target = dynamic_cast<C*>(&c)) {
        (target->*method)();
        return true;
      }
      return false;
    });
  }
  /// The same, for a method taking the event's string argument.
  template <class C>
  void Add(std::string function, void (C::*method)(const std::string&)) {
    Insert(std::move(function), typeid(C), [method](Component& c, const AnimationEvent& event) {
      if (auto* target = dynamic_cast<C*>(&c)) {
        (target->*method)(event.argument);
        return true;
      }
      return false;
    });
  }

  /// Calls the handlers of `event.function` on the enabled components of `object`, in component
  /// order; returns how many ran.
  int Deliver(SceneObject& object, const AnimationEvent& event) const;
  bool Has(const std::string& function) const { return _handlers.count(function) != 0; }

 private:
  using Call = std::function<bool(Component&, const AnimationEvent&)>;
  struct Entry {
    std::type_index type;
    Call call;
  };
  void Insert(std::string function, std::type_index type, Call call);

  std::unordered_map<std::string, std::vector<Entry>> _handlers;
};

class Animator : public Component {
 public:
  const AnimatorController* controller = nullptr;
  /// Multiplies every state's speed (a product below 0 counts as 0: no playing backwards).
  float speed = 1.0f;
  /// Advance on real time, so animation goes on under a time scale of 0.
  bool useUnscaledTime = false;

  static void RegisterFields(TypeBuilder<Animator>& t);

  /// Raised for every event that fires, after the handlers of the object's components, with the
  /// layer it fired on.
  Event<const AnimationEvent&, int> OnAnimationEvent;

  // Layers. An index outside [0, layerCount) is refused with an error line.
  int layerCount() const;
  /// The index of the layer with this name, or -1.
  int GetLayerIndex(std::string_view layerName) const;
  /// Sets a layer's weight, clamped to 0..1. Layer 0 keeps its weight of 1.
  void SetLayerWeight(int layer, float weight);
  float GetLayerWeight(int layer) const;

  // Parameters. A name the controller lacks, or of another type, is refused with an error line;
  // getters then answer 0 or false.
  void SetFloat(std::string_view parameter, float value);
  void SetInteger(std::string_view parameter, int value);
  void SetBool(std::string_view parameter, bool value);
  /// Sets a trigger: it stays set until a transition consumes it or ResetTrigger.
  void SetTrigger(std::string_view parameter);
  void ResetTrigger(std::string_view parameter);
  float GetFloat(std::string_view parameter) const;
  int GetInteger(std::string_view parameter) const;
  /// A bool's value, or whether a trigger is set.
  bool GetBool(std::string_view parameter) const;
  bool HasParameter(std::string_view parameter) const;

  // States.
  /// Enters state `stateName` of `layer` at once, at `normalizedTime`.
  void Play(std::string_view stateName, int layer = 0, float normalizedTime = 0.0f);
  AnimatorStateInfo GetCurrentStateInfo(int layer) const;

  /// Back to the controller's start: parameters at their defaults, layers at their default
  /// weights and states.
  void Rebind();
  /// Moves the animator on by `seconds` of its own time (the world calls it every frame).
  void Advance(float seconds);

 protected:
  void OnEnable() override;
  void OnDisable() override;

 private:
  struct Condition {
    int parameter = -1;
    AnimatorConditionMode mode = AnimatorConditionMode::If;
    float threshold = 0.0f;
  };
  struct Transition {
    int to = -1;
    bool hasExitTime = false;
    float exitTime = 1.0f;
    std::vector<Condition> conditions;
  };
  struct State {
    const AnimatorState* data = nullptr;
    std::vector<Transition> transitions;
    std::vector<const AnimationEvent*> events;  // sorted by time
  };
  struct Layer {
    std::vector<State> states;
    float weight = 0.0f;
    int current = -1;
    float time = 0.0f;     // normalised, counting cycles
    bool fresh = true;     // no frame played yet in this state: events at 0 are due
    unsigned entries = 0;  // bumped on every state change, to notice Play from a handler
  };
  struct Value {
    float f = 0.0f;
    int i = 0;
    bool b = false;
  };

  /// Compiles the controller if it changed; false when there is none.
  bool Bound() const;
  void Compile();
  bool RequireController() const;
  bool CheckLayer(int layer, const char* operation) const;
  int FindParameter(std::string_view parameter, AnimatorParameterType type,
                    const char* operation) const;
  void Enter(Layer& layer, int state, float normalizedTime);
  bool AdvanceLayer(int index, float seconds);
  bool Holds(const Transition& transition, float time) const;
  bool FireEvents(int layerIndex, float from, float to, bool includeFrom);
  void ReportOnce(const std::string& message) const;

  const AnimatorController* _compiled = nullptr;
  unsigned _compileSerial = 0;  // bumped by every Compile: handlers may Rebind mid-frame
  std::vector<Layer> _layers;
  std::vector<Value> _values;
  mutable std::vector<std::string> _reported;
};

}  // namespace engine
