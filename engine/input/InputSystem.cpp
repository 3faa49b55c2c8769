/*
 * Folds raw events into finger records, held states and one-frame edges, then reports the fingers.
 * RunStage drives it once per frame: BeginFrame clears what belonged to the last frame, Apply
 * handles the pending events in order, and RaiseFingerEvents tells the listeners. A lift only
 * marks its slot; the slot is erased at the next input stage, so queries made in between still see
 * the finger with up set. The touch gate is looked up at each call rather than stored, so it can
 * change in the middle of a frame.
 */
#include "engine/input/InputSystem.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/core/Log.h"
#include "engine/input/TouchInput.h"

namespace engine {
namespace {
// Room for every finger of two hands and a busy frame's events, so that frames do not allocate.
constexpr std::size_t kFingerRoom = 16;
constexpr std::size_t kEventRoom = 64;

// The enum value is the bit number. The bitsets' operator[] does no range check, so the getters
// compare with kKeyCodeCount first, and Apply relies on InputEventProblem for that.
std::size_t KeyBit(KeyCode key) {
  return static_cast<std::size_t>(key);
}
bool IsButton(int button) {
  return button >= 0 && button < kMouseButtonCount;
}
}  // namespace

InputSystem::InputSystem(World& /*world*/) {
  _fingers.reserve(kFingerRoom);
  _pending.reserve(kEventRoom);
}

InputSystem::~InputSystem() = default;

// Fingers ----------------------------------------------------------------------------------------

void InputSystem::GetFingers(std::vector<Finger>& out, bool ignoreIfOverGui) const {
  // Cleared before the gate is asked, so a list the caller reuses does not keep old fingers while
  // touch is off.
  out.clear();
  if (!isTouchAllowed()) return;
  for (const Slot& slot : _fingers) {
    if (ignoreIfOverGui && slot.finger.isOverGui) continue;
    out.push_back(slot.finger);
  }
}

std::vector<Finger> InputSystem::GetFingers(bool ignoreIfOverGui) const {
  std::vector<Finger> out;
  GetFingers(out, ignoreIfOverGui);
  return out;
}

// One enabled gate is enough to allow touch. References whose component is gone do not count as
// gates: with one disabled gate and one dead reference touch is off, but with dead references
// alone it is allowed.
bool InputSystem::isTouchAllowed() const {
  bool anyGate = false;
  for (const Ref<TouchInput>& ref : _touchInputs) {
    const TouchInput* gate = ref.Get();
    if (gate == nullptr) continue;
    if (gate->isActiveAndEnabled()) return true;
    anyGate = true;
  }
  return !anyGate;
}

void InputSystem::AddTouchInput(TouchInput& touchInput) {
  // Dead references are dropped at each addition, which keeps the list from growing as components
  // come and go.
  std::erase_if(_touchInputs, [](const Ref<TouchInput>& ref) { return !ref; });
  _touchInputs.emplace_back(&touchInput);
}

// Keys and mouse ---------------------------------------------------------------------------------

bool InputSystem::GetKey(KeyCode key) const {
  return KeyBit(key) < kKeyCodeCount && _keysHeld[KeyBit(key)];
}
bool InputSystem::GetKeyDown(KeyCode key) const {
  return KeyBit(key) < kKeyCodeCount && _keysDown[KeyBit(key)];
}
bool InputSystem::GetKeyUp(KeyCode key) const {
  return KeyBit(key) < kKeyCodeCount && _keysUp[KeyBit(key)];
}
bool InputSystem::GetMouseButton(int button) const {
  return IsButton(button) && _buttonsHeld[static_cast<std::size_t>(button)];
}
bool InputSystem::GetMouseButtonDown(int button) const {
  return IsButton(button) && _buttonsDown[static_cast<std::size_t>(button)];
}
bool InputSystem::GetMouseButtonUp(int button) const {
  return IsButton(button) && _buttonsUp[static_cast<std::size_t>(button)];
}

// Recording --------------------------------------------------------------------------------------

void InputSystem::BeginRecording() {
  _recorded.clear();
  _recording = true;
}

std::vector<InputEvent> InputSystem::EndRecording() {
  _recording = false;
  // The exchange leaves an empty list behind, so a second call returns nothing rather than the
  // same events again.
  return std::exchange(_recorded, {});
}

// Frame ------------------------------------------------------------------------------------------

void InputSystem::RunStage(World& world, FrameStage stage) {
  if (stage != FrameStage::Input) return;
  const Time& time = world.time();
  const double now = time.unscaledTimeAsDouble();
  // Must run before any event applies: it saves the old positions that this frame's deltas are
  // measured from, and clears the edges that Apply is about to set.
  BeginFrame(time.unscaledDeltaTime());
  if (_source) _source->Poll(time, _pending);
  for (const InputEvent& event : _pending)
    Apply(event, now);
  // Emptied before the over-GUI test and the finger handlers run, so an event they enqueue stays
  // for the next frame.
  _pending.clear();

  // Worked out once, after all events: moves of 5 and then 7 pixels to the right in one frame give
  // a single delta of 12.
  for (Slot& slot : _fingers) {
    Finger& f = slot.finger;
    f.screenDelta = f.screenPosition - f.lastScreenPosition;
    f.isOverGui = _overGui && _overGui(f.screenPosition);
  }
  RaiseFingerEvents();
}

void InputSystem::BeginFrame(float unscaledDelta) {
  // Removal keeps the order of the remaining slots, which is the order the fingers went down.
  std::erase_if(_fingers, [](const Slot& slot) { return slot.finger.up; });
  for (Slot& slot : _fingers) {
    slot.wentDown = false;
    // New slots are added after this loop, so a finger's age is 0 throughout its first frame.
    slot.finger.age += unscaledDelta;
    slot.finger.lastScreenPosition = slot.finger.screenPosition;
  }
  _keysDown.reset();
  _keysUp.reset();
  _buttonsDown.reset();
  _buttonsUp.reset();
}

// Passes over lifted slots. If finger 2 lifts and lands again within one frame, the new touch gets
// its own slot, and for that frame two records carry index 2.
InputSystem::Slot* InputSystem::FindDown(int index) {
  for (Slot& slot : _fingers) {
    if (slot.finger.index == index && !slot.finger.up) return &slot;
  }
  return nullptr;
}

void InputSystem::Apply(const InputEvent& event, double now) {
  // Everything below uses the key and button as bit numbers without checking them again, so a bad
  // event has to be turned away here.
  if (const char* problem = InputEventProblem(event)) {
    Log::Error("Input event " + std::string(InputEventKindName(event.kind)) +
               " refused: " + problem);
    return;
  }
  if (_recording) {
    _recorded.push_back(event);
    // All events of a frame get the same time, so playback applies them at the frame time they
    // took effect. Recording comes before the switch, so even a down ignored for too many fingers
    // is kept.
    _recorded.back().time = now;
  }
  // Read only in the mouse button cases, where the index is known to be 0 to 2.
  const auto button = static_cast<std::size_t>(event.index);
  switch (event.kind) {
    case InputEventKind::FingerDown:
      FingerDown(event.index, event.position, now);
      break;
    case InputEventKind::FingerMove:
      // A move or lift of a finger that is not down (a lost down) is nothing to act on.
      if (Slot* slot = FindDown(event.index)) slot->finger.screenPosition = event.position;
      break;
    case InputEventKind::FingerUp:
      if (Slot* slot = FindDown(event.index)) {
        slot->finger.screenPosition = event.position;
        FingerLifted(slot->finger, now);
      }
      break;
    case InputEventKind::KeyDown:
      // Only a change of state makes an edge: a repeated down for a held key sets nothing new. The
      // edge bit outlives a later up in the same frame, so a short press is still seen.
      if (!_keysHeld[KeyBit(event.key)]) _keysDown.set(KeyBit(event.key));
      _keysHeld.set(KeyBit(event.key));
      break;
    case InputEventKind::KeyUp:
      if (_keysHeld[KeyBit(event.key)]) _keysUp.set(KeyBit(event.key));
      _keysHeld.reset(KeyBit(event.key));
      break;
    case InputEventKind::MouseMove:
      _mousePosition = event.position;
      break;
    case InputEventKind::MouseDown:
      _mousePosition = event.position;
      if (!_buttonsHeld[button]) _buttonsDown.set(button);
      _buttonsHeld.set(button);
      break;
    case InputEventKind::MouseUp:
      _mousePosition = event.position;
      if (_buttonsHeld[button]) _buttonsUp.set(button);
      _buttonsHeld.reset(button);
      break;
  }
}

void InputSystem::FingerDown(int index, glm::vec2 position, double now) {
  // A second down for a finger that is down already (a source repeating itself) is a move.
  if (Slot* slot = FindDown(index)) {
    slot->finger.screenPosition = position;
    return;
  }
  // Lifted slots do not count, so with ten fingers down, one lifting makes room for a new one in
  // the same frame.
  const auto held =
      std::count_if(_fingers.begin(), _fingers.end(), [](const Slot& s) { return !s.finger.up; });
  if (held >= kMaxFingers) {
    // A palm or a faulty panel can report dozens; the game never needs more than two hands.
    if (!_warnedTooManyFingers) {
      Log::Warning("More than " + std::to_string(kMaxFingers) +
                   " fingers held at once; the extra ones are ignored");
      _warnedTooManyFingers = true;
    }
    return;
  }
  Slot slot;
  slot.wentDown = true;
  Finger& f = slot.finger;
  f.index = index;
  f.screenPosition = f.lastScreenPosition = f.startScreenPosition = position;
  // Measured from the previous lift to this down. A lift at 10.0 s with count 1, then a down at
  // 10.2 s and 30 pixels away, gives tapCount 2; at 10.5 s it would start again at 1.
  const bool followsTap = _lastTap.valid && now - _lastTap.time <= kMultiTapSeconds &&
                          glm::distance(position, _lastTap.position) <= kTapSlopPixels;
  f.tapCount = followsTap ? _lastTap.count + 1 : 1;
  _fingers.push_back(slot);
}

void InputSystem::FingerLifted(Finger& finger, double now) {
  finger.up = true;
  const bool wasTap =
      finger.age <= kMultiTapSeconds &&
      glm::distance(finger.screenPosition, finger.startScreenPosition) <= kTapSlopPixels;
  // Written for every lift, so a long hold or a drag stores valid = false and ends the run of
  // taps.
  _lastTap = {wasTap, now, finger.screenPosition, finger.tapCount};
}

void InputSystem::RaiseFingerEvents() {
  // Handlers cannot change the records (new input waits in _pending for the next frame), but one
  // may switch touch off: then the rest of the frame's events stay unraised.
  for (const Slot& slot : _fingers) {
    if (slot.wentDown && isTouchAllowed()) OnFingerDown.Raise(slot.finger);
  }
  for (const Slot& slot : _fingers) {
    if (isTouchAllowed()) OnFingerUpdate.Raise(slot.finger);
  }
  for (const Slot& slot : _fingers) {
    if (slot.finger.up && isTouchAllowed()) OnFingerUp.Raise(slot.finger);
  }
}

}  // namespace engine
