#pragma once
// LanePlanner: the autopilot's choice of where to steer. It knows nothing of scene objects: the
// survey hands it the hand's state and what lies ahead as plain records, and it scores candidate
// target x values by the path the hand would take to each of them.
//
// A candidate is judged by its trajectory: the hand slides towards it at the steering speed and
// then stays, so a thing a few metres ahead is met wherever the hand will be by then, not at the
// candidate itself. That one rule covers reachability (a far lane cannot be reached before a near
// pickup) and the danger of cutting across a hazard on the way.
#include <array>
#include <cmath>
#include <vector>

struct HandState {
  /// World x now, and the steering band.
  float x = 0.0f;
  float minX = -2.5f;
  float maxX = 2.5f;
  /// Half the hand's contact width, world units.
  float halfWidth = 0.5f;
  /// World units per second along +z, and the sideways speed the autopilot steers at.
  float forwardSpeed = 5.0f;
  float steerSpeed = 6.0f;
  /// Nail statistics (levels 1 to 100) and open fingers (1 to maxFingers).
  int damageLevel = 1;
  int fireRateLevel = 1;
  int rangeLevel = 1;
  int fingers = 1;
  int maxFingers = 4;
  /// Seconds between volleys at fire rate 1, and the factor per fire-rate level above it.
  float volleyBaseSeconds = 0.5f;
  float fireRateMultiplier = 0.9f;
  /// Nail flight: speed (units per second) and seconds at range 1, plus per range level.
  float nailSpeed = 20.0f;
  float rangeBaseSeconds = 1.0f;
  float rangePerLevelSeconds = 0.5f;
  /// Reach seen on nails in flight at the current range level (world units ahead of the hand's
  /// front); below zero until seen. Trusted over the computed reach.
  float observedReach = -1.0f;
  /// Each finger's nail x relative to the hand, in finger order, and half a nail's width.
  std::array<float, 4> fingerOffsets{0.0f, 0.0f, 0.0f, 0.0f};
  float nailHalfWidth = 0.15f;

  float volleySeconds() const;
  /// Nails of one volley that strike [xMin, xMax] fired with the hand at `x`.
  int NailsHitting(float x, float xMin, float xMax) const;
  /// How far ahead (world units) a nail fired now still hits.
  float nailReach() const;
};

struct TrackThing {
  enum class Kind {
    /// Loses on contact, cannot be shot (obstacles, moving hazards).
    Hazard,
    /// Loses on contact unless popped first (balloons, standing pusher gates).
    Target,
    /// Stops nails, harmless to touch (heads).
    Shield,
    /// Worth `value` when touched (gates, pickups, money, end blocks, level-end balloons).
    Pickup,
  };
  Kind kind = Kind::Pickup;
  /// World x extent the thing covers while the hand is level with it (movers: predicted).
  float xMin = 0.0f;
  float xMax = 0.0f;
  /// Seconds until the hand's front meets the thing, and until its back has passed it.
  float tIn = 0.0f;
  float tOut = 0.0f;
  /// Pickups: worth of touching it (negative: harmful). Targets: worth of what popping releases.
  float value = 0.0f;
  /// Targets: health left and health one nail takes.
  int health = 0;
  int damagePerNail = 1;
  /// What touching it does to the hand (gates and upgrade pickups): level and finger changes.
  int damageChange = 0;
  int fireRateChange = 0;
  int rangeChange = 0;
  int fingerChange = 0;
  /// Gates of one pair share a group (>= 0): only the one the hand overlaps most is taken.
  int group = -1;
  /// Pickups worth more the nearer the hand passes to their centre (the end runway).
  bool rewardCentring = false;

  float centre() const { return (xMin + xMax) * 0.5f; }
  bool operator==(const TrackThing&) const = default;
};

/// A path: steer to `first`, and once `switchAt` seconds have passed, on to `then`.
struct LanePlan {
  float first = 0.0f;
  float then = 0.0f;
  float switchAt = 1e9f;

  /// Where the hand is `seconds` from now on this path.
  float HandXAt(const HandState& hand, float seconds) const;
};

