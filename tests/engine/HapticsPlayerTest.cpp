/*
 * Checks what HapticsPlayer records and what it passes on to a gamepad. A play goes through Play,
 * by number or by preset; an accepted one enters the record with its time and frame, and a
 * connected RumbleSink is also asked to rumble unless the preset is None. Disabled players and
 * unknown numbers leave no record.
 */
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "engine/services/HapticsPlayer.h"

namespace engine {
namespace {

// Stands in for a gamepad: tests switch its connection on and off and read back the patterns it
// received.
class FakeGamepad : public RumbleSink {
 public:
  bool isConnected = true;
  std::vector<RumblePattern> rumbles;
  bool connected() const override { return isConnected; }
  void Rumble(const RumblePattern& pattern) override { rumbles.push_back(pattern); }
};

class HapticsPlayerTest : public ::testing::Test {
 protected:
  HapticsPlayer& haptics() { return world.Service<HapticsPlayer>(); }
  World world;
};

TEST_F(HapticsPlayerTest, EveryPlayIsRecordedWithItsPresetAndTime) {
  struct Case {
    int number;
    HapticPreset recorded;
  };
  // Both 9 and -1 are accepted and recorded as None.
  const Case cases[] = {{0, HapticPreset::Selection},   {1, HapticPreset::Success},
                        {4, HapticPreset::LightImpact}, {8, HapticPreset::SoftImpact},
                        {9, HapticPreset::None},        {-1, HapticPreset::None}};
  for (const Case& c : cases) {
    // Stepping before each play puts play i at 0.25 * (i + 1) seconds in frame i + 1, so the first
    // is at 0.25 in frame 1.
    world.Step(0.25f);
    haptics().Play(c.number);
  }
  ASSERT_EQ(haptics().plays().size(), std::size(cases));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(haptics().plays()[i].preset, cases[i].recorded) << "preset " << cases[i].number;
    EXPECT_EQ(haptics().plays()[i].time, 0.25f * static_cast<float>(i + 1));
    EXPECT_EQ(haptics().plays()[i].frame, static_cast<std::int64_t>(i + 1));
  }
}

TEST_F(HapticsPlayerTest, UnknownPresetsAreRefusedWithAnError) {
  LogCapture log;
  haptics().Play(10);
  haptics().Play(-2);
  EXPECT_TRUE(haptics().plays().empty());
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "HapticsPlayer: unknown preset 10 (presets are 0 to 9, or -1 for None); "
                      "nothing played"));
}

TEST_F(HapticsPlayerTest, DisabledPlayerNeitherRecordsNorRumbles) {
  FakeGamepad pad;
  haptics().SetRumbleSink(&pad);
  haptics().enabled = false;
  haptics().Play(HapticPreset::HeavyImpact);
  EXPECT_TRUE(haptics().plays().empty());
  EXPECT_TRUE(pad.rumbles.empty());
  haptics().enabled = true;
  haptics().Play(HapticPreset::HeavyImpact);
  EXPECT_EQ(haptics().plays().size(), 1u);
  // The pad is a local that dies before the fixture's world, so the player must let go of its
  // address first.
  haptics().SetRumbleSink(nullptr);
}

TEST_F(HapticsPlayerTest, RumbleReachesOnlyAConnectedGamepadAndNeverForNone) {
  FakeGamepad pad;
  haptics().SetRumbleSink(&pad);
  haptics().Play(HapticPreset::RigidImpact);
  haptics().Play(HapticPreset::None);
  pad.isConnected = false;
  haptics().Play(HapticPreset::Failure);
  // Of the three plays only RigidImpact rumbles: None has nothing to feel, and Failure comes after
  // the pad is disconnected.
  ASSERT_EQ(pad.rumbles.size(), 1u);
  const RumblePattern rigid = HapticsPlayer::RumbleFor(HapticPreset::RigidImpact);
  EXPECT_EQ(pad.rumbles[0].highFrequency, rigid.highFrequency);
  EXPECT_GT(pad.rumbles[0].seconds, 0.0f);
  EXPECT_EQ(haptics().plays().size(), 3u);  // recorded whether felt or not
  haptics().SetRumbleSink(nullptr);
}

TEST_F(HapticsPlayerTest, RecordKeepsTheNewestPlaysAndCountsThemAll) {
  // Three plays over capacity push out the oldest three. The numbers cycle through 0 to 8, so the
  // oldest one kept is preset 3.
  const std::size_t total = HapticsPlayer::kRecordCapacity + 3;
  for (std::size_t i = 0; i < total; ++i) {
    haptics().Play(static_cast<int>(i % 9));
  }
  EXPECT_EQ(haptics().playCount(), total);
  ASSERT_EQ(haptics().plays().size(), HapticsPlayer::kRecordCapacity);
  EXPECT_EQ(haptics().plays().front().preset, static_cast<HapticPreset>(3 % 9));  // 0..2 dropped
  EXPECT_EQ(haptics().plays().back().preset, static_cast<HapticPreset>((total - 1) % 9));
}

}  // namespace
}  // namespace engine
