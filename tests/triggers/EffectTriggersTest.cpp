/*
 * Runs the effect components against a real engine::World that the tests step by hand, and reads
 * the result from materials, particle systems and a captured log. The shared fixture holds one
 * material with known start values and a factory for the blend component. A typical test makes a
 * component, steps one frame so that it starts, fires it and then compares values or routine
 * counts. The particle tests build on the same fixture with their own factory. The last two tests
 * go through the type registry instead, once field by field and once by loading a scene written to
 * the temp directory.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "core/ActionManager.h"
#include "engine/EngineTypes.h"
#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/camera/Camera.h"
#include "engine/core/Log.h"
#include "engine/fx/Material.h"
#include "engine/fx/MeshRenderer.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "triggers/DelayedCall.h"
#include "triggers/EffectTriggerTypes.h"
#include "triggers/MaterialFloatLerpTrigger.h"
#include "triggers/ParticleTrigger.h"
#include "triggers/PostProcessHeightFog.h"

using Core::ActionTriggers::MaterialFloatLerpTrigger;
using Core::ActionTriggers::ParticleTrigger;
using Core::Managers::ActionManager;
using engine::LogLevel;
using Param = MaterialFloatLerpTrigger::ParameterType;

namespace {

// A blend of 1 s thus takes ten steps of 0.1 progress, and one of 0.5 s takes five steps of 0.2;
// the expected numbers in the tests rest on this.
constexpr float kEffectFrame = 0.1f;  // 10 frames per second

// Members are built in the order they are declared: the scene exists before the hub is put into
// the world, and the log capture comes last, so what the earlier members log while being built is
// not counted.
class EffectTest : public ::testing::Test {
 protected:
  // Tests that run several cases in one body call this again by hand, because a finished blend
  // leaves its property at the target.
  void SetUp() override {
    material.SetFloat("_Amount", 1.0f);
    material.SetColor("_Tint", {1.0f, 0.0f, 0.0f, 1.0f});
    material.SetVector("_Offset", {0.0f, 0.0f, 0.0f, 1.0f});
  }

  // Fills in all three targets whatever the type is, so that parameterType and propertyName alone
  // decide which property moves. The world owns the component; a test that is done with it early
  // destroys its object.
  MaterialFloatLerpTrigger* MakeLerp(Param type, float duration, bool unscaled = false) {
    return world.CreateObject("Lerp").AddComponentWith<MaterialFloatLerpTrigger>(
        [&](MaterialFloatLerpTrigger& t) {
          t.eventName = "OnGameWin";
          t.parameterType = type;
          t.propertyName = type == Param::Float   ? "_Amount"
                           : type == Param::Color ? "_Tint"
                                                  : "_Offset";
          t.globalMaterial = &material;
          t.aimValue = 3.0f;
          t.aimValueColor = {0.0f, 1.0f, 0.0f, 0.5f};
          // Three numbers for a property of four: the blend has to supply the fourth itself, and
          // AtTarget expects it to be 0.
          t.aimValueVector = {2.0f, 4.0f, 6.0f};
          t.duration = duration;
          t.unscaledTime = unscaled;
        });
  }

  // How far the blend has gone, 0 to 1, by one channel of the property.
  float Progress(Param type) const {
    switch (type) {
      case Param::Float:
        // The float runs from 1 to 3, so a stored 1.2 gives (1.2 - 1) / 2 = 0.1.
        return (material.GetFloat("_Amount") - 1.0f) / 2.0f;
      case Param::Color:
        // Green runs from 0 to 1, so the channel is the progress as it stands.
        return material.GetColor("_Tint").g;
      case Param::Vector:
        return material.GetVector("_Offset").x / 2.0f;
    }
    // Reached only by a value outside the three enumerators; -1 lies outside the range of
    // progress, so the comparisons with it fail.
    return -1.0f;
  }

  // Compares exactly, since a blend has to end by storing the target and not a sum that comes
  // close to it. It looks at the whole value, so a wrong alpha or fourth component shows here
  // though Progress would miss it.
  bool AtTarget(Param type) const {
    switch (type) {
      case Param::Float:
        return material.GetFloat("_Amount") == 3.0f;
      case Param::Color:
        return material.GetColor("_Tint") == glm::vec4(0.0f, 1.0f, 0.0f, 0.5f);
      case Param::Vector:
        return material.GetVector("_Offset") == glm::vec4(2.0f, 4.0f, 6.0f, 0.0f);
    }
    return false;
  }

  engine::Material material;  // outlives the world, as shared assets do
  engine::World world;
  engine::Scene& scene = world.CreateScene("Main", 1);
  ActionManager* hub = world.CreateObject("Hub").AddComponent<ActionManager>();
  engine::LogCapture log;
};

// Counts the frames in which the material's version moved. The table also pins a difference
// between the types: with a duration of zero or less, Float writes nothing and stays at 1, while
// Color and Vector jump to the target in a single write.
TEST_F(EffectTest, BlendsStepOncePerFrameFromTheTriggerFrameAndEndOnTheExactTarget) {
  struct Case {
    Param type;
    float duration;
    float firstProgress;  // right after the trigger
    int writes;           // value changes in all, the trigger frame's included (0: none)
  };
  const Case cases[] = {
      {Param::Float, 1.0f, 0.1f, 10}, {Param::Float, 0.0f, 0.0f, 0},
      {Param::Float, -1.0f, 0.0f, 0}, {Param::Color, 1.0f, 0.1f, 10},
      {Param::Color, 0.0f, 1.0f, 1},  {Param::Vector, 0.5f, 0.2f, 5},
      {Param::Vector, 0.0f, 1.0f, 1}, {Param::Vector, -2.0f, 1.0f, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "type " << static_cast<int>(c.type) << " duration " << c.duration);
    // The material is shared by the cases, and the one before may have left this property at its
    // target.
    SetUp();
    auto* lerp = MakeLerp(c.type, c.duration);
    // Lets the component start before it is fired by hand. The version is read after this step, so
    // a write made while starting would not be counted as part of the blend.
    world.Step(kEffectFrame);
    const auto before = material.version();
    lerp->Trigger();
    // No frame has passed since the trigger, yet a blend of 1 s already stands at 0.1: the first
    // step is taken inside Trigger with the current frame's delta.
    EXPECT_NEAR(Progress(c.type), c.firstProgress, 1e-5f);
    int writes = material.version() != before ? 1 : 0;
    // Twenty frames are 2 s, twice the longest duration in the table, so a blend that kept writing
    // after its end would exceed the upper bound below.
    for (int frame = 0; frame < 20; ++frame) {
      const auto v = material.version();
      world.Step(kEffectFrame);
      if (material.version() != v) ++writes;
    }
    // Float sums of the step may land just short of 1 and need one step more.
    EXPECT_GE(writes, c.writes);
    // The one extra write is allowed for rounding only; a case that expects no writes gets no such
    // slack.
    EXPECT_LE(writes, c.writes == 0 ? 0 : c.writes + 1);
    EXPECT_EQ(AtTarget(c.type), c.writes > 0);
    // The next case uses the same world, so this component must not stay in it.
    world.DestroyNow(lerp->sceneObject());
  }
}

// The fourth component starts at 1, so finding 0 straight after the trigger shows that it is set
// outright and not blended down. The check on x shows that the blend really began.
TEST_F(EffectTest, VectorBlendWritesFourthComponentZeroFromTheFirstStep) {
  auto* lerp = MakeLerp(Param::Vector, 1.0f);
  world.Step(kEffectFrame);
  lerp->Trigger();
  EXPECT_EQ(material.GetVector("_Offset").w, 0.0f);
  EXPECT_GT(material.GetVector("_Offset").x, 0.0f);
}

// At time scale 0 the scaled delta is 0, so a scaled blend makes no progress however many frames
// pass. Fifteen frames are 1.5 s of real time, enough for the unscaled blend of 1 s to finish.
TEST_F(EffectTest, UnscaledBlendGoesOnUnderTimeScaleZeroAndScaledOneWaits) {
  for (const bool unscaled : {true, false}) {
    SCOPED_TRACE(unscaled ? "unscaled" : "scaled");
    SetUp();
    world.time().SetTimeScale(0.0f);
    auto* lerp = MakeLerp(Param::Color, 1.0f, unscaled);
    world.Step(kEffectFrame);
    lerp->Trigger();
    for (int frame = 0; frame < 15; ++frame)
      world.Step(kEffectFrame);
    EXPECT_EQ(AtTarget(Param::Color), unscaled);
    // An exact comparison works here: green is either still the 0 it began with or the stored
    // target of 1.
    EXPECT_EQ(Progress(Param::Color), unscaled ? 1.0f : 0.0f);
    world.DestroyNow(lerp->sceneObject());
  }
}

TEST_F(EffectTest, SecondTriggerDuringABlendRunsAlongsideTheFirst) {
  auto* lerp = MakeLerp(Param::Float, 1.0f);
  world.Step(kEffectFrame);
  // Taken after the start step, so that routines already running are part of the baseline and the
  // checks below count blends alone.
  const std::size_t idle = world.routineCount();
  lerp->Trigger();
  for (int frame = 0; frame < 5; ++frame)
    world.Step(kEffectFrame);
  // The first blend has taken six steps by now, one in Trigger and five in the loop, so the value
  // is near 1 + 0.6 * 2 = 2.2.
  lerp->Trigger();  // starts from the half-way value
  // Two more than idle, not one: the second trigger neither restarts nor replaces the first blend.
  EXPECT_EQ(world.routineCount(), idle + 2);
  for (int frame = 0; frame < 20; ++frame)
    world.Step(kEffectFrame);
  // Both routines must have ended. The exact target afterwards shows that the overlap leaves no
  // remainder behind.
  EXPECT_EQ(world.routineCount(), idle);
  EXPECT_TRUE(AtTarget(Param::Float));
}

// The step before the raise is needed because the component connects to its event when it starts.
// Nothing is stepped after the raise, so the handler must run, and take the first blend step,
// within Raise itself.
TEST_F(EffectTest, NamedEventStartsTheBlend) {
  MakeLerp(Param::Float, 1.0f);
  world.Step(kEffectFrame);
  hub->OnGameWin.Raise();
  EXPECT_NEAR(Progress(Param::Float), 0.1f, 1e-5f);
}

TEST_F(EffectTest, RendererModeChangesOnlyThatRenderersOwnMaterial) {
  auto& shape = world.CreateObject("Shape");
  auto* renderer = shape.AddComponent<engine::MeshRenderer>();
  renderer->SetSharedMaterial(&material);
  // The control: it shares the material with the blended renderer and must keep reading 1.
  auto* other = world.CreateObject("Other").AddComponent<engine::MeshRenderer>();
  other->SetSharedMaterial(&material);
  auto* lerp = MakeLerp(Param::Float, 0.5f);
  // MakeLerp has also set globalMaterial, so it is the mode, not a missing material, that must
  // steer the writes to the renderer.
  lerp->mode = MaterialFloatLerpTrigger::Mode::MeshRenderer;
  lerp->meshRenderer = renderer;
  world.Step(kEffectFrame);
  lerp->Trigger();
  for (int frame = 0; frame < 10; ++frame)
    world.Step(kEffectFrame);
  EXPECT_EQ(renderer->material().GetFloat("_Amount"), 3.0f);
  // The shared material stays as it was, so the renderer must have blended a copy of its own.
  EXPECT_EQ(material.GetFloat("_Amount"), 1.0f);
  EXPECT_EQ(other->material().GetFloat("_Amount"), 1.0f);
}

// No renderer is assigned in any pass and the global material is taken away, so each mode finds
// nothing to work on.
TEST_F(EffectTest, MissingMaterialOrRendererIsReportedAndBlendsNothing) {
  for (const auto mode : {MaterialFloatLerpTrigger::Mode::GlobalMaterial,
                          MaterialFloatLerpTrigger::Mode::MeshRenderer,
                          MaterialFloatLerpTrigger::Mode::SkinnedMeshRenderer}) {
    auto* lerp = MakeLerp(Param::Float, 1.0f);
    lerp->globalMaterial = nullptr;
    lerp->mode = mode;
    world.Step(kEffectFrame);
    // The components of earlier passes are still in the world, so both baselines, routines and
    // log, are taken afresh for each mode.
    const std::size_t routines = world.routineCount();
    log.Clear();
    lerp->Trigger();
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    // An unchanged count shows that the blend was refused in Trigger and not started and then
    // dropped.
    EXPECT_EQ(world.routineCount(), routines);
  }
}

// After the trigger and three steps the blend of 1 s would be at about 0.4, so a routine count
// back at idle can only mean that it ended early. Two steps are left for the removal and for the
// blend to notice it.
TEST_F(EffectTest, RendererDestroyedDuringABlendEndsIt) {
  auto& shape = world.CreateObject("Shape");
  auto* renderer = shape.AddComponent<engine::MeshRenderer>();
  auto* lerp = MakeLerp(Param::Color, 1.0f);
  lerp->mode = MaterialFloatLerpTrigger::Mode::MeshRenderer;
  lerp->meshRenderer = renderer;
  world.Step(kEffectFrame);
  const std::size_t idle = world.routineCount();
  lerp->Trigger();
  world.Step(kEffectFrame);
  world.Destroy(shape);
  world.Step(kEffectFrame);
  world.Step(kEffectFrame);
  EXPECT_EQ(world.routineCount(), idle);
}

class ParticleTriggerTest : public EffectTest {
 protected:
  // Puts two systems on the trigger's own object and one on a child, to tell the reach of the two
  // modes apart. Autoplay and timed emission are off, so any particle that is counted comes from a
  // burst. The systems are added before the trigger, which has its list filled as soon as it is
  // made.
  ParticleTrigger* MakeParticles(ParticleTrigger::Mode mode, int emitCount) {
    auto& object = world.CreateObject("Sparks");
    for (int i = 0; i < 2; ++i) {
      systems.push_back(object.AddComponentWith<engine::ParticleSystem>([](auto& p) {
        p.playOnAwake = false;
        p.rateOverTime = 0.0f;
      }));
    }
    auto& child = world.CreateObject("Child", &object.transform());
    childSystem = child.AddComponentWith<engine::ParticleSystem>([](auto& p) {
      p.playOnAwake = false;
      p.rateOverTime = 0.0f;
    });
    return object.AddComponentWith<ParticleTrigger>([&](ParticleTrigger& t) {
      t.eventName = "OnLevelChanged";
      t.mode = mode;
      t.emitCount = emitCount;
    });
  }
  std::vector<engine::ParticleSystem*> systems;
  engine::ParticleSystem* childSystem = nullptr;
};

// Two raises with an emitCount of 1 give two particles per system. The event's own number plays no
// part: raising 4 does not emit four, and raising 0 still emits one.
TEST_F(ParticleTriggerTest, EmitBurstsEachSystemOnItsOwnObjectPerRaise) {
  ParticleTrigger* trigger = MakeParticles(ParticleTrigger::Mode::Emit, 1);
  EXPECT_EQ(trigger->particles.size(), 2u);
  world.Step(kEffectFrame);
  hub->OnLevelChanged.Raise(4);
  hub->OnLevelChanged.Raise(0);
  for (auto* p : systems)
    EXPECT_EQ(p->particleCount(), 2);
  EXPECT_EQ(childSystem->particleCount(), 0);
}

// The emit count of 1 is ignored in this mode: with a rate of 0 the systems play but hold no
// particles.
TEST_F(ParticleTriggerTest, PlayStartsEverySystemOfTheEffectChildrenIncluded) {
  ParticleTrigger* trigger = MakeParticles(ParticleTrigger::Mode::Play, 1);
  world.Step(kEffectFrame);
  trigger->Trigger();
  for (auto* p : systems) {
    EXPECT_TRUE(p->isPlaying());
    EXPECT_EQ(p->particleCount(), 0);
  }
  EXPECT_TRUE(childSystem->isPlaying());
}

TEST_F(EffectTest, HeightFogKeepsInverseViewProjectionOfItsCameraAndAddsTheDepthFlag) {
  engine::Material fog("HeightFog");
  auto& rig = world.CreateObject("Main Camera");
  auto* camera = rig.AddComponent<engine::Camera>();
  // Starts with another flag set, so that the test can tell adding the depth flag from overwriting
  // the mode.
  camera->depthTextureMode = engine::Camera::kDepthTextureNormals;
  rig.AddComponentWith<Helpers::PostProcessHeightFog>([&](Helpers::PostProcessHeightFog& f) {
    f.camera = camera;
    f.material = &fog;
  });
  world.Step(kEffectFrame);
  EXPECT_EQ(camera->depthTextureMode,
            engine::Camera::kDepthTextureNormals | engine::Camera::kDepthTextureDepth);
  EXPECT_EQ(fog.GetMatrix("_Matrix_Inv_VP"), camera->GetInverseViewProjectionMatrix(true));

  // Moving the rig changes the view matrix, so a matrix stored once at the start would no longer
  // match after the next step.
  rig.transform().SetPosition({0.0f, 5.0f, -3.0f});
  world.Step(kEffectFrame);
  EXPECT_EQ(fog.GetMatrix("_Matrix_Inv_VP"), camera->GetInverseViewProjectionMatrix(true));
  // Rules out that the two sides agree merely because both are identity.
  EXPECT_NE(fog.GetMatrix("_Matrix_Inv_VP"), glm::mat4(1.0f));
  // The fog material is a local and dies before the fixture's world, so the component that holds
  // its address has to go first.
  world.DestroyNow(rig);
}

TEST_F(EffectTest, HeightFogWithoutMaterialIsReported) {
  auto& rig = world.CreateObject("Main Camera");
  rig.AddComponent<engine::Camera>();
  rig.AddComponent<Helpers::PostProcessHeightFog>();
  world.Step(kEffectFrame);
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

// Feeds the initial value registered for a field back through that field's own reader. It checks
// that the reader accepts the value, so a default written in the wrong form, such as a name its
// enum does not know, is caught.
TEST(EffectTypesTest, EveryRegisteredFieldReadsItsOwnInitialValue) {
  auto& registry = engine::Registry::Get();
  engine::RegisterEngineTypes(registry);
  RegisterEffectTriggerTypes(registry);
  for (const char* name :
       {"MaterialFloatLerpTrigger", "ParticleTrigger", "PostProcessHeightFog", "MaterialGenerator",
        "DelayedCall", "MultiCommandPerFrame", "TimeScaleController"}) {
    const engine::TypeInfo* type = registry.Find(name);
    ASSERT_NE(type, nullptr) << name;
    // The registry hands out an untyped pointer, which cannot be deleted directly; it has to go
    // back to the destroy function of the same type.
    void* instance = type->create();
    for (const engine::FieldInfo& field : type->fields) {
      // A new context for each field keeps the error of one field out of the message of the next.
      engine::ReadContext ctx;
      if (field.initial.is_null()) continue;
      EXPECT_TRUE(field.read(instance, field.initial, ctx))
          << name << "." << field.name << ": " << ctx.error();
    }
    type->destroy(instance);
  }
}

// Loads without stepping a frame, so the values checked are those the loader wrote, before a
// component has started.
TEST(EffectTypesTest, DesignerFieldsLoadFromASceneFile) {
  namespace fs = std::filesystem;
  auto& registry = engine::Registry::Get();
  engine::RegisterEngineTypes(registry);
  RegisterEffectTriggerTypes(registry);
  // The process id keeps test runs that go on side by side out of each other's directory.
  const fs::path root = fs::temp_directory_path() / ("ff_effects_" + std::to_string(::getpid()));
  fs::remove_all(root);
  fs::create_directories(root);
  // The stream is a temporary and closes at the end of the statement, so the file is complete
  // before the loader opens it.
  std::ofstream(root / "glow.json") << R"({ "type": "Material", "floats": { "_Glow": 0.5 } })";
  std::ofstream(root / "main.json") << R"({
    "name": "Main",
    "objects": [
      { "name": "Shape", "components": [ { "type": "MeshRenderer" } ] },
      { "name": "Effects", "components": [
        { "type": "MaterialFloatLerpTrigger", "eventName": "OnGameWin", "propertyName": "_Tint",
          "parameterType": "Color", "mode": "MeshRenderer", "meshRenderer": "Shape",
          "globalMaterial": "glow.json", "aimValueColor": [0, 1, 0, 1], "duration": 0.75,
          "unscaledTime": true },
        { "type": "ParticleTrigger", "eventName": "OnGameWin", "mode": "Emit", "emitCount": 3 },
        { "type": "DelayedCall", "delay": 1.5 } ] }
    ] })";
  {
    engine::World world;
    // The root comes before loading, since the scene and the material it names are given relative
    // to it.
    world.Service<engine::AssetStore>().SetRoot(root);
    engine::LogCapture log;
    engine::ObjectBuilder builder(world, world.Service<engine::AssetStore>());
    ASSERT_NE(builder.LoadScene("main.json"), nullptr) << builder.error();
    engine::SceneObject* effects = world.FindObject("Effects");
    ASSERT_NE(effects, nullptr);
    auto* lerp = effects->GetComponent<MaterialFloatLerpTrigger>();
    ASSERT_NE(lerp, nullptr);
    EXPECT_EQ(lerp->parameterType, Param::Color);
    EXPECT_EQ(lerp->mode, MaterialFloatLerpTrigger::Mode::MeshRenderer);
    // The file names just an object, "Shape"; the loader has to turn that into the MeshRenderer on
    // it.
    EXPECT_EQ(lerp->meshRenderer.Get(),
              world.FindObject("Shape")->GetComponent<engine::MeshRenderer>());
    ASSERT_NE(lerp->globalMaterial, nullptr);
    EXPECT_EQ(lerp->globalMaterial->GetFloat("_Glow"), 0.5f);
    EXPECT_EQ(lerp->aimValueColor, glm::vec4(0.0f, 1.0f, 0.0f, 1.0f));
    EXPECT_FLOAT_EQ(lerp->duration, 0.75f);
    EXPECT_TRUE(lerp->unscaledTime);
    auto* particles = effects->GetComponent<ParticleTrigger>();
    ASSERT_NE(particles, nullptr);
    EXPECT_EQ(particles->mode, ParticleTrigger::Mode::Emit);
    EXPECT_EQ(particles->emitCount, 3);
    EXPECT_FLOAT_EQ(effects->GetComponent<Helpers::DelayedCall>()->delay, 1.5f);
  }
  // The block above has ended the world by now, so nothing loaded from the directory is still
  // alive when it is deleted.
  fs::remove_all(root);
}

}  // namespace