class LanePlanner {
 public:
  /// Candidate target x values spread evenly over the steering band.
  static constexpr int kLaneCount = 21;
  /// Second legs are tried after each of this many of the nearest things.
  static constexpr int kSwitchPoints = 4;

  /// The best path for `hand` given `things` (sorted by tIn), from the previous target
  /// `previous` (switching costs a little, so near ties do not make the hand twitch). The hand
  /// steers to its `first` now; the plan is made afresh every frame, but a `committed` plan
  /// (last frame's, its switch time brought up to date) is kept unless another is clearly better:
  /// without that, a plan to move later would be put off frame after frame.
  LanePlan ChoosePlan(const HandState& hand, const std::vector<TrackThing>& things, float previous,
                      const LanePlan* committed = nullptr) const;
  /// ChoosePlan's first target.
  float ChooseTarget(const HandState& hand, const std::vector<TrackThing>& things,
                     float previous) const;
  /// The score of a path (higher is better); see the weights in the .cpp. Taking a gate on the
  /// way changes the firepower used for the targets after it.
  float ScorePlan(const HandState& hand, const std::vector<TrackThing>& things,
                  const LanePlan& plan, float previous) const;
  /// The score of steering straight to `target`.
  float ScoreLane(const HandState& hand, const std::vector<TrackThing>& things, float target,
                  float previous) const;

  /// Replan scores every candidate once in this many calls, a share per call.
  static constexpr int kSweepCalls = 24;

  /// The plan to follow at game time `now` (seconds), for a caller that asks every frame. The
  /// plan chosen last time is kept (its switch brought up to `now`) unless another is clearly
  /// better, as ChoosePlan with it committed would choose; but the candidates are scored a share
  /// per call, all of them every kSweepCalls calls, and the best of a share that beats the kept
  /// plan is taken at once. The whole search runs at once when nothing is kept, and when the kept
  /// plan's score falls as suddenly as a danger appearing on it makes it.
  LanePlan Replan(const HandState& hand, const std::vector<TrackThing>& things, float previous,
                  float now);
  /// Drops the kept plan: the next Replan searches afresh.
  void Forget();

 private:
  /// A plan held across calls: its switch as a game time, so that it comes due.
  struct HeldPlan {
    LanePlan plan;
    float switchTime = 0.0f;
    bool held = false;

    void Hold(const LanePlan& chosen, float now);
    /// The plan as seen at `now`: a switch come due has been made.
    LanePlan At(float now) const;
  };

  /// The number of candidates for `thingCount` things, and candidate `index` of them (in
  /// ChoosePlan's order).
  static int CandidateCount(std::size_t thingCount);
  static LanePlan Candidate(const HandState& hand, const std::vector<TrackThing>& things,
                            int index);
  /// Switch and centring costs of a plan.
  static float PlanCost(const HandState& hand, const LanePlan& plan, float previous);
  /// Candidate `index` steers the same path as another that costs less or as much and comes first.
  static bool IsRedundant(const HandState& hand, const std::vector<TrackThing>& things, int index,
                          float previous);
  LanePlan SearchAll(const HandState& hand, const std::vector<TrackThing>& things, float previous,
                     float now, const LanePlan* committed);

  /// Works out what Score reads of `things` besides them (the lists are kept between calls).
  void Prepare(const std::vector<TrackThing>& things) const;
  /// ScorePlan once `things` are prepared; -infinity as soon as the plan cannot score more than
  /// `mustBeat`.
  float Score(const HandState& hand, const std::vector<TrackThing>& things, const LanePlan& plan,
              float previous, float mustBeat = -INFINITY) const;

  // Per thing: the first thing of its gate pair and the next one after it (-1: none), and the
  // most the things from it on can add to a score.
  mutable std::vector<int> _groupHead;
  mutable std::vector<int> _nextInGroup;
  mutable std::vector<float> _gainFrom;
  // Replan's state.
  HeldPlan _kept;
  float _keptScore = 0.0f;
  int _sweepAt = 0;
};
