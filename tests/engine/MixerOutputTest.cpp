// The SDL2_mixer backend on SDL's disk audio driver, which writes the mix to a file as the
// device would play it, paced in real time: no sound card needed.
//
// The frames are stepped on the device's clock (frame i once the device has taken i/60 s of
// samples), as a game synced to its audio would be: the file's sample offset of a sound then
// reads directly against the time of the frame that played it, however busy the machine is.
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
// Buffers of about 6 ms, well under a frame: a play one frame late shows in the file.
constexpr int kBufferSamples = 128;
constexpr float kFrameSeconds = 1.0f / 60.0f;
constexpr int kHitFrame = 30;
constexpr int kFrames = 60;
// How long after the hit frame's time the pop's first sample may come: never before it, and at
// most 45 ms after, about where people start to notice a sound out of step with the picture.
// Idle, the lag is one buffer (a play starts with the next buffer the mixer fills); the rest
// covers a busy machine stepping the frame late.
constexpr int kToleranceSamples = kRate * 45 / 1000;
// Samples quieter than this count as silence (the pop's own peak is near full scale).
constexpr int kQuiet = 64;
// The pop's fade-in: its first loud sample may come this many samples into it.
constexpr int kFadeIn = kRate / 1000;

// Plays its sound in the frame set as the hit.
class HitAtFrame : public Component {
 public:
  std::int64_t frame = 0;
  const MixerBackend* device = nullptr;
  /// The device's clock as the sound was played; -1 until then.
  std::int64_t playedAt = -1;

 protected:
  void Update() override {
    if (time().frameCount() != frame) return;
    playedAt = device->mixedFrames();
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
    ASSERT_EQ(mixer->driver(), "disk");
    ASSERT_EQ(mixer->format().frequency, kRate);
    ASSERT_EQ(mixer->format().channels, 1);
    world.Service<AssetStore>().SetRoot(FINGERFIRE_SOURCE_DIR "/content");
    world.Service<SoundSystem>().SetBackend(mixer.get());
  }
  void TearDown() override {
    if (auto* sounds = world.FindService<SoundSystem>()) sounds->SetBackend(nullptr);
  }

  // Steps frames on the device's clock with a pop played at the hit frame, then closes the
  // device and reads what it wrote. False when the device stopped taking samples.
  bool PlayPop(std::vector<std::int16_t>& samples, std::int64_t* playedAt = nullptr) {
    SceneObject& balloon = world.CreateObject("Balloon");
    balloon.AddComponentWith<SoundPlayer>([](SoundPlayer& p) { p.sound = "pop"; });
    HitAtFrame* hit = balloon.AddComponentWith<HitAtFrame>([this](HitAtFrame& h) {
      h.frame = kHitFrame;
      h.device = mixer.get();
    });
    const Clock::time_point limit = Clock::now() + std::chrono::seconds(20);
    for (int i = 1; i <= kFrames; ++i) {
      // Frame i's game time is i / 60 s: it runs once the device's clock has come as far.
      const std::int64_t due = static_cast<std::int64_t>(i) * kRate / 60;
      while (mixer->mixedFrames() < due) {
        if (Clock::now() > limit) return false;
        std::this_thread::sleep_for(std::chrono::microseconds(200));
      }
      world.Step(kFrameSeconds);
    }
    EXPECT_GE(hit->playedAt, 0) << "the hit frame never ran";
    if (playedAt != nullptr) *playedAt = hit->playedAt;
    world.Service<SoundSystem>().SetBackend(nullptr);
    const std::int64_t mixed = mixer->mixedFrames();
    mixer.reset();  // closing the device ends the file
    std::ifstream in(output, std::ios::binary);
    std::int16_t s = 0;
    while (in.read(reinterpret_cast<char*>(&s), sizeof s))
      samples.push_back(s);
    // The clock counts what reached the file.
    EXPECT_GE(static_cast<std::int64_t>(samples.size()), mixed);
    return true;
  }

  testsupport::ScratchFolder folder{"mixer"};
  std::filesystem::path output = folder.path() / "mix.raw";
  std::unique_ptr<MixerBackend> mixer;
  World world;
};

std::optional<std::size_t> FirstLoud(const std::vector<std::int16_t>& samples) {
  for (std::size_t i = 0; i < samples.size(); ++i) {
    if (std::abs(samples[i]) > kQuiet) return i;
  }
  return std::nullopt;
}

TEST_F(MixerOutputTest, APopIsHeardAtTheFrameOfTheHit) {
  std::vector<std::int16_t> samples;
  std::int64_t playedAt = -1;
  ASSERT_TRUE(PlayPop(samples, &playedAt)) << "the device stopped taking samples";
  const std::optional<std::size_t> onset = FirstLoud(samples);
  ASSERT_TRUE(onset.has_value()) << "the pop wrote only silence";
  const auto frameTime = static_cast<std::size_t>(kHitFrame * kRate / 60);
  EXPECT_GE(*onset, frameTime) << "heard before its frame";
  EXPECT_LE(*onset, frameTime + kToleranceSamples)
      << "heard " << 1000.0 * static_cast<double>(*onset - frameTime) / kRate
      << " ms after its frame";
  // And from the hit frame itself, not a later one: the buffer after the one the device had.
  EXPECT_LE(static_cast<std::int64_t>(*onset), playedAt + kBufferSamples + kFadeIn);
  // Before the hit, nothing; the pop itself is loud, and over within its length.
  for (std::size_t i = 0; i < *onset; ++i)
    ASSERT_EQ(samples[i], 0) << "sample " << i;
  const std::size_t popLength = kRate / 10;  // 0.09 s of pop
  ASSERT_GT(samples.size(), *onset + popLength);
  int peak = 0;
  for (std::size_t i = *onset; i < *onset + popLength; ++i) {
    peak = std::max(peak, std::abs(static_cast<int>(samples[i])));
  }
  EXPECT_GT(peak, 8000);
  for (std::size_t i = *onset + popLength; i < samples.size(); ++i) {
    ASSERT_LE(std::abs(samples[i]), kQuiet) << "sample " << i;
  }
}

TEST_F(MixerOutputTest, MutedThePopWritesSilence) {
  world.Service<SoundSystem>().SetMuted(true);
  std::vector<std::int16_t> samples;
  ASSERT_TRUE(PlayPop(samples)) << "the device stopped taking samples";
  ASSERT_GE(samples.size(), static_cast<std::size_t>(kFrames * kRate / 60));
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
