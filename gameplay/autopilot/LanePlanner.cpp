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

// Nails that strike `thing` while the hand follows `plan` for `window` seconds from `from`. Round
// targets are thin at their edges: only nails through the inner band count.
float NailsDelivered(const HandState& hand, const LanePlan& plan, const TrackThing& thing,
                     float from, float window) {
  if (window <= 0.0f) return 0.0f;
  const float band = (thing.xMax - thing.xMin) * 0.5f * kSureHitShare;
  const float slice = window / static_cast<float>(kShotSamples);
  const float volleysPerSlice = slice / std::max(hand.volleySeconds(), 1e-3f);
  float delivered = 0.0f;
  for (int i = 0; i < kShotSamples; ++i) {
    const float at = plan.HandXAt(hand, from + slice * (static_cast<float>(i) + 0.5f));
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

float LanePlanner::ScorePlan(const HandState& start, const std::vector<TrackThing>& things,
                             const LanePlan& plan, float previous) const {
  HandState hand = start;
  float score = -kSwitchCostPerUnit * std::abs(plan.first - previous) -
                kSwitchCostPerUnit * std::abs(plan.then - plan.first) -
                kCentreCostPerUnit * std::abs(plan.first - (hand.minX + hand.maxX) * 0.5f);
  // Nails go to the first thing in their lane: time spent on one is lost for those behind it.
  float nailsBusyUntil = 0.0f;
  TakenGroups groups;
  // The hand's sideways sweep while level with a thing. The path turns only at its switch, so
  // the ends of the window and the switch (when inside it) bound it.
  auto clearanceOf = [&](const TrackThing& thing) {
    const float atIn = plan.HandXAt(hand, thing.tIn);
    const float atOut = plan.HandXAt(hand, thing.tOut);
    const float atTurn = plan.HandXAt(hand, std::clamp(plan.switchAt, thing.tIn, thing.tOut));
    return Clearance(std::min({atIn, atOut, atTurn}) - hand.halfWidth,
                     std::max({atIn, atOut, atTurn}) + hand.halfWidth, thing);
  };

  for (const TrackThing& thing : things) {
    const float atIn = plan.HandXAt(hand, thing.tIn);
    const float clearance = clearanceOf(thing);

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
        const float delivered = NailsDelivered(hand, plan, thing, from, window);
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
          for (const TrackThing& mate : things) {
            if (mate.group != thing.group || &mate == &thing) continue;
            const float mateOverlap = -clearanceOf(mate);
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
          const float at = plan.HandXAt(hand, taken->tIn);
          value *= 1.0f - std::min(1.0f, std::abs(at - taken->centre()) / halfWidth);
        }
        score += value;
        ApplyChanges(*taken, hand);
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

LanePlan LanePlanner::ChoosePlan(const HandState& hand, const std::vector<TrackThing>& things,
                                 float previous, const LanePlan* committed) const {
  auto lane = [&](int i) {
    return hand.minX + (hand.maxX - hand.minX) * static_cast<float>(i) / (kLaneCount - 1);
  };
  LanePlan best{hand.x, hand.x};
  float bestScore = -INFINITY;
  // Strictly better only: ties keep the earlier plan, so the same track gives the same run.
  auto consider = [&](const LanePlan& plan) {
    const float score = ScorePlan(hand, things, plan, previous);
    if (score > bestScore) {
      bestScore = score;
      best = plan;
    }
  };
  if (committed != nullptr) {
    bestScore = ScorePlan(hand, things, *committed, previous) + kCommitmentBonus;
    best = *committed;
  }
  for (int i = 0; i < kLaneCount; ++i)
    consider(LanePlan{lane(i), lane(i)});
  // Two-legged paths: hold a lane past one of the next things (a gate taken, a gap passed),
  // then cross to another.
  const int switches = std::min<int>(kSwitchPoints, static_cast<int>(things.size()));
  for (int s = 0; s < switches; ++s) {
    const float switchAt = things[static_cast<std::size_t>(s)].tOut;
    for (int i = 0; i < kLaneCount; ++i) {
      for (int j = 0; j < kLaneCount; ++j) {
        if (i != j) consider(LanePlan{lane(i), lane(j), switchAt});
      }
    }
  }
  return best;
}

float LanePlanner::ChooseTarget(const HandState& hand, const std::vector<TrackThing>& things,
                                float previous) const {
  return ChoosePlan(hand, things, previous).first;
}
