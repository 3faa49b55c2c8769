/*
 * Runs sound players against a backend that only records calls, and checks which plays are heard,
 * dropped or silent. Adding a player loads the clips for its sound name through the sound system;
 * a later Play either reaches the backend or is recorded with the outcome that held it back.
 * Intervals and pitch runs depend on time, which the tests advance with World::Step instead of
 * really waiting.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/audio/AudioTypes.h"
#include "engine/audio/SoundPlayer.h"
#include "engine/audio/SoundSystem.h"
#include "engine/core/Log.h"
#include "engine/scene/World.h"
#include "tests/support/ScratchFolder.h"

namespace engine {
namespace {

// Silent, but says what it was asked to do.
class RecordingBackend : public AudioBackend {
 public:
  struct Loaded {
    std::string file;
    int semitones;
  };
  std::vector<Loaded> loads;
  std::vector<int> played;
  int stops = 0;
  bool voiceFree = true;

  // The clip number handed back is the position in loads, which is how Play finds the semitones
  // again; UnloadAll makes earlier numbers void.
  int Load(const std::filesystem::path& path, int semitones, std::string&) override {
    loads.push_back({path.filename().string(), semitones});
    return static_cast<int>(loads.size()) - 1;
  }
  bool Play(int clip, float) override {
    // A refused play leaves no entry in played.
    if (!voiceFree) return false;
    played.push_back(loads[static_cast<std::size_t>(clip)].semitones);
    return true;
  }
  void StopAll() override { ++stops; }
  void UnloadAll() override { loads.clear(); }
};

class SoundSystemTest : public ::testing::Test {
 protected:
  SoundSystemTest() {
    folder.Write("sounds/pop.wav", "RIFF");
    folder.Write("sounds/coin.wav", "RIFF");
    world.Service<AssetStore>().SetRoot(folder.path());
    sounds().SetBackend(&backend);
  }
  // This body runs before the members are destroyed, and backend goes before world, so the system
  // must let go of the pointer here.
  ~SoundSystemTest() override { sounds().SetBackend(nullptr); }

  SoundSystem& sounds() { return world.Service<SoundSystem>(); }
  SoundPlayer& MakePlayer(const std::string& sound) {
    // The callback sets the name before the component wakes, since waking is when clips are
    // loaded.
    return *world.CreateObject("Speaker").AddComponentWith<SoundPlayer>(
        [&](SoundPlayer& p) { p.sound = sound; });
  }
  std::vector<SoundOutcome> Outcomes() const {
    std::vector<SoundOutcome> out;
    for (const SoundPlayRecord& r : world.FindService<SoundSystem>()->plays()) {
      out.push_back(r.outcome);
    }
    return out;
  }

  testsupport::ScratchFolder folder{"sounds"};
  World world;
  RecordingBackend backend;
};

TEST_F(SoundSystemTest, ABadSoundIsOneErrorLineAndSilence) {
  struct Case {
    std::string name;
    std::string line;
  };
  const Case cases[] = {
      {"", "SoundSystem: an empty sound name; it stays silent"},
      {"../pop",
       "SoundSystem: bad sound name '../pop' (letters, digits, '_' and '-' only, "
       "without the extension); it stays silent"},
      {"pop.wav",
       "SoundSystem: bad sound name 'pop.wav' (letters, digits, '_' and '-' only, "
       "without the extension); it stays silent"},
      {"trumpet", "SoundSystem: no sound 'trumpet' (no file " +
                      (folder.path() / "sounds" / "trumpet.wav").string() + "); it stays silent"},
  };
  // Each round has its own capture: two players and three plays must add up to one line.
  for (const Case& c : cases) {
    LogCapture log;
    SoundPlayer& player = MakePlayer(c.name);
    player.Play();
    player.Play();
    MakePlayer(c.name).Play();  // a second user of the same name hears nothing more either
    EXPECT_EQ(log.Count(), 1u) << c.name;
    EXPECT_TRUE(log.Has(LogLevel::Error, c.line)) << c.name;
    EXPECT_FALSE(sounds().IsLoaded(player.soundId())) << c.name;
  }
  // None of the four names gets as far as the backend.
  EXPECT_TRUE(backend.loads.empty());
  EXPECT_TRUE(backend.played.empty());
  for (SoundOutcome outcome : Outcomes())
    EXPECT_EQ(outcome, SoundOutcome::Silent);
}

TEST_F(SoundSystemTest, PlaysSoonerThanTheIntervalAreDropped) {
  SoundPlayer& fire = MakePlayer("pop");
  fire.minInterval = 0.1f;
  // Seconds before each play; the drop is measured from the last play that was heard.
  const float gaps[] = {0.0f, 0.05f, 0.04f, 0.02f, 0.1f, 0.3f};
  // With an interval of 0.1, the plays 0.05 and 0.05 + 0.04 = 0.09 seconds after the first are too
  // soon and the one at 0.11 is heard. The next gap is exactly 0.1, which is enough.
  const SoundOutcome expected[] = {SoundOutcome::Played,  SoundOutcome::TooSoon,
                                   SoundOutcome::TooSoon, SoundOutcome::Played,
                                   SoundOutcome::Played,  SoundOutcome::Played};
  world.Step(0.1f);
  for (float gap : gaps) {
    if (gap > 0.0f) world.Step(gap);
    fire.Play();
  }
  EXPECT_EQ(Outcomes(), std::vector<SoundOutcome>(std::begin(expected), std::end(expected)));
  // Another sound keeps its own clock.
  MakePlayer("coin").Play();
  EXPECT_EQ(Outcomes().back(), SoundOutcome::Played);
}

TEST_F(SoundSystemTest, PitchClimbsOverAQuickRunFromClipsMadeAtLoad) {
  SoundPlayer& pop =
      *world.CreateObject("Balloon").AddComponentWith<SoundPlayer>([](SoundPlayer& p) {
        p.sound = "pop";
        p.pitchRise = 2;
        p.pitchRiseSteps = 3;
        p.pitchRiseWindow = 0.3f;
      });
  // Every step is decoded when the player wakes; no play decodes.
  ASSERT_EQ(backend.loads.size(), 4u);
  const std::size_t loadsAtStart = backend.loads.size();
  const float gaps[] = {0.0f, 0.1f, 0.2f, 0.3f, 0.1f, 0.31f, 0.1f};
  world.Step(0.1f);
  for (float gap : gaps) {
    if (gap > 0.0f) world.Step(gap);
    pop.Play();
  }
  // The rise stops at 3 x 2 = 6, so the fifth play repeats 6. A gap of 0.3 still belongs to the
  // run, while 0.31 is past the window and starts again at 0.
  EXPECT_EQ(backend.played, (std::vector<int>{0, 2, 4, 6, 6, 0, 2}));
  EXPECT_EQ(backend.loads.size(), loadsAtStart);
  // Muted plays are dropped and do not carry the run on.
  sounds().SetMuted(true);
  // Muting also tells the backend to stop what is sounding.
  EXPECT_EQ(backend.stops, 1);
  world.Step(0.1f);
  pop.Play();
  EXPECT_EQ(Outcomes().back(), SoundOutcome::Muted);
  sounds().SetMuted(false);
  world.Step(0.1f);
  pop.Play();
  // The last heard play was at 2 semitones, 0.2 seconds ago and inside the 0.3 window, so this one
  // is at 4. Had the muted play counted, it would be 6.
  EXPECT_EQ(backend.played.back(), 4);
}

TEST_F(SoundSystemTest, APlayWithNoFreeVoiceIsDroppedAndANewBackendGetsTheLoadedSounds) {
  SoundPlayer& coin = MakePlayer("coin");
  backend.voiceFree = false;
  coin.Play();
  EXPECT_EQ(Outcomes().back(), SoundOutcome::NoVoice);

  RecordingBackend device;
  sounds().SetBackend(&device);
  // The coin is loaded into the new backend by the switch itself, before any play asks for it.
  ASSERT_EQ(device.loads.size(), 1u);
  EXPECT_EQ(device.loads[0].file, "coin.wav");
  world.Step(0.1f);
  coin.Play();
  EXPECT_EQ(device.played.size(), 1u);
  // device is local and dies at the end of the test, before the fixture's destructor runs, so it
  // is detached here.
  sounds().SetBackend(nullptr);
  EXPECT_FALSE(sounds().hasDevice());
}

TEST_F(SoundSystemTest, FilesWithImpossibleSettingsAreRefused) {
  RegisterAudioTypes(Registry::Get());
  struct Case {
    const char* fields;
    const char* fault;
  };
  // The third case would climb 5 x 6 = 30 semitones, past the limit of 24.
  const Case cases[] = {
      {R"("volume": 1.5)", "volume must be 0 to 1"},
      {R"("minInterval": -0.1)", "minInterval must be 0 seconds or more"},
      {R"("pitchRise": 5, "pitchRiseSteps": 6)",
       "pitchRise x pitchRiseSteps must stay within 24 semitones"},
      {R"("pitchRiseSteps": -1)", "pitchRiseSteps must be 0 or more"},
  };
  for (const Case& c : cases) {
    LogCapture log;
    ObjectBuilder builder(world, world.Service<AssetStore>());
    // The text stops inside the component, so each case's fields become its last keys before the
    // brackets close.
    const std::string text = std::string(R"({"name": "Speaker", "components": [{"type":
        "SoundPlayer", "sound": "pop", )") +
                             c.fields + "}]}";
    EXPECT_EQ(builder.Build(nlohmann::json::parse(text), "speaker.json", nullptr), nullptr);
    EXPECT_NE(builder.error().find(c.fault), std::string::npos) << builder.error();
  }
  ObjectBuilder builder(world, world.Service<AssetStore>());
  // Every value here is within its limits; the climb is 1 x 8 = 8 semitones.
  SceneObject* ok = builder.Build(
      R"({"name": "Speaker", "components": [{"type": "SoundPlayer", "sound": "pop",
          "volume": 0.5, "minInterval": 0.08, "pitchRise": 1, "pitchRiseSteps": 8}]})"_json,
      "speaker.json", nullptr);
  ASSERT_NE(ok, nullptr) << builder.error();
  EXPECT_EQ(sounds().NameOf(ok->GetComponent<SoundPlayer>()->soundId()), "pop");
}

}  // namespace
}  // namespace engine
