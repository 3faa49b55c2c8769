// The autopilot's lane choice on small tracks written as records: which way a decent player
// steers given gates, hazards, balloons and money ahead.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gameplay/autopilot/LanePlanner.h"

namespace {

using Kind = TrackThing::Kind;

// The hand at the middle of a 5-wide track, running at 6 units per second.
HandState Hand(float x = 0.0f) {
  HandState hand;
  hand.x = x;
  hand.minX = -2.5f;
  hand.maxX = 2.5f;
  hand.forwardSpeed = 6.0f;
  hand.steerSpeed = 6.0f;
  hand.nailSpeed = 20.0f;
  hand.rangeBaseSeconds = 0.5f;  // 10 units of reach
  hand.fingerOffsets = {0.1f, -0.1f, 0.3f, -0.3f};
  hand.nailHalfWidth = 0.3f;
  return hand;
}

// A thing `width` wide centred on `x`, met `seconds` from now and `depth` seconds long.
TrackThing Thing(Kind kind, float x, float width, float seconds, float depth = 0.2f) {
  TrackThing thing;
  thing.kind = kind;
  thing.xMin = x - width * 0.5f;
  thing.xMax = x + width * 0.5f;
  thing.tIn = seconds;
  thing.tOut = seconds + depth;
  return thing;
}

TrackThing Gate(float x, float seconds, int damageChange, float value, int group) {
  TrackThing gate = Thing(Kind::Pickup, x, 2.0f, seconds, 0.1f);
  gate.damageChange = damageChange;
  gate.value = value;
  gate.group = group;
  return gate;
}

TrackThing Balloon(float x, float seconds, int health, float reward = 0.0f) {
  TrackThing balloon = Thing(Kind::Target, x, 1.6f, seconds, 0.3f);
  balloon.health = health;
  balloon.value = reward;
  return balloon;
}

// Overlaps the hand (half width 0.5) at `target` with the thing, by at least a sliver.
bool Takes(float target, const TrackThing& thing) {
  return target + 0.5f > thing.xMin + 0.1f && target - 0.5f < thing.xMax - 0.1f;
}

// Clear of the thing with room to spare.
bool Misses(float target, const TrackThing& thing) {
  return target - 0.5f >= thing.xMax + 0.05f || target + 0.5f <= thing.xMin - 0.05f;
}

TEST(AutopilotPlannerTest, TakesTheGoodGateOfAPairOnEitherSide) {
  const LanePlanner planner;
  for (float goodSide : {-1.3f, 1.3f}) {
    const std::vector<TrackThing> things{Gate(goodSide, 1.0f, +1, 30.0f, 0),
                                         Gate(-goodSide, 1.0f, -1, -30.0f, 0)};
    const float target = planner.ChooseTarget(Hand(), things, 0.0f);
    EXPECT_TRUE(Takes(target, things[0]))
        << "good gate at " << goodSide << ", steered to " << target;
    EXPECT_GT(target * goodSide, 0.0f) << "not straddling the pair";
  }
}

TEST(AutopilotPlannerTest, SteersOffAnObstacleOnItsLaneAndNeverThroughOne) {
  const LanePlanner planner;
  struct Case {
    const char* what;
    float handX;
    float obstacleX;
  };
  for (const Case& c :
       {Case{"ahead in the middle", 0.0f, 0.0f}, Case{"ahead on the left lane", -1.5f, -1.5f},
        Case{"ahead on the right lane", 1.5f, 1.5f}}) {
    const std::vector<TrackThing> things{Thing(Kind::Hazard, c.obstacleX, 1.6f, 1.5f)};
    const float target = planner.ChooseTarget(Hand(c.handX), things, c.handX);
    EXPECT_TRUE(Misses(target, things[0])) << c.what << ": steered to " << target;
  }
  // Money behind a wall is left alone.
  std::vector<TrackThing> things{Thing(Kind::Hazard, 1.5f, 1.6f, 1.0f)};
  for (int i = 0; i < 5; ++i) {
    TrackThing coin = Thing(Kind::Pickup, 1.5f, 1.0f, 1.2f + 0.3f * static_cast<float>(i));
    coin.value = 10.0f;
    things.push_back(coin);
  }
  EXPECT_TRUE(Misses(planner.ChooseTarget(Hand(), things, 0.0f), things[0]));
}

TEST(AutopilotPlannerTest, FollowsAMoneyLineWhenNothingIsDangerous) {
  const LanePlanner planner;
  std::vector<TrackThing> things;
  for (int i = 0; i < 6; ++i) {
    TrackThing coin = Thing(Kind::Pickup, -1.6f, 1.0f, 1.0f + 0.35f * static_cast<float>(i));
    coin.value = 7.5f;
    things.push_back(coin);
  }
  const float target = planner.ChooseTarget(Hand(), things, 0.0f);
  for (const TrackThing& coin : things)
    EXPECT_TRUE(Takes(target, coin)) << "steered to " << target;
  // With nothing ahead the hand stays in the middle.
  EXPECT_FLOAT_EQ(planner.ChooseTarget(Hand(), {}, 0.0f), 0.0f);
}

TEST(AutopilotPlannerTest, GoesThroughTheBalloonItCanPopAndAroundTheOnesItCannot) {
  const LanePlanner planner;
  // A row across the track, met in 3 s: only the weak one can be shot away in time.
  for (float weakX : {-1.6f, 0.0f, 1.6f}) {
    std::vector<TrackThing> row;
    for (float x : {-1.6f, 0.0f, 1.6f})
      row.push_back(Balloon(x, 3.0f, x == weakX ? 3 : 60, x == weakX ? 10.0f : 0.0f));
    const float target = planner.ChooseTarget(Hand(), row, 0.0f);
    EXPECT_NEAR(target, weakX, 0.3f) << "weak balloon at " << weakX;
  }
  // Too close to pop even a weak one: it is dodged like a wall.
  const std::vector<TrackThing> near{Balloon(0.0f, 0.3f, 8)};
  EXPECT_TRUE(Misses(planner.ChooseTarget(Hand(), near, 0.0f), near[0]));
}

TEST(AutopilotPlannerTest, TakesADamageGateThatLetsItPopTheBalloonBehind) {
  const LanePlanner planner;
  // A +2 damage gate on the left and money on the right; then a wall of balloons whose weakest
  // (right) pops in time only with the extra damage: 6 health in a 1.7 s window, one finger.
  std::vector<TrackThing> things{Gate(-1.3f, 0.6f, +2, 5.0f, 0), Gate(1.3f, 0.6f, 0, -5.0f, 0)};
  for (int i = 0; i < 4; ++i) {
    TrackThing coin = Thing(Kind::Pickup, 1.6f, 1.0f, 0.9f + 0.3f * static_cast<float>(i));
    coin.value = 8.0f;
    things.push_back(coin);
  }
  for (float x : {-1.6f, 0.0f})
    things.push_back(Balloon(x, 3.2f, 80));
  things.push_back(Balloon(1.6f, 3.2f, 6, 5.0f));
  const LanePlan plan = planner.ChoosePlan(Hand(), things, 0.0f);
  EXPECT_TRUE(Takes(plan.first, things[0])) << "first " << plan.first;
  EXPECT_NEAR(plan.then, 1.6f, 0.3f) << "then across to the weak balloon";
}

TEST(AutopilotPlannerTest, AKeptPlanIsFollowedUntilItsSwitchComesDue) {
  const LanePlanner planner;
  // A hazard now on the right and, later, on the left: stay left of the first, then cross.
  const std::vector<TrackThing> things{Thing(Kind::Hazard, 1.0f, 3.0f, 0.0f, 0.5f),
                                       Thing(Kind::Hazard, -1.25f, 2.5f, 2.0f, 0.3f)};
  const LanePlan plan = planner.ChoosePlan(Hand(-1.5f), things, -1.5f);
  EXPECT_LT(plan.first, -0.5f + 0.01f);
  EXPECT_GT(plan.then, 0.0f);
  // Asked again with that plan kept, it keeps it rather than finding a near-equal one.
  const LanePlan again = planner.ChoosePlan(Hand(-1.5f), things, plan.first, &plan);
  EXPECT_EQ(again.first, plan.first);
  EXPECT_EQ(again.then, plan.then);
}

}  // namespace

