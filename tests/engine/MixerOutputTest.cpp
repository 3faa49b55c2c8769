// The SDL2_mixer backend on SDL's disk audio driver, which writes the mix to a file as the
// device would play it, paced in real time: no sound card needed.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "engine/assets/AssetStore.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/audio/SoundSystem.h"
#include "engine/audio/sdl/MixerBackend.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "tests/support/ScratchFolder.h"

namespace engine {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRate = 22050;
// 20 ms buffers: the disk driver sleeps whole milliseconds per buffer, so a buffer of a whole
// number of milliseconds keeps its file in step with the clock.
constexpr int kBufferSamples = 441;
constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr int kHitFrame = 30;
constexpr int kFrames = 60;
// How far the pop's first sample may sit from the moment of the hit frame's play, either way.
// A play starts with the next buffer the device mixes (up to 20 ms later) and the disk driver's
// sleep-paced writing drifts a little from the clock on a busy machine; 45 ms is about where
// people begin to notice a sound out of step with the picture.
constexpr double kToleranceSeconds = 0.045;
// Samples quieter than this count as silence (the pop's own peak is near full scale).
constexpr int kQuiet = 64;

// Plays its sound in the frame set as the hit.
class HitAtFrame : public Component {
 public:
  std::int64_t frame = 0;
  std::optional<Clock::time_point> playedAt;

 protected:
  void Update() override {
    if (time().frameCount() != frame) return;
    playedAt = Clock::now();
    sceneObject().GetComponent<SoundPlayer>()->Play();
  }
};

class MixerOutputTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("SDL_AUDIODRIVER", "disk", 1);
    ::setenv("SDL_DISKAUDIOFILE", output.string().c_str(), 1);
    std::string error;
    mixer = MixerBackend::Open({kRate, 1, kBufferSamples, 8}, error);
    if (mixer == nullptr) GTEST_SKIP() << "no disk audio device: " << error;
    opened = Clock::now();
    ASSERT_EQ(mixer->driver(), "disk");
    ASSERT_EQ(mixer->format().frequency, kRate);
    ASSERT_EQ(mixer->format().channels, 1);
    world.Service<AssetStore>().SetRoot(FINGERFIRE_SOURCE_DIR "/content");
    world.Service<SoundSystem>().SetBackend(mixer.get());
  }
  void TearDown() override {
    if (auto* sounds = world.FindService<SoundSystem>()) sounds->SetBackend(nullptr);
  }

  // Steps frames at 60 a second of real time with a pop played at the hit frame, then closes the
  // device and reads what it wrote.
  std::vector<std::int16_t> PlayPop(std::optional<Clock::time_point>& playedAt) {
    SceneObject& balloon = world.CreateObject("Balloon");
    balloon.AddComponentWith<SoundPlayer>([](SoundPlayer& p) { p.sound = "pop"; });
    HitAtFrame* hit =
        balloon.AddComponentWith<HitAtFrame>([](HitAtFrame& h) { h.frame = kHitFrame; });
    for (int i = 1; i <= kFrames; ++i) {
      world.Step(kFrameSeconds);
      std::this_thread::sleep_until(opened + std::chrono::duration_cast<Clock::duration>(
                                                 std::chrono::duration<double>(i * kFrameSeconds)));
    }
    playedAt = hit->playedAt;
    world.Service<SoundSystem>().SetBackend(nullptr);
    mixer.reset();  // closing the device ends the file
    std::ifstream in(output, std::ios::binary);
    std::vector<std::int16_t> samples;
    std::int16_t s = 0;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s))
      samples.push_back(s);
    return samples;
  }

  testsupport::ScratchFolder folder{"mixer"};
  std::filesystem::path output = folder.path() / "mix.raw";
  std::unique_ptr<MixerBackend> mixer;
  Clock::time_point opened;
  World world;
};

std::optional<std::size_t> FirstLoud(const std::vector<std::int16_t>& samples) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) > kQuiet) return i;
  }
  return std::nullopt;
}

TEST_F(MixerOutputTest, APopIsHeardAtTheFrameOfTheHit) {
  std::optional<Clock::time_point> playedAt;
  const std::vector<std::int16_t> samples = PlayPop(playedAt);
  ASSERT_TRUE(playedAt.has_value());
  // The file covers the whole run.
  ASSERT_GE(samples.size(), static_cast<std::size_t>(kRate * kFrames * kFrameSeconds * 0.9));
  const std::optional<std::size_t> onset = FirstLoud(samples);
  ASSERT_TRUE(onset.has_value()) << "the pop wrote only silence";
  const double expected = std::chrono::duration<double>(*playedAt - opened).count();
  const double heard = static_cast<double>(*onset) / kRate;
  EXPECT_NEAR(heard, expected, kToleranceSeconds)
      << "pop heard at " << heard << " s of output, played at " << expected << " s";
  // Before the hit, nothing; the pop itself is loud, and over within its length and a buffer.
  for (std::size_t i = 0; i < *onset; ++i)
    ASSERT_EQ(samples[i], 0) << "sample " << i;
  int peak = 0;
  const std::size_t popLength = kRate / 10;  // 0.09 s of pop
  for (std::size_t i = *onset; i < std::min(samples.size(), *onset + popLength); ++i) {
    peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  }
  EXPECT_GT(peak, 8000);
  for (std::size_t i = *onset + popLength + kBufferSamples; i < samples.size(); ++i) {
    ASSERT_LE(std::abs(samples[i]), kQuiet) << "sample " << i;
  }
}

TEST_F(MixerOutputTest, MutedThePopWritesSilence) {
  world.Service<SoundSystem>().SetMuted(true);
  std::optional<Clock::time_point> playedAt;
  const std::vector<std::int16_t> samples = PlayPop(playedAt);
  ASSERT_TRUE(playedAt.has_value());
  ASSERT_FALSE(samples.empty());
  EXPECT_FALSE(FirstLoud(samples).has_value());
  EXPECT_EQ(world.Service<SoundSystem>().plays().back().outcome, SoundOutcome::Muted);
}

TEST_F(MixerOutputTest, EveryShippedSoundDecodesAtEveryPitchTheGameAsksFor) {
  LogCapture log;
  std::size_t count = 0;
  for (const auto& entry :
       std::filesystem::directory_iterator(FINGERFIRE_SOURCE_DIR "/content/sounds")) {
    if (entry.path().extension() != ".wav") continue;
    ++count;
    for (int semitones : {0, 12, -12}) {
      std::string error;
      EXPECT_GE(mixer->Load(entry.path(), semitones, error), 0) << entry.path() << ": " << error;
    }
  }
  EXPECT_GE(count, 10u);
  EXPECT_EQ(log.Count(), 0u);
}

}  // namespace
}  // namespace engine
