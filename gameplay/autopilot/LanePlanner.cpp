#include "gameplay/autopilot/LanePlanner.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "engine/core/Saturating.h"

namespace {

// Losing ends the level, so one contact outweighs every pickup on the track.
constexpr float kFatalPenalty = 1000.0f;
// Closer than this (world units) to a hazard counts as a near miss: physics boxes, one frame of
// input lag and predicted motion all leave some slack to cover...
constexpr float kComfortMargin = 0.4f;
constexpr float kNearMissPenalty = 250.0f;
// ...and closer than this counts as a contact.
constexpr float kContactSkin = 0.05f;
// A reward this many seconds ahead counts half: near things are surer than far ones.
constexpr float kRewardHalfSeconds = 2.0f;
// Touching a pickup needs a real overlap, not a grazing edge.
constexpr float kPickupOverlap = 0.1f;
// Plan to pop a target with a tenth more nails than it needs (volleys come in steps).
constexpr float kPopSlack = 1.1f;
// Share of a target's width (about its middle) that nails surely hit.
constexpr float kSureHitShare = 0.7f;
// Points along a shooting window at which the hand's aim is sampled.
constexpr int kShotSamples = 8;
// Changing the plan costs a little per unit, so near ties do not make the hand twitch...
constexpr float kSwitchCostPerUnit = 0.6f;
// ...and with nothing to choose between lanes, the hand drifts to the middle of the track.
constexpr float kCentreCostPerUnit = 0.05f;
// Last frame's plan is kept unless another beats it by this much.
constexpr float kCommitmentBonus = 15.0f;
// A kept plan whose score falls by more than this in one call has met something sudden (a hazard
// swinging onto it, a target that will not pop): everything is scored again at once.
constexpr float kSuddenDrop = kNearMissPenalty * 0.04f;
// Rounding room when a plan is given up for falling short: sums in another order differ a little.
constexpr float kBoundSlack = 0.01f;
// Things in view the planner's lists have room for from the start (a busy stretch has 20).
constexpr std::size_t kRoomForThings = 64;
// A plan without a second leg switches this far off.
constexpr float kNoSwitch = 1e9f;
// Gate pairs tracked at once for the take-only-one rule; beyond that a pair's rule is dropped.
constexpr int kMaxGroups = 8;

// The earlier a hazard is met, the worse: when every lane is blocked, the hand plays for time.
float Urgency(float tIn) {
  return 1.0f + 1.0f / (1.0f + std::max(0.0f, tIn));
}

float RewardWeight(float tIn) {
  return 1.0f / (1.0f + std::max(0.0f, tIn) / kRewardHalfSeconds);
}

// Penalty for passing a deadly thing at `clearance` (negative: touching it).
float DangerScore(float clearance, float severity) {
  if (clearance < kContactSkin) return -kFatalPenalty * severity;
  if (clearance < kComfortMargin)
    return -kNearMissPenalty * severity * (1.0f - clearance / kComfortMargin);
  return 0.0f;
}

// How far apart the hand's swept interval [lo, hi] and the thing are (negative: overlapping).
float Clearance(float lo, float hi, const TrackThing& thing) {
  return std::max(thing.xMin - hi, lo - thing.xMax);
}

// Gate pairs already decided on this path (taking one removes the other).
class TakenGroups {
 public:
  bool Has(int group) const {
    return std::find(_groups.begin(), _groups.begin() + _count, group) != _groups.begin() + _count;
  }
  void Add(int group) {
    if (_count < kMaxGroups) _groups[_count++] = group;
  }

 private:
  std::array<int, kMaxGroups> _groups{};
  int _count = 0;
};

// The hand's firepower as it changes along a path.
void ApplyChanges(const TrackThing& thing, HandState& hand) {
  constexpr int kMaxLevel = 100;
  using engine::SaturatingAdd;
  hand.damageLevel = std::clamp(SaturatingAdd(hand.damageLevel, thing.damageChange), 1, kMaxLevel);
  hand.fireRateLevel =
      std::clamp(SaturatingAdd(hand.fireRateLevel, thing.fireRateChange), 1, kMaxLevel);
  hand.rangeLevel = std::clamp(SaturatingAdd(hand.rangeLevel, thing.rangeChange), 1, kMaxLevel);
  hand.fingers =
      std::clamp(SaturatingAdd(hand.fingers, thing.fingerChange), 1, std::max(1, hand.maxFingers));
}

// A plan's path with its turn worked out once: LanePlan::HandXAt, step for step, for reading many
// times.
class Path {
 public:
  Path(const HandState& hand, const LanePlan& plan)
      : _x(hand.x),
        _first(plan.first),
        _then(plan.then),
        _switchAt(plan.switchAt),
        _speed(hand.steerSpeed),
        _atSwitch(Move(hand.x, plan.first, plan.switchAt)) {}