namespace {

// Frame by frame: a plan is made on an empty track, then `things` come into view. How many more
// calls until the plan's first target satisfies `good`; -1 if it never does within two sweeps.
template <class Good>
int CallsUntil(const std::vector<TrackThing>& things, Good good) {
  LanePlanner planner;
  constexpr float kFrame = 1.0f / 60.0f;
  float now = 0.0f;
  planner.Replan(Hand(), {}, 0.0f, now);
  for (int call = 1; call <= 2 * LanePlanner::kSweepCalls; ++call) {
    now += kFrame;
    if (good(planner.Replan(Hand(), things, 0.0f, now).first)) return call;
  }
  return -1;
}

TEST(AutopilotPlannerTest, ReplanDodgesADangerAtOnceAndTakesABetterLaneWithinASweep) {
  // A wall on the kept lane: dodged in the very call that first sees it.
  const std::vector<TrackThing> wall{Thing(Kind::Hazard, 0.0f, 1.6f, 1.0f)};
  EXPECT_EQ(CallsUntil(wall, [&](float target) { return Misses(target, wall[0]); }), 1);
  // Money off to one side is no danger to the kept lane: found as the candidates come round.
  std::vector<TrackThing> money;
  for (int i = 0; i < 6; ++i) {
    TrackThing coin = Thing(Kind::Pickup, -1.6f, 1.0f, 1.0f + 0.35f * static_cast<float>(i));
    coin.value = 7.5f;
    money.push_back(coin);
  }
  const int calls = CallsUntil(money, [&](float target) { return Takes(target, money[0]); });
  EXPECT_GE(calls, 1);
  EXPECT_LE(calls, LanePlanner::kSweepCalls);
}

}  // namespace
