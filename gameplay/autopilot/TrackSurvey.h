#pragma once
// TrackSurvey: what the autopilot sees. Reads the hand (speeds, bounds, nail statistics, fingers)
// and the level objects ahead of it into the planner's plain records: where each thing will be
// while the hand is level with it, when that is, and what touching or shooting it is worth.
//
// The track is mapped once per level: the scene is searched for the things the planner cares
// about, and each one's colliders, motion, holders (the balloon or gate a pickup waits inside)
// and the drop a balloon releases are kept here. Every frame then only reads those: a thing
// destroyed, taken, popped or hidden is told by its own state, so no frame searches the scene or
// allocates. Map again when the track is rebuilt (a new level, a retry).
//
// Moving hazards (swinging, orbiting, spinning arms) are predicted from their motion component's
// designer fields, read by name through the type registry so the motion helpers' library stays
// out of this one. A swing whose direction is not a field is taken both ways.
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/Ref.h"
#include "gameplay/autopilot/LanePlanner.h"

namespace engine {
class Collider;
class Component;
class SceneObject;
class World;
struct FieldInfo;
class ObjectTemplate;
}  // namespace engine
class BallonUpgrade;
class BalloonPops;
class FatPusherGate;
class MoneyObject;
class NailShooter;
class NailUpgradeManager;
class PlayerMovement;

class TrackSurvey {
 public:
  /// How far ahead of the hand (world units along +z) things are looked at.
  float horizon = 25.0f;
  /// Sideways speed the autopilot steers at, world units per second.
  float steerSpeed = 6.0f;

  /// Maps the track around `player` afresh: the scene is searched once here (and allocates).
  /// Survey maps by itself the first time and for another player; call this when the track is
  /// rebuilt.
  void Map(const engine::World& world, engine::SceneObject& player);
  /// Makes the next Survey map the track again.
  void Forget() { _mapped = false; }
  /// Things the last Map found (tests check what it tracks).
  std::size_t trackedCount() const { return _entries.size(); }

  /// Fills `hand` from the player object and `things` (cleared first, sorted by tIn) from the
  /// mapped track; false when `player` lacks the movement component that makes steering possible.
  /// Allocates nothing once `things` has grown to the track's busiest stretch.
  bool Survey(engine::World& world, engine::SceneObject& player, HandState& hand,
              std::vector<TrackThing>& things);

 private:
  /// The least zSlack: a pickup still hidden in its balloon has no size to measure yet.
  static constexpr float kMinZSlack = 4.0f;
  enum class Source : std::uint8_t {
    Obstacle,
    Balloon,
    PusherGate,
    Head,
    Gate,
    Money,
    FingerAdder,
    Look,
    Upgrade,
    EndBlock,
    Win,
  };
  /// A run of records in one of the shared lists below.
  struct Range {
    std::uint32_t begin = 0;
    std::uint32_t count = 0;
  };
  /// A motion component moving a thing (on it or an ancestor), with its designer fields read once.
  struct Motion {
    engine::Ref<engine::Component> component;
    bool spins = false;  // RotateAround; otherwise DynamicObstacle
    // DynamicObstacle: Rotation (an orbit) or Movement (a swing along an axis).
    bool orbits = false;
    bool pingPong = false;
    bool reversed = false;
    // The axis is the mover's own (turned with it every frame).
    bool selfSpace = false;
    // RotateAround swinging its yaw between limits.
    bool useLimits = false;
    /// Orbit direction, swing axis or spin axis.
    glm::vec3 axis{0.0f};
    float distance = 0.0f;
    float speed = 0.0f;
    float rotateAngle = 0.0f;
    /// The field that changes as it moves ("angle" or "movementRatio"), read every frame.
    const engine::FieldInfo* liveField = nullptr;
    /// DynamicObstacle's clock its swing is phased on, read every frame.
    const engine::FieldInfo* clockField = nullptr;
  };
  /// A balloon or standing pusher gate a pickup waits inside.
  struct Holder {
    engine::Ref<BalloonPops> balloon;
    engine::Ref<FatPusherGate> gate;
  };
  struct Entry {
    Source source = Source::Obstacle;
    engine::Ref<engine::Component> component;
    Range colliders;
    Range motions;
    Range holders;
    /// Gates: the pair it belongs to.
    int group = -1;
    /// Balloons: the drop as mapped, and what on it the survey values.
    engine::Ref<engine::SceneObject> drop;
    engine::Ref<BallonUpgrade> dropUpgrade;
    engine::Ref<MoneyObject> dropMoney;
    bool dropAddsFinger = false;
    bool dropIsLook = false;
    /// How far (world units along z) its boxes may reach from its object's place.
    float zSlack = kMinZSlack;
    /// Gone for good: destroyed, or a thing that never moves seen behind the hand.
    bool passed = false;
  };
  /// Nail figures read from the shooter's template, kept while the template and scale stay.
  struct NailFigures {
    bool read = false;
    const engine::ObjectTemplate* source = nullptr;
    float fingerScale = 0.0f;
    float halfWidth = 0.5f;
    float speed = 0.0f;
    float rangeBaseSeconds = 0.0f;
    float rangePerLevelSeconds = 0.0f;
    int damagePerNail = 1;
  };
  struct HandFrame;
  enum class Placement { Placed, Behind, Skipped };

  template <class T>
  void MapAll(const engine::World& world, Source source);
  Range MapColliders(const engine::SceneObject& object);
  Range MapMotions(const engine::SceneObject& object);
  Range MapHolders(const engine::SceneObject& object);
  void GroupGatePairs();
  void ReadHand(const PlayerMovement& movement, HandState& hand, HandFrame& frame);
  void ReadNailFigures(const NailShooter& shooter);
  const engine::Collider* ContactOf(Range colliders) const;
  const Motion* MotionOf(const Entry& entry) const;
  bool IsHeld(const Entry& entry) const;
  Placement Place(const Entry& entry, const HandFrame& frame, TrackThing& thing) const;
  bool Describe(const Entry& entry, const engine::Component& component, const HandState& hand,
                TrackThing& thing) const;

  bool _mapped = false;
  engine::Ref<engine::SceneObject> _player;
  engine::Ref<PlayerMovement> _movement;
  engine::Ref<NailUpgradeManager> _upgrades;
  engine::Ref<NailShooter> _shooter;
  Range _playerColliders;
  NailFigures _nails;
  std::vector<Entry> _entries;
  std::vector<engine::Ref<engine::Collider>> _colliders;
  std::vector<Motion> _motions;
  std::vector<Holder> _holders;
};
