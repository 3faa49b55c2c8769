#pragma once
// InputSystem: the world's touch, key and mouse input, brought up to date in the frame's input
// stage (World::Service<InputSystem>()).
//
// Each frame, before any component runs:
//   1. Fingers that lifted last frame are dropped; the others age by the unscaled delta and
//      remember their position as lastScreenPosition. Last frame's key and button edges clear.
//   2. The frame's raw events apply in order (those handed to Enqueue, then the source's): downs
//      make finger records, moves and ups change them, keys and mouse buttons change state.
//   3. Each finger's screenDelta and isOverGui are worked out.
//   4. While touch is allowed: OnFingerDown for each finger that went down this frame, then
//      OnFingerUpdate for every finger on the screen (including those that went down or lifted
//      this frame), then OnFingerUp for each that lifted. A finger that goes down and lifts within
//      one frame gets all three.
//
// Touch is allowed unless the world has TouchInput components and none is enabled on an active
// object: a world without one (tests, tools) lets touch flow. While touch is not allowed no finger
// event is raised and GetFingers reports nothing, but the records carry on, so a finger held
// through the pause reports a true one-frame delta when touch comes back. It gets no second
// OnFingerDown, and one that lifts during the pause gets no OnFingerUp. Keys and the mouse are
// never gated.
//
// Positions are kept as reported, also beyond the screen's edges (a drag that leaves the window
// still steers by its delta); nothing here indexes by position, so no position can do harm.
#include <bitset>
#include <functional>
#include <memory>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/Event.h"
#include "engine/input/Finger.h"
#include "engine/input/InputEvent.h"
#include "engine/input/InputSource.h"
#include "engine/input/KeyCode.h"
#include "engine/scene/Ref.h"
#include "engine/scene/World.h"

namespace engine {

class TouchInput;

class InputSystem : public WorldService, public WorldSystem {
 public:
  /// A tap follows the previous one (tapCount + 1) when it lands within this time of its lift...
  static constexpr float kMultiTapSeconds = 0.3f;
  /// ...and within this distance of it; a touch held longer or dragged further is no tap.
  static constexpr float kTapSlopPixels = 40.0f;
  /// At most this many fingers are held at once; a down beyond it is ignored (its moves and lift
  /// too), with one warning for the run.
  static constexpr int kMaxFingers = 10;

  explicit InputSystem(World& world);
  ~InputSystem() override;

  // Fingers ------------------------------------------------------------------------------------
  /// Raised in the input stage for each finger that went down this frame.
  Event<const Finger&> OnFingerDown;
  /// Raised in the input stage, every frame, for every finger on the screen.
  Event<const Finger&> OnFingerUpdate;
  /// Raised in the input stage for each finger that lifted this frame (its `up` is set).
  Event<const Finger&> OnFingerUp;

  /// Fills `out` (cleared first) with this frame's fingers on the screen, in the order they went
  /// down, those lifting this frame included; none while touch is not allowed. With
  /// `ignoreIfOverGui`, fingers over a screen control are left out. Allocates nothing once `out`
  /// has room.
  void GetFingers(std::vector<Finger>& out, bool ignoreIfOverGui = false) const;
  /// The same, as a new list (allocates).
  std::vector<Finger> GetFingers(bool ignoreIfOverGui = false) const;
  /// Finger events reach the game (see the top of this file).
  bool isTouchAllowed() const;
  /// The screen UI's test of whether a screen point lies over one of its controls; an empty
  /// function (the default) means no finger is ever over one.
  void SetOverGuiTest(std::function<bool(glm::vec2)> test) { _overGui = std::move(test); }

  // Keys and mouse, as of this frame ----------------------------------------------------------
  /// The key is held down.
  bool GetKey(KeyCode key) const;
  /// The key went down this frame.
  bool GetKeyDown(KeyCode key) const;
  /// The key went up this frame. (Down and up in one frame: both edges, not held.)
  bool GetKeyUp(KeyCode key) const;
  /// The mouse pointer in screen pixels (its last reported position).
  glm::vec2 mousePosition() const { return _mousePosition; }
  /// Button 0 left, 1 right, 2 middle; false for any other number.
  bool GetMouseButton(int button) const;
  /// The button went down this frame.
  bool GetMouseButtonDown(int button) const;
  /// The button went up this frame.
  bool GetMouseButtonUp(int button) const;

  // Where input comes from -----------------------------------------------------------------------
  /// Polled at every input stage from now on; nullptr stops polling.
  void SetSource(std::unique_ptr<InputSource> source) { _source = std::move(source); }
  /// The source polled each frame, or nullptr; owned by the system.
  InputSource* source() const { return _source.get(); }
  /// Applies `event` at the next input stage, before the source's events. An event the system
  /// cannot apply (see InputEventProblem) is refused there with an error line.
  void Enqueue(const InputEvent& event) { _pending.push_back(event); }

  /// Starts keeping every event applied from now on, stamped with the frame's unscaled time, so
  /// that a ScriptedInputSource can play it back; an earlier recording is dropped.
  void BeginRecording();
  /// Stops recording and hands over what was kept.
  std::vector<InputEvent> EndRecording();
  bool isRecording() const { return _recording; }

  /// The input stage of the frame (steps 1 to 4 above); the world calls it.
  void RunStage(World& world, FrameStage stage) override;

 private:
  friend class TouchInput;
  struct Slot {
    Finger finger;
    bool wentDown = false;  // this frame
  };
  struct LastTap {
    bool valid = false;
    double time = 0.0;
    glm::vec2 position{0.0f};
    int count = 0;
  };

  void AddTouchInput(TouchInput& touchInput);
  void BeginFrame(float unscaledDelta);
  void Apply(const InputEvent& event, double now);
  void FingerDown(int index, glm::vec2 position, double now);
  void FingerLifted(Finger& finger, double now);
  Slot* FindDown(int index);
  void RaiseFingerEvents();

  std::vector<Slot> _fingers;
  std::vector<InputEvent> _pending;
  std::unique_ptr<InputSource> _source;
  std::function<bool(glm::vec2)> _overGui;
  std::vector<Ref<TouchInput>> _touchInputs;
  LastTap _lastTap;
  bool _warnedTooManyFingers = false;

  std::bitset<kKeyCodeCount> _keysHeld;
  std::bitset<kKeyCodeCount> _keysDown;
  std::bitset<kKeyCodeCount> _keysUp;
  std::bitset<kMouseButtonCount> _buttonsHeld;
  std::bitset<kMouseButtonCount> _buttonsDown;
  std::bitset<kMouseButtonCount> _buttonsUp;
  glm::vec2 _mousePosition{0.0f};

  bool _recording = false;
  std::vector<InputEvent> _recorded;
};

}  // namespace engine