  float At(float seconds) const {
    if (seconds <= _switchAt) return Move(_x, _first, seconds);
    return Move(_atSwitch, _then, seconds - _switchAt);
  }
  float switchAt() const { return _switchAt; }

 private:
  float Move(float from, float to, float t) const {
    const float reach = _speed * std::max(0.0f, t);
    return from + std::clamp(to - from, -reach, reach);
  }
  float _x, _first, _then, _switchAt, _speed, _atSwitch;
};

// Nails that strike `thing` while the hand follows `path` for `window` seconds from `from`. Round
// targets are thin at their edges: only nails through the inner band count.
float NailsDelivered(const HandState& hand, float volleySeconds, const Path& path,
                     const TrackThing& thing, float from, float window) {
  if (window <= 0.0f) return 0.0f;
  const float band = (thing.xMax - thing.xMin) * 0.5f * kSureHitShare;
  const float slice = window / static_cast<float>(kShotSamples);
  const float volleysPerSlice = slice / std::max(volleySeconds, 1e-3f);
  float delivered = 0.0f;
  for (int i = 0; i < kShotSamples; ++i) {
    const float at = path.At(from + slice * (static_cast<float>(i) + 0.5f));
    delivered +=
        static_cast<float>(hand.NailsHitting(at, thing.centre() - band, thing.centre() + band)) *
        volleysPerSlice;
  }
  return delivered;
}

}  // namespace

float HandState::volleySeconds() const {
  return volleyBaseSeconds * std::pow(fireRateMultiplier, static_cast<float>(fireRateLevel - 1));
}

int HandState::NailsHitting(float atX, float xMin, float xMax) const {
  int hits = 0;
  const int open = std::clamp(fingers, 1, static_cast<int>(fingerOffsets.size()));
  for (int i = 0; i < open; ++i) {
    const float nail = atX + fingerOffsets[static_cast<std::size_t>(i)];
    if (nail + nailHalfWidth > xMin && nail - nailHalfWidth < xMax) ++hits;
  }
  return hits;
}

float HandState::nailReach() const {
  if (observedReach >= 0.0f) return observedReach;
  return nailSpeed * (rangeBaseSeconds + rangePerLevelSeconds * static_cast<float>(rangeLevel - 1));
}

float LanePlan::HandXAt(const HandState& hand, float seconds) const {
  auto move = [&](float from, float to, float t) {
    const float reach = hand.steerSpeed * std::max(0.0f, t);
    return from + std::clamp(to - from, -reach, reach);
  };
  if (seconds <= switchAt) return move(hand.x, first, seconds);
  return move(move(hand.x, first, switchAt), then, seconds - switchAt);
}

void LanePlanner::Prepare(const std::vector<TrackThing>& things) const {
  const std::size_t count = things.size();
  if (_gainFrom.capacity() < count + 1) {
    // Grown once past any stretch of track seen so far, not a few things at a time.
    const std::size_t room = std::max<std::size_t>(2 * count, kRoomForThings);
    _groupHead.reserve(room);
    _nextInGroup.reserve(room);
    _gainFrom.reserve(room + 1);
  }
  _groupHead.assign(count, -1);
  _nextInGroup.assign(count, -1);
  _gainFrom.assign(count + 1, 0.0f);
  for (std::size_t i = 0; i < count; ++i) {
    if (things[i].group < 0) continue;
    for (std::size_t j = 0; j < i; ++j) {
      if (things[j].group != things[i].group) continue;
      const int head = _groupHead[j];
      _groupHead[i] = head;
      int last = head;
      while (_nextInGroup[static_cast<std::size_t>(last)] >= 0)
        last = _nextInGroup[static_cast<std::size_t>(last)];
      _nextInGroup[static_cast<std::size_t>(last)] = static_cast<int>(i);
      break;
    }
    if (_groupHead[i] < 0) _groupHead[i] = static_cast<int>(i);
  }
  // The most each thing can still add: a gate may be taken for its pair's best.
  auto gain = [](const TrackThing& thing) {
    return thing.kind == TrackThing::Kind::Pickup || thing.kind == TrackThing::Kind::Target
               ? std::max(0.0f, thing.value * RewardWeight(thing.tIn))
               : 0.0f;
  };
  for (std::size_t i = count; i-- > 0;) {
    float most = gain(things[i]);
    for (int m = _groupHead[i]; m >= 0; m = _nextInGroup[static_cast<std::size_t>(m)])
      most = std::max(most, gain(things[static_cast<std::size_t>(m)]));
    _gainFrom[i] = _gainFrom[i + 1] + most;
  }
}

