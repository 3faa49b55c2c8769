/*
 * Steps particle systems through a World by chosen time steps and checks particle counts, motion,
 * state and the stop event. Make builds the usual subject, quieted so that only what a test
 * switches on adds or moves particles. A test then calls Emit, Play or Stop directly, or steps the
 * world, and reads the result back from the system. Tests that loop over cases share one World
 * between passes, so they destroy the system at the end of a pass.
 */
#include <gtest/gtest.h>

#include <vector>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/fx/FxTypes.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/Rotation.h"
#include "engine/scene/World.h"

namespace engine {
namespace {

using Configure = void (*)(ParticleSystem&);

class ParticleSystemTest : public ::testing::Test {
 protected:
  // A still emitter whose particles live long: counts change only by emission.
  ParticleSystem& Make(Configure configure = nullptr) {
    auto& object = world.CreateObject("Sparks");
    return *object.AddComponentWith<ParticleSystem>([&](ParticleSystem& ps) {
      ps.startSpeed = 0.0f;
      ps.startLifetime = 100.0f;
      ps.rateOverTime = 0.0f;
      // Runs last, so a test can override the three values above. It also runs while the component
      // is being added, early enough for the duration check made at that moment to see its values.
      if (configure != nullptr) configure(ps);
    });
  }
  void Run(int frames, float delta) {
    for (int i = 0; i < frames; ++i)
      world.Step(delta);
  }

  World world;
};

TEST_F(ParticleSystemTest, RateOverTimeEmitsThatManyPerSecond) {
  struct Case {
    float rate;
    float delta;
    int frames;
    int expected;
  };
  // At 20 per second a step of 1/60 s is worth a third of a particle. The fraction has to be kept
  // between steps, or 60 steps would emit none instead of 20.
  const Case cases[] = {
      {20.0f, 0.25f, 8, 40},          // 2 s in even steps
      {20.0f, 1.0f / 60.0f, 60, 20},  // 1 s in frame-sized steps: fractions carry over
      {3.0f, 0.1f, 10, 3},            // less than one per frame
      {0.0f, 0.1f, 10, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "rate " << c.rate << " delta " << c.delta);
    ParticleSystem& ps = Make();
    ps.rateOverTime = c.rate;
    Run(c.frames, c.delta);
    // One off is allowed: sums of fractions such as 1/60 or 0.1 can leave the last particle just
    // short of due.
    EXPECT_NEAR(ps.particleCount(), c.expected, 1);
    world.Destroy(ps.sceneObject());
  }
}

TEST_F(ParticleSystemTest, MaxParticlesCapsEveryWayOfAdding) {
  ParticleSystem& ps = Make([](ParticleSystem& p) {
    p.maxParticles = 5;
    p.rateOverTime = 100.0f;
    p.startLifetime = 0.5f;
  });
  ps.Emit(10);
  EXPECT_EQ(ps.particleCount(), 5);
  // At 100 per second 10 more are due in this step, while the 5 present still have 0.4 s to live.
  world.Step(0.1f);
  EXPECT_EQ(ps.particleCount(), 5);  // the rate finds no room either

  std::vector<Particle> many(8);
  LogCapture log;
  ps.SetParticles(many);
  EXPECT_EQ(ps.particleCount(), 5);
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "ParticleSystem 'Sparks': SetParticles gave 8 particles, more than "
                      "maxParticles 5; the first 5 are kept"));

  // Once those die (after 1 s) the rate fills the room again, with its own short-lived ones.
  Run(11, 0.1f);
  ASSERT_EQ(ps.particleCount(), 5);
  for (const Particle& p : ps.particles())
    EXPECT_LE(p.remainingLifetime, 0.5f);
}

