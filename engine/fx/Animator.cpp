/*
 * Plays state machines described by an AnimatorController. Compile turns the controller's names
 * into indexes, drops entries that cannot work, and keeps pointers into the controller's data;
 * Bound runs it whenever a different controller is assigned. Once a frame AnimatorStage calls
 * Advance, which takes the layers in order: move the state's time, fire the events passed, then
 * take at most one transition. Setters change only the parameter values, which all layers share
 * and read when testing transitions. Event handlers may play states, recompile or destroy the
 * animator, so the frame code checks a weak reference, a compile serial and a per-layer entry
 * count after calling them.
 */
#include "engine/fx/Animator.h"

#include <algorithm>
#include <cmath>

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"
#include "engine/scene/World.h"

namespace engine {

namespace {

// The world system that advances every enabled animator once a frame.
class AnimatorStage final : public WorldService, public WorldSystem {
 public:
  // The 32 is a starting capacity, not a limit.
  explicit AnimatorStage(World&) { _animators.reserve(32); }

  // Adding during a pass may move the vector's storage, which is why RunStage goes by index and
  // not by iterator.
  void Add(Animator& animator) { _animators.emplace_back(&animator); }
  void Remove(Animator& animator) {
    // Emptied, not erased: an event handler may disable an animator inside the pass.
    for (auto& entry : _animators) {
      if (entry == &animator) {
        // The slot stays until the next pass begins, so the indexes of a running pass keep their
        // meaning.
        entry.Reset();
        _dirty = true;
        return;
      }
    }
  }

  void RunStage(World& world, FrameStage stage) override {
    if (stage != FrameStage::Tweens) return;
    // Compacting is done here because no index into the list is in use yet.
    if (_dirty) {
      std::erase_if(_animators, [](const Ref<Animator>& a) { return !a; });
      _dirty = false;
    }
    const Time& time = world.time();
    // An animator disabled and enabled again before its turn gets a new slot past this count, so
    // it also waits a frame.
    const std::size_t count = _animators.size();  // enabled during the pass: from next frame
    for (std::size_t i = 0; i < count; ++i) {
      Animator* animator = _animators[i].Get();
      if (animator == nullptr) continue;
      animator->Advance(animator->useUnscaledTime ? time.unscaledDeltaTime() : time.deltaTime());
    }
  }