float LanePlanner::ScorePlan(const HandState& hand, const std::vector<TrackThing>& things,
                             const LanePlan& plan, float previous) const {
  Prepare(things);
  return Score(hand, things, plan, previous);
}

float LanePlanner::Score(const HandState& start, const std::vector<TrackThing>& things,
                         const LanePlan& plan, float previous, float mustBeat) const {
  HandState hand = start;
  const Path path(hand, plan);
  float volleySeconds = -1.0f;  // worked out at the first target
  float score = PlanCost(hand, plan, previous);
  // Nails go to the first thing in their lane: time spent on one is lost for those behind it.
  float nailsBusyUntil = 0.0f;
  TakenGroups groups;
  // The hand's sideways sweep while level with a thing. The path turns only at its switch, so
  // the ends of the window and the switch (when inside it) bound it.
  auto clearanceOf = [&](const TrackThing& thing, float atIn) {
    const float atOut = path.At(thing.tOut);
    const float atTurn = path.At(std::clamp(path.switchAt(), thing.tIn, thing.tOut));
    return Clearance(std::min({atIn, atOut, atTurn}) - hand.halfWidth,
                     std::max({atIn, atOut, atTurn}) + hand.halfWidth, thing);
  };

  for (std::size_t index = 0; index < things.size(); ++index) {
    // Short of `mustBeat` even if every thing left paid in full: not worth finishing.
    if (score + _gainFrom[index] < mustBeat - kBoundSlack) return -INFINITY;
    const TrackThing& thing = things[index];
    const float atIn = path.At(thing.tIn);
    const float clearance = clearanceOf(thing, atIn);

    switch (thing.kind) {
      case TrackThing::Kind::Hazard:
        score += DangerScore(clearance, Urgency(thing.tIn));
        break;
      case TrackThing::Kind::Shield:
        if (hand.NailsHitting(atIn, thing.xMin, thing.xMax) > 0)
          nailsBusyUntil = std::max(nailsBusyUntil, thing.tOut);
        break;
      case TrackThing::Kind::Target: {
        float shortfall = 1.0f;  // share of the health still standing when the hand arrives
        const float inRange = thing.tIn - hand.nailReach() / std::max(hand.forwardSpeed, 1e-3f);
        const float from = std::max({0.0f, inRange, nailsBusyUntil});
        const float window = thing.tIn - from;
        if (volleySeconds < 0.0f) volleySeconds = hand.volleySeconds();
        const float delivered = NailsDelivered(hand, volleySeconds, path, thing, from, window);
        if (delivered > 0.0f) {
          const float perNail =
              static_cast<float>(std::max(1, hand.damageLevel * thing.damagePerNail));
          const float needed = std::ceil(static_cast<float>(thing.health) / perNail) * kPopSlack;
          // The window is used up at the rate the nails arrive.
          const float secondsNeeded = window * std::min(1.0f, needed / delivered);
          if (delivered >= needed) {
            shortfall = 0.0f;
            nailsBusyUntil = from + secondsNeeded;
            score += thing.value * RewardWeight(thing.tIn);
            // Counting on a pop is a risk that grows as the time to spare shrinks.
            if (clearance < kComfortMargin)
              score -= kNearMissPenalty * secondsNeeded / std::max(window, 1e-3f);
          } else {
            shortfall = 1.0f - delivered / needed;
            nailsBusyUntil = std::max(nailsBusyUntil, thing.tIn);
          }
        }
        // Unpoppable: as deadly as a wall, a little less so the nearer it is to popping.
        if (shortfall > 0.0f)
          score += DangerScore(clearance, Urgency(thing.tIn) * (0.5f + 0.5f * shortfall));
        break;
      }
      case TrackThing::Kind::Pickup: {
        const TrackThing* taken = &thing;
        float overlap = -clearance;
        if (thing.group >= 0) {
          if (groups.Has(thing.group)) break;
          // The pair is decided at its first gate. Touching both, the hand may get either: the
          // planner counts on the worse.
          for (int m = _groupHead[index]; m >= 0; m = _nextInGroup[static_cast<std::size_t>(m)]) {
            const TrackThing& mate = things[static_cast<std::size_t>(m)];
            if (&mate == &thing) continue;
            const float mateOverlap = -clearanceOf(mate, path.At(mate.tIn));
            const bool bothTouched = overlap >= kPickupOverlap && mateOverlap >= kPickupOverlap;
            if (bothTouched ? mate.value < taken->value : mateOverlap > overlap) {
              overlap = std::max(overlap, mateOverlap);
              taken = &mate;
            }
          }
          if (overlap < kPickupOverlap) break;
          groups.Add(thing.group);
        } else if (overlap < kPickupOverlap) {
          break;
        }
        float value = taken->value * RewardWeight(taken->tIn);
        if (taken->rewardCentring) {
          const float halfWidth = std::max((taken->xMax - taken->xMin) * 0.5f, 1e-3f);
          const float at = path.At(taken->tIn);
          value *= 1.0f - std::min(1.0f, std::abs(at - taken->centre()) / halfWidth);
        }
        score += value;
        const int fireRateLevel = hand.fireRateLevel;
        ApplyChanges(*taken, hand);
        if (hand.fireRateLevel != fireRateLevel) volleySeconds = -1.0f;
        break;
      }
    }
  }
  return score;
}