TEST_F(ParticleSystemTest, GetAndSetParticlesRoundTripEveryField) {
  ParticleSystem& ps = Make();
  ps.Emit(3);
  std::vector<Particle> batch;
  // Fills the vector to the live count and returns that count. The batch is a copy, so the edits
  // below reach the system only through SetParticles.
  ASSERT_EQ(ps.GetParticles(batch), 3);
  ASSERT_EQ(batch.size(), 3u);

  batch[0].position = {1, 2, 3};
  batch[0].velocity = {0, 0, 4};
  batch[0].startSize = 2.0f;
  batch[0].startColor = {1, 0, 0, 1};
  batch[0].startLifetime = 2.0f;
  batch[0].remainingLifetime = 1.0f;
  batch[1].remainingLifetime = 0.0f;  // dies at the next step
  ps.SetParticles(batch, 2);          // the third is dropped

  std::vector<Particle> back;
  ASSERT_EQ(ps.GetParticles(back), 2);
  EXPECT_EQ(back[0].position, glm::vec3(1, 2, 3));
  EXPECT_EQ(back[0].velocity, glm::vec3(0, 0, 4));
  EXPECT_EQ(back[0].startSize, 2.0f);
  EXPECT_EQ(back[0].startColor, glm::vec4(1, 0, 0, 1));
  EXPECT_EQ(back[0].remainingLifetime, 1.0f);
  EXPECT_EQ(back[0].startLifetime, 2.0f);

  // At velocity 4 the step moves z from 3 to 3 + 4 × 0.25 = 4 and takes the life from 1 to 0.75.
  // The particle with no life left was accepted by SetParticles and goes only now.
  world.Step(0.25f);
  ASSERT_EQ(ps.GetParticles(back), 1);
  EXPECT_EQ(back[0].position, glm::vec3(1, 2, 4));
  EXPECT_EQ(back[0].remainingLifetime, 0.75f);
  EXPECT_EQ(back[0].size, 2.0f);

  LogCapture log;
  // The batch still holds 3 particles, so 3 is what a count of 7 can give.
  ps.SetParticles(batch, 7);  // more than given: all given are used, with an error
  EXPECT_EQ(ps.particleCount(), 3);
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

TEST_F(ParticleSystemTest, StopLetsParticlesLiveOutAndClearingStopRemovesThem) {
  struct Case {
    ParticleStopBehavior behavior;
    int countAfterStop;
  };
  for (const Case& c : {Case{ParticleStopBehavior::StopEmitting, 10},
                        Case{ParticleStopBehavior::StopEmittingAndClear, 0}}) {
    SCOPED_TRACE(static_cast<int>(c.behavior));
    ParticleSystem& ps = Make([](ParticleSystem& p) {
      p.rateOverTime = 10.0f;
      p.startLifetime = 2.0f;
    });
    int stopped = 0;
    ps.OnStopped.Add([&](ParticleSystem&) { ++stopped; });
    // One second at 10 per second; with a life of 2 s none has died yet.
    Run(10, 0.1f);
    ASSERT_EQ(ps.particleCount(), 10);

    ps.Stop(c.behavior);
    EXPECT_FALSE(ps.isPlaying());
    EXPECT_EQ(ps.particleCount(), c.countAfterStop);
    world.Step(0.1f);
    EXPECT_LE(ps.particleCount(), c.countAfterStop);  // no new ones
    // Clearing leaves nothing alive, so the event has come by now; otherwise it waits for the last
    // particle.
    EXPECT_EQ(stopped, c.countAfterStop == 0 ? 1 : 0);

    // The clock reaches 1 + 0.1 + 2 = 3.1 s, past the end of a particle born at 1 s with 2 s to
    // live.
    Run(20, 0.1f);
    EXPECT_EQ(ps.particleCount(), 0);
    EXPECT_FALSE(ps.isAlive());
    EXPECT_EQ(stopped, 1);  // once, when the last particle died

    ps.Play();  // plays again from a new cycle
    world.Step(0.1f);
    EXPECT_EQ(ps.particleCount(), 1);
    world.Destroy(ps.sceneObject());
  }
}

TEST_F(ParticleSystemTest, WorldSpaceParticlesStayBehindLocalOnesFollowTheObject) {
  struct Case {
    ParticleSimulationSpace space;
    glm::vec3 worldAfterMove;
  };
  // Both particles travel 1 unit along +z in 4 × 0.25 s. The object shifts by 5 halfway through,
  // and only the locally simulated particle is carried along.
  for (const Case& c : {Case{ParticleSimulationSpace::World, {0, 0, 1}},
                        Case{ParticleSimulationSpace::Local, {5, 0, 1}}}) {
    SCOPED_TRACE(static_cast<int>(c.space));
    ParticleSystem& ps = Make([](ParticleSystem& p) {
      p.shape.radius = 0.0f;  // from the object's origin straight along +z
      p.shape.angle = 0.0f;
      p.startSpeed = 1.0f;
    });
    ps.simulationSpace = c.space;
    ps.Emit(1);
    Run(2, 0.25f);
    ps.transform().SetPosition({5, 0, 0});
    Run(2, 0.25f);

    const glm::vec3 simulated = ps.particles()[0].position;
    // A w of 1 lets the matrix's translation count; in Local space that is where the 5 comes from.
    const glm::vec3 inWorld = glm::vec3(ps.simulationToWorldMatrix() * glm::vec4(simulated, 1));
    EXPECT_NEAR(glm::distance(inWorld, c.worldAfterMove), 0.0f, 1e-5f);
    world.Destroy(ps.sceneObject());
  }
}

TEST_F(ParticleSystemTest, GravityPullsDownTheWorldInEitherSpace) {
  for (auto space : {ParticleSimulationSpace::World, ParticleSimulationSpace::Local}) {
    SCOPED_TRACE(static_cast<int>(space));
    ParticleSystem& ps = Make([](ParticleSystem& p) { p.gravityModifier = 1.0f; });
    ps.simulationSpace = space;
    ps.transform().SetRotation(Euler({0, 0, 90}));  // the object's own down is world +x
    ps.Emit(1);
    world.Step(0.25f);
    // The mat3 drops the translation, since a velocity has no place. With the start speed of 0
    // from Make, what remains is gravity alone: −9.81 × 0.25, about −2.45 along y.
    const glm::vec3 velocity = glm::mat3(ps.simulationToWorldMatrix()) * ps.particles()[0].velocity;
    EXPECT_NEAR(velocity.y, -9.81f * 0.25f, 1e-4f);
    // Gravity applied along the object's own axes would show up here.
    EXPECT_NEAR(velocity.x, 0.0f, 1e-4f);
    world.Destroy(ps.sceneObject());
  }
}

TEST_F(ParticleSystemTest, BurstsFireOnceEveryCycle) {
  ParticleSystem& ps = Make([](ParticleSystem& p) {
    p.duration = 1.0f;
    // One cycle brings 3 at 0 s and 2 each at 0.5 and 0.75 s, 7 in all.
    p.bursts = {{.time = 0.0f, .count = 3},
                {.time = 0.5f, .count = 2, .cycles = 2, .interval = 0.25f}};
  });
  world.Step(0.25f);
  EXPECT_EQ(ps.particleCount(), 3);  // the burst at 0 fires in the first frame
  // The clock now stands at 1 s, yet the next cycle's burst at 0 has not fired: a step covers its
  // start time but not its end. Quarter seconds add up without rounding, so the boundary is exact.
  Run(3, 0.25f);
  EXPECT_EQ(ps.particleCount(), 7);  // and 0.5, 0.75
  Run(4, 0.25f);
  EXPECT_EQ(ps.particleCount(), 14);  // the second cycle, each burst once
}

TEST_F(ParticleSystemTest, PlayWhileEmittingStartsTheCycleAgainButReEnablingGoesOn) {
  ParticleSystem& ps = Make([](ParticleSystem& p) {
    p.duration = 10.0f;
    p.bursts = {{.time = 0.0f, .count = 3}};
  });
  world.Step(0.25f);
  ASSERT_EQ(ps.particleCount(), 3);
  ps.Play();  // still emitting: the burst at 0 fires again
  world.Step(0.25f);
  EXPECT_EQ(ps.particleCount(), 6);
  // 0.25 and not 0.5, because Play set the clock back to 0.
  EXPECT_FLOAT_EQ(ps.systemTime(), 0.25f);

  ps.SetEnabled(false);
  ps.SetEnabled(true);  // playOnAwake, but it was frozen mid-cycle: no new burst
  world.Step(0.25f);
  EXPECT_EQ(ps.particleCount(), 6);
  EXPECT_FLOAT_EQ(ps.systemTime(), 0.5f);
}

TEST_F(ParticleSystemTest, AnEffectOfSeveralSystemsPlaysAndStopsAsOne) {
  // With playOnAwake off, a system found playing below was started by the calls under test.
  auto quiet = [](ParticleSystem& p) {
    p.playOnAwake = false;
    p.rateOverTime = 10.0f;
  };
  SceneObject& effect = world.CreateObject("Effect");
  auto* main = effect.AddComponentWith<ParticleSystem>(quiet);
  auto* second = effect.AddComponentWith<ParticleSystem>(quiet);
  SceneObject& child = world.CreateObject("Sparks", &effect.transform());
  auto* sparks = child.AddComponentWith<ParticleSystem>(quiet);
  auto* deeper =
      world.CreateObject("Smoke", &child.transform()).AddComponentWith<ParticleSystem>(quiet);
  SceneObject& hidden = world.CreateObject("Hidden", &effect.transform());
  auto* off = hidden.AddComponentWith<ParticleSystem>(quiet);
  hidden.SetActive(false);
  auto* elsewhere = world.CreateObject("Elsewhere").AddComponentWith<ParticleSystem>(quiet);

  main->PlayWithChildren();
  for (ParticleSystem* p : {main, second, sparks, deeper})
    EXPECT_TRUE(p->isPlaying()) << p->sceneObject().name();
  EXPECT_FALSE(off->isPlaying()) << "inactive parts stay as they are";
  EXPECT_FALSE(elsewhere->isPlaying());

  main->StopWithChildren();
  for (ParticleSystem* p : {main, second, sparks, deeper})
    EXPECT_FALSE(p->isEmitting()) << p->sceneObject().name();

  ParticleSystem::PlayAll(child);  // a copy of an effect, played from its root object
  EXPECT_TRUE(sparks->isEmitting());
  EXPECT_TRUE(deeper->isEmitting());
  // Playing goes down the tree and not up: Effect is the parent of the object played.
  EXPECT_FALSE(main->isEmitting());
}

TEST_F(ParticleSystemTest, ATooShortDurationIsReportedWithTheLimitInItsShortForm) {
  // Created before the system, as the duration is checked while the component is added, without a
  // step.
  LogCapture log;
  Make([](ParticleSystem& p) { p.duration = 0.0f; });
  EXPECT_TRUE(log.Has(LogLevel::Error,
                      "ParticleSystem 'Sparks': duration must be at least 0.01 s; using that"));
}

TEST_F(ParticleSystemTest, NonLoopingSystemEndsAndRunsItsStopActionOnce) {
  ParticleSystem& ps = Make([](ParticleSystem& p) {
    p.looping = false;
    p.duration = 0.5f;
    p.startLifetime = 0.5f;
    p.bursts = {{.time = 0.0f, .count = 4}};
    p.stopAction = ParticleStopAction::Destroy;
  });
  int stopped = 0;
  ps.OnStopped.Add([&](ParticleSystem&) { ++stopped; });
  // The Ref turns false once its object is destroyed. After the last step ps refers to a destroyed
  // component, so only this Ref and the counter are read then.
  const Ref<SceneObject> object(&ps.sceneObject());

  world.Step(0.25f);
  EXPECT_TRUE(ps.isPlaying());
  EXPECT_EQ(ps.particleCount(), 4);
  // The clock reaches the duration of 0.5 s here. The next step takes it to 0.8 s, by when the 4
  // particles have outlived their 0.5 s.
  world.Step(0.25f);
  EXPECT_FALSE(ps.isEmitting());  // the cycle is over
  EXPECT_TRUE(ps.isPlaying());    // while its particles live
  world.Step(0.3f);
  EXPECT_EQ(stopped, 1);
  EXPECT_FALSE(object);  // destroyed at the end of that frame
}

TEST_F(ParticleSystemTest, UnscaledSystemsRunUnderATimeScaleOfZero) {
  for (bool unscaled : {false, true}) {
    SCOPED_TRACE(unscaled);
    ParticleSystem& ps = Make([](ParticleSystem& p) { p.rateOverTime = 10.0f; });
    ps.useUnscaledTime = unscaled;
    world.time().SetTimeScale(0.0f);
    Run(10, 0.1f);
    // Ten steps of 0.1 s at 10 per second give 10 particles; scaled by 0 they give none.
    EXPECT_NEAR(ps.particleCount(), unscaled ? 10 : 0, 1);
    // Both passes share the world, so the scale goes back before the next one.
    world.time().SetTimeScale(1.0f);
    world.Destroy(ps.sceneObject());
  }
}

TEST_F(ParticleSystemTest, DisabledSystemFreezesUntilEnabledAgain) {
  ParticleSystem& ps = Make([](ParticleSystem& p) { p.rateOverTime = 10.0f; });
  Run(5, 0.1f);
  ps.SetEnabled(false);
  Run(5, 0.1f);
  EXPECT_EQ(ps.particleCount(), 5);
  ps.SetEnabled(true);
  Run(5, 0.1f);
  // Had the disabled half second been made up for, this would be 15.
  EXPECT_EQ(ps.particleCount(), 10);
}

TEST_F(ParticleSystemTest, LoadsFromAFileAndRefusesABadRange) {
  // The builder needs the type names of the file registered, so this comes before Build.
  RegisterFxTypes(Registry::Get());
  ObjectBuilder builder(world, world.Service<AssetStore>());
  const nlohmann::json node = R"({
    "name": "Hit",
    "components": [ { "type": "ParticleSystem", "startSpeed": [1, 3], "startSize": 0.5,
      "simulationSpace": "World", "stopAction": "Destroy", "bursts": [ { "count": 12 } ],
      "shape": { "type": "Sphere", "radius": 0.25 },
      "renderer": { "renderMode": "Mesh", "tint": "#FF8000FF" } } ] })"_json;
  SceneObject* hit = builder.Build(node, "hit.json", nullptr);
  ASSERT_NE(hit, nullptr) << builder.error();
  const auto* ps = hit->GetComponent<ParticleSystem>();
  // A list of two numbers gives the ends of a range; a single number, as for startSize, gives a
  // range of that one value.
  EXPECT_EQ(ps->startSpeed, FloatRange(1.0f, 3.0f));
  EXPECT_EQ(ps->startSize, FloatRange(0.5f));
  EXPECT_EQ(ps->simulationSpace, ParticleSimulationSpace::World);
  EXPECT_EQ(ps->shape.type, ParticleShapeType::Sphere);
  ASSERT_EQ(ps->bursts.size(), 1u);
  EXPECT_EQ(ps->bursts[0].count, 12);
  EXPECT_EQ(ps->renderer.renderMode, ParticleRenderMode::Mesh);
  // Colour bytes are divided by 255, and hex 80 is 128.
  EXPECT_EQ(ps->renderer.tint, glm::vec4(1.0f, 128.0f / 255.0f, 0.0f, 1.0f));

  world.Step(0.1f);
  for (const Particle& p : ps->particles()) {
    // The length is checked and not one axis, as a sphere sends particles out in different
    // directions. The margin below allows for rounding.
    const float speed = glm::length(p.velocity);
    EXPECT_GE(speed, 1.0f - 1e-4f);
    EXPECT_LE(speed, 3.0f + 1e-4f);
  }

  LogCapture log;
  const nlohmann::json bad = R"({ "name": "Bad",
    "components": [ { "type": "ParticleSystem", "startLifetime": [1, 2, 3] } ] })"_json;
  // One refused value fails the whole object. The error leads with the file name passed to Build,
  // then the object, the component and the field.
  EXPECT_EQ(builder.Build(bad, "bad.json", nullptr), nullptr);
  EXPECT_EQ(
      builder.error(),
      "bad.json: Bad: ParticleSystem.startLifetime: expected a list of 2 numbers, got a list");
}

}  // namespace
}  // namespace engine