 private:
  std::vector<Ref<Animator>> _animators;
  bool _dirty = false;
};

// The article is part of the text because the names are spliced into log sentences. Values outside
// the enum fall through to "unknown".
const char* TypeName(AnimatorParameterType type) {
  switch (type) {
    case AnimatorParameterType::Float:
      return "a float";
    case AnimatorParameterType::Int:
      return "an int";
    case AnimatorParameterType::Bool:
      return "a bool";
    case AnimatorParameterType::Trigger:
      return "a trigger";
  }
  return "unknown";
}

// Decides at compile time which member of a value Holds may read: the flag for If and IfNot, the
// number for the rest. Equality is kept to ints, where an exact comparison is meaningful. A mode
// outside the enum fits nothing, so its transition is left out.
bool ModeFits(AnimatorConditionMode mode, AnimatorParameterType type) {
  using M = AnimatorConditionMode;
  using P = AnimatorParameterType;
  switch (mode) {
    case M::If:
    case M::IfNot:
      return type == P::Bool || type == P::Trigger;
    case M::Greater:
    case M::Less:
      return type == P::Float || type == P::Int;
    case M::Equals:
    case M::NotEqual:
      return type == P::Int;
  }
  return false;
}

std::string Quote(std::string_view text) {
  return "'" + std::string(text) + "'";
}

}  // namespace

// Registration -----------------------------------------------------------------------------------

void AnimatorParameter::RegisterFields(TypeBuilder<AnimatorParameter>& t) {
  t.Field("name", &AnimatorParameter::name)
      .Field("type", &AnimatorParameter::type)
      .Field("defaultFloat", &AnimatorParameter::defaultFloat)
      .Field("defaultInt", &AnimatorParameter::defaultInt)
      .Field("defaultBool", &AnimatorParameter::defaultBool);
}

void AnimatorCondition::RegisterFields(TypeBuilder<AnimatorCondition>& t) {
  t.Field("parameter", &AnimatorCondition::parameter)
      .Field("mode", &AnimatorCondition::mode)
      .Field("threshold", &AnimatorCondition::threshold);
}

void AnimatorTransition::RegisterFields(TypeBuilder<AnimatorTransition>& t) {
  t.Field("to", &AnimatorTransition::to)
      .Field("conditions", &AnimatorTransition::conditions)
      .Field("hasExitTime", &AnimatorTransition::hasExitTime)
      .Field("exitTime", &AnimatorTransition::exitTime);
}

void AnimationEvent::RegisterFields(TypeBuilder<AnimationEvent>& t) {
  t.Field("time", &AnimationEvent::time)
      .Field("function", &AnimationEvent::function)
      .Field("argument", &AnimationEvent::argument);
}

void AnimatorState::RegisterFields(TypeBuilder<AnimatorState>& t) {
  t.Field("name", &AnimatorState::name)
      .Field("duration", &AnimatorState::duration)
      .Field("loop", &AnimatorState::loop)
      .Field("speed", &AnimatorState::speed)
      .Field("transitions", &AnimatorState::transitions)
      .Field("events", &AnimatorState::events);
}

void AnimatorLayer::RegisterFields(TypeBuilder<AnimatorLayer>& t) {
  t.Field("name", &AnimatorLayer::name)
      .Field("defaultWeight", &AnimatorLayer::defaultWeight)
      .Field("defaultState", &AnimatorLayer::defaultState)
      .Field("states", &AnimatorLayer::states);
}

void AnimatorController::RegisterFields(TypeBuilder<AnimatorController>& t) {
  t.Field("parameters", &AnimatorController::parameters)
      .Field("layers", &AnimatorController::layers);
}

// Only the set-up is registered. Layers, parameter values and playing positions are run-time state
// that Compile rebuilds from the controller.
void Animator::RegisterFields(TypeBuilder<Animator>& t) {
  t.Field("controller", &Animator::controller)
      .Field("speed", &Animator::speed)
      .Field("useUnscaledTime", &Animator::useUnscaledTime);
}

// Event table ------------------------------------------------------------------------------------

AnimationEventTable& AnimationEventTable::Get() {
  // Built on the first call, so handlers inserted during static initialisation find the table
  // ready whatever the order of the modules.
  static AnimationEventTable table;
  return table;
}

// Keeps one entry per type under a function name. Insertion order matters: Deliver tries the
// entries in that order and stops at the first that accepts a component.
void AnimationEventTable::Insert(std::string function, std::type_index type, Call call) {
  auto& entries = _handlers[std::move(function)];
  for (const Entry& entry : entries) {
    if (entry.type == type) return;  // listed twice (two modules): the first stays
  }
  entries.push_back({type, std::move(call)});
}

// Returns how many components handled the event, 0 when nobody registered the function. FireEvents
// uses the count to report events that reach no one.
int AnimationEventTable::Deliver(SceneObject& object, const AnimationEvent& event) const {
  const auto found = _handlers.find(event.function);
  if (found == _handlers.end()) return 0;
  const std::vector<Entry>& entries = found->second;
  const Ref<SceneObject> alive(&object);
  int ran = 0;
  // Index loop: a handler may add or remove components.
  for (std::size_t i = 0; i < object.components().size(); ++i) {
    Component& component = *object.components()[i];
    // Tested at each component's turn, so one that an earlier handler disabled is passed over.
    if (!component.isActiveAndEnabled()) continue;
    for (const Entry& entry : entries) {
      if (entry.call(component, event)) {
        ++ran;
        break;  // one handler per component: the first type that matches
      }
    }
    // Must come before the loop condition, which reads the object's component list again.
    if (!alive) break;
  }
  return ran;
}

// Lifecycle --------------------------------------------------------------------------------------

void Animator::OnEnable() {
  world().Service<AnimatorStage>().Add(*this);
}

void Animator::OnDisable() {
  if (auto* stage = world().FindService<AnimatorStage>()) stage->Remove(*this);
}

// Compiling --------------------------------------------------------------------------------------

bool Animator::Bound() const {
  // Compiling only fills a cache, so the const getters may do it too.
  if (_compiled != controller) const_cast<Animator*>(this)->Compile();
  // Only the identity of the controller is compared. Editing the same controller in place goes
  // unnoticed here and needs Rebind, because the compiled states point into its data.
  return _compiled != nullptr;
}

// Compiles even when the controller is unchanged. Parameters go back to their defaults and the
// layers restart in their default states.
void Animator::Rebind() {
  _compiled = nullptr;
  Compile();
}

void Animator::Compile() {
  // Recorded before anything is checked, so a controller with mistakes is compiled and reported
  // once, not at each use.
  _compiled = controller;
  // Tells a FireEvents call further up the stack that its references into _layers are no longer
  // valid.
  ++_compileSerial;
  _layers.clear();
  _values.clear();
  if (controller == nullptr) return;
  const AnimatorController& c = *controller;
  const std::string who = "Animator on " + Quote(sceneObject().name()) + ", controller " +
                          Quote(c.name().empty() ? "(unnamed)" : c.name());

  // _values runs parallel to the controller's parameters: one index serves both. Duplicates keep
  // their slot so that later indexes do not shift.
  _values.resize(c.parameters.size());
  for (std::size_t i = 0; i < c.parameters.size(); ++i) {
    const AnimatorParameter& p = c.parameters[i];
    // A trigger starts unset even if its data has defaultBool true.
    _values[i] = {p.defaultFloat, p.defaultInt,
                  p.type == AnimatorParameterType::Bool && p.defaultBool};
    for (std::size_t j = 0; j < i; ++j) {
      if (c.parameters[j].name == p.name) {
        Log::Error(who + ": parameter " + Quote(p.name) + " is listed twice; the first is used");
      }
    }
  }
  // Returns the first match, which is what makes the first of two equal names the one in use; -1
  // means not found.
  auto findParameter = [&](const std::string& name) {
    for (std::size_t i = 0; i < c.parameters.size(); ++i) {
      if (c.parameters[i].name == name) return static_cast<int>(i);
    }
    return -1;
  };

  _layers.resize(c.layers.size());
  for (std::size_t li = 0; li < c.layers.size(); ++li) {
    const AnimatorLayer& data = c.layers[li];
    Layer& layer = _layers[li];
    const std::string where = who + ", layer " + Quote(data.name);
    auto findState = [&](const std::string& name) {
      for (std::size_t si = 0; si < data.states.size(); ++si) {
        if (data.states[si].name == name) return static_cast<int>(si);
      }
      return -1;
    };

    // The compiled states keep the order and number of the data's states, so an index from
    // findState is valid in both lists.
    layer.states.resize(data.states.size());
    for (std::size_t si = 0; si < data.states.size(); ++si) {
      const AnimatorState& stateData = data.states[si];
      State& state = layer.states[si];
      state.data = &stateData;
      const std::string at = where + ", state " + Quote(stateData.name);

      // Transitions keep their listed order, which is their priority: AdvanceLayer takes the first
      // that holds.
      for (const AnimatorTransition& t : stateData.transitions) {
        Transition compiled;
        compiled.to = findState(t.to);
        // The exit time is in normalised time, where 1 is one full run of the state. On a state
        // that does not loop, 1.5 becomes 1; on a looping state it stays and means halfway through
        // the second cycle.
        compiled.hasExitTime = t.hasExitTime;
        // A non-looping state holds at 1, so a later exit time would never come.
        compiled.exitTime = stateData.loop ? t.exitTime : std::min(t.exitTime, 1.0f);
        bool ok = true;
        if (compiled.to < 0) {
          Log::Error(at + ": transition to " + Quote(t.to) +
                     " names no state of the layer; it is left out");
          ok = false;
        }
        // With nothing to wait for, such a transition would hold on the state's first frame.
        if (ok && t.conditions.empty() && !t.hasExitTime) {
          Log::Error(at + ": transition to " + Quote(t.to) +
                     " has neither a condition nor an exit time; it is left out");
          ok = false;
        }
        // The first bad condition ends the check and drops the whole transition. Dropping just the
        // condition would let the transition happen in cases it was meant to exclude.
        for (std::size_t ci = 0; ok && ci < t.conditions.size(); ++ci) {
          const AnimatorCondition& condition = t.conditions[ci];
          const int parameter = findParameter(condition.parameter);
          if (parameter < 0) {
            Log::Error(at + ": transition to " + Quote(t.to) + " tests parameter " +
                       Quote(condition.parameter) + ", which the controller lacks; it is left out");
            ok = false;
          } else if (!ModeFits(condition.mode, c.parameters[parameter].type)) {
            Log::Error(at + ": transition to " + Quote(t.to) + " tests " +
                       Quote(condition.parameter) + " (" + TypeName(c.parameters[parameter].type) +
                       ") in a way that does not fit its type; it is left out");
            ok = false;
          } else {
            compiled.conditions.push_back({parameter, condition.mode, condition.threshold});
          }
        }
        if (ok) state.transitions.push_back(std::move(compiled));
      }

      for (const AnimationEvent& event : stateData.events) {
        if (event.function.empty()) {
          Log::Error(at + ": an event at time " + NumberText(event.time) +
                     " names no function; it is left out");
          continue;
        }
        // Written as a negated range so that not-a-number, which fails both comparisons, is left
        // out too.
        if (!(event.time >= 0.0f && event.time <= 1.0f)) {
          Log::Error(at + ": event " + Quote(event.function) +
                     " lies outside normalised times 0 to 1; it is left out");
          continue;
        }
        state.events.push_back(&event);
      }
      // FireEvents walks this list once per cycle and relies on ascending times to deliver in
      // playing order. The stable sort keeps events of equal time in their listed order.
      std::stable_sort(
          state.events.begin(), state.events.end(),
          [](const AnimationEvent* a, const AnimationEvent* b) { return a->time < b->time; });
    }

    // The base layer has full weight whatever its data says, matching SetLayerWeight, which leaves
    // layer 0 alone.
    layer.weight = li == 0 ? 1.0f : std::clamp(data.defaultWeight, 0.0f, 1.0f);
    // A layer without states is never entered, and AdvanceLayer passes over it.
    int start = data.states.empty() ? -1 : 0;
    if (!data.defaultState.empty()) {
      const int named = findState(data.defaultState);
      if (named < 0) {
        Log::Error(where + ": default state " + Quote(data.defaultState) +
                   " names no state of the layer; the first state is used");
      } else {
        start = named;
      }
    }
    if (start >= 0) Enter(layer, start, 0.0f);
  }
}

// The full text is the key, so the same mistake with another name or layer number is reported
// separately.
void Animator::ReportOnce(const std::string& message) const {
  // A setter called every frame with a bad name must not flood the log.
  if (std::find(_reported.begin(), _reported.end(), message) != _reported.end()) return;
  _reported.push_back(message);
  Log::Error(message);
}

// Layers -----------------------------------------------------------------------------------------

int Animator::layerCount() const {
  return Bound() ? static_cast<int>(_layers.size()) : 0;
}

// A quiet query: -1 stands for both an unknown name and a missing controller, and nothing is
// logged.
int Animator::GetLayerIndex(std::string_view layerName) const {
  if (!Bound()) return -1;
  for (std::size_t i = 0; i < controller->layers.size(); ++i) {
    if (controller->layers[i].name == layerName) return static_cast<int>(i);
  }
  return -1;
}

bool Animator::RequireController() const {
  if (Bound()) return true;
  ReportOnce("Animator on " + Quote(sceneObject().name()) +
             " has no controller; layers, parameters and states are ignored");
  return false;
}

// The controller check comes first because it may recompile, and the range must be tested against
// the new layers.
bool Animator::CheckLayer(int layer, const char* operation) const {
  if (!RequireController()) return false;
  if (layer < 0 || layer >= static_cast<int>(_layers.size())) {
    ReportOnce("Animator on " + Quote(sceneObject().name()) + ": " + operation + " names layer " +
               std::to_string(layer) + ", but the controller has " +
               std::to_string(_layers.size()) + "; ignored");
    return false;
  }
  return true;
}

void Animator::SetLayerWeight(int layer, float weight) {
  if (!CheckLayer(layer, "SetLayerWeight")) return;
  // std::clamp would let not-a-number through, since its comparisons are all false. The test
  // precedes the base-layer exit, so a bad weight is reported there as well.
  if (!std::isfinite(weight)) {
    ReportOnce("Animator on " + Quote(sceneObject().name()) +
               ": SetLayerWeight takes a finite weight; ignored");
    return;
  }
  if (layer == 0) return;  // the base layer is the whole pose
  _layers[static_cast<std::size_t>(layer)].weight = std::clamp(weight, 0.0f, 1.0f);
}

float Animator::GetLayerWeight(int layer) const {
  if (!CheckLayer(layer, "GetLayerWeight")) return 0.0f;
  return _layers[static_cast<std::size_t>(layer)].weight;
}

// Parameters -------------------------------------------------------------------------------------

int Animator::FindParameter(std::string_view parameter, AnimatorParameterType type,
                            const char* operation) const {
  // Goes first because it brings _values in line with the controller; the index returned is used
  // on _values directly.
  if (!RequireController()) return -1;
  const auto& parameters = controller->parameters;
  for (std::size_t i = 0; i < parameters.size(); ++i) {
    // The first parameter of that name decides. If its type does not fit, a later one with the
    // same name is not tried.
    if (parameters[i].name != parameter) continue;
    const AnimatorParameterType actual = parameters[i].type;
    // A bool getter may read a trigger: that is how game code asks whether one is set.
    const bool fits = actual == type || (type == AnimatorParameterType::Bool &&
                                         actual == AnimatorParameterType::Trigger &&
                                         std::string_view(operation) == "GetBool");
    if (!fits) {
      ReportOnce("Animator on " + Quote(sceneObject().name()) + ": " + operation + "(" +
                 Quote(parameter) + ") on " + TypeName(actual) + " parameter; ignored");
      return -1;
    }
    return static_cast<int>(i);
  }
  ReportOnce("Animator on " + Quote(sceneObject().name()) + ": " + operation + " names parameter " +
             Quote(parameter) + ", which the controller lacks; ignored");
  return -1;
}

// Matches a parameter of whatever type and logs nothing, so it can be asked before using a setter
// that would report.
bool Animator::HasParameter(std::string_view parameter) const {
  if (!Bound()) return false;
  for (const AnimatorParameter& p : controller->parameters) {
    if (p.name == parameter) return true;
  }
  return false;
}

// The new value counts from the next transition test; setting it moves no state by itself.
void Animator::SetFloat(std::string_view parameter, float value) {
  const int i = FindParameter(parameter, AnimatorParameterType::Float, "SetFloat");
  if (i >= 0) _values[static_cast<std::size_t>(i)].f = value;
}

void Animator::SetInteger(std::string_view parameter, int value) {
  const int i = FindParameter(parameter, AnimatorParameterType::Int, "SetInteger");
  if (i >= 0) _values[static_cast<std::size_t>(i)].i = value;
}

void Animator::SetBool(std::string_view parameter, bool value) {
  const int i = FindParameter(parameter, AnimatorParameterType::Bool, "SetBool");
  if (i >= 0) _values[static_cast<std::size_t>(i)].b = value;
}

// The flag stays set across frames until a transition that tests it is taken, ResetTrigger clears
// it, or the controller is compiled again.
void Animator::SetTrigger(std::string_view parameter) {
  const int i = FindParameter(parameter, AnimatorParameterType::Trigger, "SetTrigger");
  if (i >= 0) _values[static_cast<std::size_t>(i)].b = true;
}

void Animator::ResetTrigger(std::string_view parameter) {
  const int i = FindParameter(parameter, AnimatorParameterType::Trigger, "ResetTrigger");
  if (i >= 0) _values[static_cast<std::size_t>(i)].b = false;
}

float Animator::GetFloat(std::string_view parameter) const {
  const int i = FindParameter(parameter, AnimatorParameterType::Float, "GetFloat");
  return i >= 0 ? _values[static_cast<std::size_t>(i)].f : 0.0f;
}

int Animator::GetInteger(std::string_view parameter) const {
  const int i = FindParameter(parameter, AnimatorParameterType::Int, "GetInteger");
  return i >= 0 ? _values[static_cast<std::size_t>(i)].i : 0;
}

// Gives false for a missing or unfitting parameter too. Reading a trigger does not use it up.
bool Animator::GetBool(std::string_view parameter) const {
  const int i = FindParameter(parameter, AnimatorParameterType::Bool, "GetBool");
  return i >= 0 && _values[static_cast<std::size_t>(i)].b;
}

// States -----------------------------------------------------------------------------------------

void Animator::Play(std::string_view stateName, int layer, float normalizedTime) {
  if (!CheckLayer(layer, "Play")) return;
  Layer& l = _layers[static_cast<std::size_t>(layer)];
  for (std::size_t i = 0; i < l.states.size(); ++i) {
    if (l.states[i].data->name == stateName) {
      // Playing the current state restarts it. Negative times become 0, and so do infinite ones,
      // whose cycle number FireEvents could not convert to int. Times above 1 are kept: 2.25 in a
      // looping state is a quarter into its third cycle.
      Enter(l, static_cast<int>(i),
            std::isfinite(normalizedTime) ? std::max(normalizedTime, 0.0f) : 0.0f);
      return;
    }
  }
  ReportOnce("Animator on " + Quote(sceneObject().name()) + ": Play names state " +
             Quote(stateName) + ", which layer " + std::to_string(layer) + " lacks; ignored");
}

AnimatorStateInfo Animator::GetCurrentStateInfo(int layer) const {
  AnimatorStateInfo info;
  if (!CheckLayer(layer, "GetCurrentStateInfo")) return info;
  const Layer& l = _layers[static_cast<std::size_t>(layer)];
  // A layer with no state gives the same default info as a bad layer number, but without a report.
  if (l.current < 0) return info;
  const AnimatorState& data = *l.states[static_cast<std::size_t>(l.current)].data;
  info.index = l.current;
  info.name = data.name;
  info.normalizedTime = l.time;
  info.length = std::max(data.duration, 0.0f);
  // Looping counts only with a positive duration, the same rule FireEvents uses for cycles.
  info.loop = data.loop && data.duration > 0.0f;
  return info;
}

// The single way into a state, shared by Compile, Play and transitions. The entry count rises even
// when the same state is entered again, which an index comparison would miss; fresh lets events
// lying exactly at the start time fire.
void Animator::Enter(Layer& layer, int state, float normalizedTime) {
  layer.current = state;
  layer.time = normalizedTime;
  layer.fresh = true;
  ++layer.entries;
}

// Frame ------------------------------------------------------------------------------------------

void Animator::Advance(float seconds) {
  // Refuses negative and not-a-number steps. Zero goes through, so a paused animator still fires
  // the events at a new state's start and takes transitions.
  if (!(seconds >= 0.0f) || !Bound()) return;
  for (std::size_t i = 0; i < _layers.size(); ++i) {
    // False: an event handler destroyed the animator or recompiled it; stop here.
    if (!AdvanceLayer(static_cast<int>(i), seconds)) return;
  }
}

// Returns false when the animator may be gone or its layers rebuilt; the caller must then touch no
// member. A layer that is idle or was switched by a handler returns true, so the other layers
// still advance.
bool Animator::AdvanceLayer(int index, float seconds) {
  Layer& layer = _layers[static_cast<std::size_t>(index)];
  if (layer.current < 0) return true;
  const State& state = layer.states[static_cast<std::size_t>(layer.current)];
  const AnimatorState& data = *state.data;

  const float from = layer.time;
  // Cleared before the events run, because a handler that plays a state sets it again and that
  // mark must last until the next frame.
  const bool includeFrom = layer.fresh;
  layer.fresh = false;
  float to = from;
  // Also avoids dividing by zero. Entered at time 0, such a state goes from 0 to 1 in one frame
  // and fires all its events; the next frame goes from 1 to 1 and fires none.
  if (data.duration <= 0.0f) {
    to = std::max(from, 1.0f);  // a pose completes on its first frame
  } else {
    // With a duration of 2, both speeds 1 and a step of 0.5 seconds, the time grows by 0.25: a
    // looping state goes from 0.9 to 1.15, another stops at 1. A negative product of speeds counts
    // as 0, so time does not run backwards.
    to = from + seconds * std::max(speed * data.speed, 0.0f) / data.duration;
    if (!data.loop) to = std::min(to, 1.0f);
  }
  // Stored before the events, so a handler asking for the state info sees this frame's time.
  layer.time = to;
  const unsigned entries = layer.entries;
  if (!state.events.empty() && !FireEvents(index, from, to, includeFrom)) return false;

  // A handler may have played another state: its choice stands for this frame.
  Layer& now = _layers[static_cast<std::size_t>(index)];
  if (now.entries != entries) return true;
  // The state reference is still good here: FireEvents would have returned false had the layers
  // been rebuilt.
  for (const Transition& transition : state.transitions) {
    if (!Holds(transition, now.time)) continue;
    for (const Condition& condition : transition.conditions) {
      // Only the transition taken uses up its triggers. Values are shared by the layers, so a
      // trigger used on layer 0 is already unset when layer 1 tests it in the same frame.
      if (controller->parameters[static_cast<std::size_t>(condition.parameter)].type ==
          AnimatorParameterType::Trigger) {
        _values[static_cast<std::size_t>(condition.parameter)].b = false;
      }
    }
    // The new state starts at 0 without the time left over. Leaving the loop here means a chain of
    // states advances by one state a frame.
    Enter(now, transition.to, 0.0f);
    break;
  }
  return true;
}

bool Animator::Holds(const Transition& transition, float time) const {
  // Looping time keeps growing and is not wrapped, so an exit time of 0.75 once passed stays
  // passed: at 1.2 it still holds, and the conditions alone decide.
  if (transition.hasExitTime && time < transition.exitTime) return false;
  for (const Condition& condition : transition.conditions) {
    const Value& v = _values[static_cast<std::size_t>(condition.parameter)];
    const bool isInt = controller->parameters[static_cast<std::size_t>(condition.parameter)].type ==
                       AnimatorParameterType::Int;
    // Ints are compared as floats, which represent whole numbers exactly up to 16777216 in size.
    const float number = isInt ? static_cast<float>(v.i) : v.f;
    bool holds = false;
    switch (condition.mode) {
      case AnimatorConditionMode::If:
        holds = v.b;
        break;
      case AnimatorConditionMode::IfNot:
        holds = !v.b;
        break;
      case AnimatorConditionMode::Greater:
        holds = number > condition.threshold;
        break;
      case AnimatorConditionMode::Less:
        holds = number < condition.threshold;
        break;
      case AnimatorConditionMode::Equals:
        holds = number == condition.threshold;
        break;
      case AnimatorConditionMode::NotEqual:
        holds = number != condition.threshold;
        break;
    }
    if (!holds) return false;
  }
  return true;
}

// Fires the events between two times of one layer's state. False means the animator is destroyed
// or recompiled; true covers the case where a handler changed the state, which AdvanceLayer finds
// by the entry count.
bool Animator::FireEvents(int layerIndex, float from, float to, bool includeFrom) {
  const Layer& layer = _layers[static_cast<std::size_t>(layerIndex)];
  const int stateIndex = layer.current;
  const unsigned entries = layer.entries;
  const unsigned serial = _compileSerial;
  const State& state = layer.states[static_cast<std::size_t>(stateIndex)];
  const bool loops = state.data->loop && state.data->duration > 0.0f;
  const Ref<Animator> alive(this);

  // Cycle k holds the event times k + e; a looping state may cross several cycles in one frame.
  const int firstCycle = loops ? static_cast<int>(std::floor(from)) : 0;
  const int lastCycle = loops ? static_cast<int>(std::floor(to)) : 0;
  // Going from 0.9 to 2.1 visits cycles 0, 1 and 2. An event at 0.5 has the times 0.5, 1.5 and 2.5
  // there, and only 1.5 was crossed.
  for (int k = firstCycle; k <= lastCycle; ++k) {
    for (const AnimationEvent* event : state.events) {
      const float at = static_cast<float>(k) + event->time;
      // The start is left out and the end included, so an event exactly where one frame ends and
      // the next begins fires once. A fresh state has no earlier frame to cover its start, hence
      // includeFrom.
      const bool crossed = (includeFrom ? at >= from : at > from) && at <= to;
      if (!crossed) continue;
      SceneObject& object = sceneObject();
      const int ran = AnimationEventTable::Get().Deliver(object, *event);
      if (!alive) return false;
      // Asked before raising, since a listener may remove itself while it runs and would then look
      // like no receiver.
      const bool listened = !OnAnimationEvent.empty();
      OnAnimationEvent.Raise(*event, layerIndex);
      if (!alive) return false;
      // A handler that recompiled (the data is gone) or changed the layer's state ends this
      // state's events.
      if (_compileSerial != serial) return false;
      if (ran == 0 && !listened) {
        ReportOnce("Animator on " + Quote(object.name()) + ": event " + Quote(event->function) +
                   " of state " + Quote(state.data->name) + " has no receiver on the object");
      }
      // Stops the rest of the old state's events, in this cycle and later ones, once a handler has
      // entered a state on this layer.
      if (_layers[static_cast<std::size_t>(layerIndex)].entries != entries) return true;
    }
  }
  return true;
}

}  // namespace engine