float LanePlanner::ScoreLane(const HandState& hand, const std::vector<TrackThing>& things,
                             float target, float previous) const {
  return ScorePlan(hand, things, LanePlan{target, target}, previous);
}

int LanePlanner::CandidateCount(std::size_t thingCount) {
  const int switches = std::min<int>(kSwitchPoints, static_cast<int>(thingCount));
  return kLaneCount + switches * kLaneCount * (kLaneCount - 1);
}

// One-legged lanes first, then two-legged paths: hold a lane past one of the next things (a gate
// taken, a gap passed), then cross to another.
namespace {

// Candidate `index` as lanes: one lane `i` (switch < 0), or lane `i` until the switch after thing
// `switch`, then lane `j`.
struct Lanes {
  int switchAfter = -1;
  int i = 0;
  int j = 0;
};

Lanes Decode(int index) {
  constexpr int kLanes = LanePlanner::kLaneCount;
  if (index < kLanes) return {-1, index, index};
  index -= kLanes;
  constexpr int kPerSwitch = kLanes * (kLanes - 1);
  Lanes lanes{index / kPerSwitch, index % kPerSwitch / (kLanes - 1), index % (kLanes - 1)};
  if (lanes.j >= lanes.i) ++lanes.j;
  return lanes;
}

float Lane(const HandState& hand, int i) {
  return hand.minX +
         (hand.maxX - hand.minX) * static_cast<float>(i) / (LanePlanner::kLaneCount - 1);
}

}  // namespace

LanePlan LanePlanner::Candidate(const HandState& hand, const std::vector<TrackThing>& things,
                                int index) {
  const Lanes lanes = Decode(index);
  if (lanes.switchAfter < 0) return LanePlan{Lane(hand, lanes.i), Lane(hand, lanes.i)};
  return LanePlan{Lane(hand, lanes.i), Lane(hand, lanes.j),
                  things[static_cast<std::size_t>(lanes.switchAfter)].tOut};
}

float LanePlanner::PlanCost(const HandState& hand, const LanePlan& plan, float previous) {
  return -kSwitchCostPerUnit * std::abs(plan.first - previous) -
         kSwitchCostPerUnit * std::abs(plan.then - plan.first) -
         kCentreCostPerUnit * std::abs(plan.first - (hand.minX + hand.maxX) * 0.5f);
}

bool LanePlanner::IsRedundant(const HandState& hand, const std::vector<TrackThing>& things,
                              int index, float previous) {
  const Lanes lanes = Decode(index);
  if (lanes.switchAfter < 0) return false;
  // Lanes the hand cannot reach before the switch give it the same path: only the cheapest of
  // them (the first, among equals) needs scoring. The cost is concave along the lanes, so that
  // is the one costing more than its neighbour before and no less than the one after.
  const float switchAt = things[static_cast<std::size_t>(lanes.switchAfter)].tOut;
  const float reach = hand.steerSpeed * std::max(0.0f, switchAt);
  const float then = Lane(hand, lanes.j);
  auto beyondReach = [&](int i, float side) { return (Lane(hand, i) - hand.x) * side >= reach; };
  const float side = Lane(hand, lanes.i) >= hand.x ? 1.0f : -1.0f;
  if (!beyondReach(lanes.i, side)) return false;
  const float cost = PlanCost(hand, LanePlan{Lane(hand, lanes.i), then, switchAt}, previous);
  auto costlier = [&](int i, bool orEqual) {
    if (i < 0 || i >= kLaneCount || i == lanes.j || !beyondReach(i, side)) return false;
    const float other = PlanCost(hand, LanePlan{Lane(hand, i), then, switchAt}, previous);
    return orEqual ? other >= cost : other > cost;
  };
  return costlier(lanes.i - 1, true) || costlier(lanes.i + 1, false);
}

LanePlan LanePlanner::ChoosePlan(const HandState& hand, const std::vector<TrackThing>& things,
                                 float previous, const LanePlan* committed) const {
  Prepare(things);
  LanePlan best{hand.x, hand.x};
  float bestScore = -INFINITY;
  if (committed != nullptr) {
    bestScore = Score(hand, things, *committed, previous) + kCommitmentBonus;
    best = *committed;
  }
  // Strictly better only: ties keep the earlier plan, so the same track gives the same run.
  const int count = CandidateCount(things.size());
  for (int k = 0; k < count; ++k) {
    const LanePlan plan = Candidate(hand, things, k);
    const float score = Score(hand, things, plan, previous, bestScore);
    if (score > bestScore) {
      bestScore = score;
      best = plan;
    }
  }
  return best;
}

void LanePlanner::HeldPlan::Hold(const LanePlan& chosen, float now) {
  plan = chosen;
  switchTime = chosen.switchAt < kNoSwitch ? now + chosen.switchAt : now + kNoSwitch;
  held = true;
}

LanePlan LanePlanner::HeldPlan::At(float now) const {
  LanePlan seen = plan;
  seen.switchAt = switchTime - now;
  if (seen.switchAt <= 0.0f) seen = LanePlan{plan.then, plan.then, kNoSwitch};
  return seen;
}

void LanePlanner::Forget() {
  _kept.held = false;
  _sweepAt = 0;
}

LanePlan LanePlanner::SearchAll(const HandState& hand, const std::vector<TrackThing>& things,
                                float previous, float now, const LanePlan* committed) {
  const LanePlan chosen = ChoosePlan(hand, things, previous, committed);
  _kept.Hold(chosen, now);
  _keptScore = Score(hand, things, chosen, previous);
  _sweepAt = 0;
  return chosen;
}

LanePlan LanePlanner::Replan(const HandState& hand, const std::vector<TrackThing>& things,
                             float previous, float now) {
  if (!_kept.held) return SearchAll(hand, things, previous, now, nullptr);
  Prepare(things);
  const LanePlan kept = _kept.At(now);
  const float keptScore = Score(hand, things, kept, previous);
  if (keptScore < _keptScore - kSuddenDrop) return SearchAll(hand, things, previous, now, &kept);

  // Only a plan clearly better than the kept one matters: the bar lets most give up early.
  LanePlan best = kept;
  float bestScore = keptScore + kCommitmentBonus;
  const int count = CandidateCount(things.size());
  const int share = (count + kSweepCalls - 1) / kSweepCalls;
  for (int n = 0; n < share; ++n) {
    if (_sweepAt >= count) _sweepAt = 0;
    const int index = _sweepAt++;
    if (IsRedundant(hand, things, index, previous)) continue;
    const LanePlan plan = Candidate(hand, things, index);
    const float score = Score(hand, things, plan, previous, bestScore);
    if (score > bestScore) {
      bestScore = score;
      best = plan;
    }
  }
  if (bestScore > keptScore + kCommitmentBonus) {
    _kept.Hold(best, now);
    _keptScore = bestScore;
    return best;
  }
  _keptScore = keptScore;
  return kept;
}

float LanePlanner::ChooseTarget(const HandState& hand, const std::vector<TrackThing>& things,
                                float previous) const {
  return ChoosePlan(hand, things, previous).first;
}
