/*
 * Checks that pickups change the player's nail look, show on their own bodies what they give, and
 * vanish once taken, and that a new level restores the starting look. The fixture parks a
 * kinematic player with a NailVisualController far from the pickups and moves it onto one to take
 * it, so contacts come from real world steps. Results are read in two places: the controller's
 * live NailVisual record and the material of the cosmetic nail's active shape. CollectibleNailTest
 * reuses the same player for pickups that give a shape instead of a colour or texture.
 */
#include "gameplay/nails/VisualPickup.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/ActionManager.h"
#include "engine/core/Log.h"
#include "engine/fx/Material.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/Rigidbody.h"
#include "engine/scene/World.h"
#include "gameplay/nails/CollectibleNail.h"
#include "gameplay/nails/FingerNail.h"
#include "gameplay/nails/NailVisualController.h"

namespace {

constexpr float kPickupFrame = 0.02f;
const glm::vec4 kBaseColor{0.9f, 0.8f, 0.7f, 1};
const glm::vec4 kRed{1, 0, 0, 1}, kBlue{0, 0, 1, 1};

class VisualPickupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    hub = world.CreateObject("hub").AddComponent<Core::Managers::ActionManager>();
    cosmetic = &MakeCosmeticNail();
    engine::SceneObject& player = world.CreateObject("player");
    player.SetTag("Player");
    player.transform().SetPosition({0, 0, -50});
    player.AddComponentWith<engine::Rigidbody>([](engine::Rigidbody& b) { b.isKinematic = true; });
    player.AddComponentWith<engine::BoxCollider>([](engine::BoxCollider& c) {
      c.size = {0.5f, 0.5f, 0.5f};
    });
    // With playOnAwake off, the particle plays only when something starts it, so isPlaying can
    // stand as proof of an upgrade. It must exist before the controller below, whose setup stores
    // the pointer.
    particle = player.AddComponentWith<engine::ParticleSystem>(
        [](engine::ParticleSystem& p) { p.playOnAwake = false; });
    looks = player.AddComponentWith<NailVisualController>([&](NailVisualController& c) {
      c.baseColor = kBaseColor;
      c.cosmeticNails = {cosmetic};
      c.upgradeParticle = particle;
    });
    world.Step(kPickupFrame);
  }

  // Builds a nail with three shapes, shape0 to shape2. The number in the name is the position in
  // nailTypes, so tests can tell from the name which index is active.
  FingerNail& MakeCosmeticNail() {
    engine::SceneObject& o = world.CreateObject("cosmetic");
    o.AddComponent<engine::BoxCollider>();
    std::vector<engine::Ref<engine::SceneObject>> variants;
    for (int i = 0; i < 3; ++i) {
      engine::SceneObject& v = world.CreateObject("shape" + std::to_string(i), &o.transform());
      v.AddComponent<engine::MeshRenderer>();
      variants.emplace_back(&v);
    }
    return *o.AddComponentWith<FingerNail>([&](FingerNail& n) { n.nailTypes = variants; });
  }

  engine::MeshRenderer* Part(engine::SceneObject& parent, const char* name) {
    return world.CreateObject(name, &parent.transform()).AddComponent<engine::MeshRenderer>();
  }

  // A pickup standing `x` units to the side, configured as a pusher gate would.
  VisualPickup& Pickup(float x) {
    engine::SceneObject& o = world.CreateObject("pickup");
    o.transform().SetPosition({x, 0, 0});
    o.AddComponentWith<engine::BoxCollider>([](engine::BoxCollider& c) { c.isTrigger = true; });
    // Starts hidden, so a test that finds it active knows the pickup switched it on.
    engine::SceneObject& stickerBase = world.CreateObject("stickerBase", &o.transform());
    stickerBase.SetActive(false);
    return *o.AddComponentWith<VisualPickup>([&](VisualPickup& p) {
      p.fillingMesh = Part(o, "filling");
      p.layer1Mesh = Part(o, "layer1");
      p.Layer2Mesh = Part(o, "layer2");
      p.stickerMesh = Part(o, "sticker");
      p.stickerBase = &stickerBase;
      p.stickerBaseColor = {0.2f, 0.2f, 0.2f, 1};
    });
  }

  // Takes two steps, 0.04 s in all: the first lets physics report the overlap, and the second runs
  // with the player back at z -50, clear of the pickups. Without the return the player would still
  // be standing there when the next one is set up.
  void Touch(const engine::Component& target) {
    looks->transform().SetPosition(target.transform().position());
    world.Step(kPickupFrame);
    looks->transform().SetPosition({0, 0, -50});
    world.Step(kPickupFrame);
  }

  // Looks up the active shape on each call, because a shape change makes a different renderer the
  // visible one.
  engine::Material& CosmeticMaterial() {
    return cosmetic->currentlyActiveNail->GetComponent<engine::MeshRenderer>()->material();
  }

  engine::World world;
  Core::Managers::ActionManager* hub = nullptr;
  FingerNail* cosmetic = nullptr;
  engine::ParticleSystem* particle = nullptr;
  NailVisualController* looks = nullptr;
};

TEST_F(VisualPickupTest, EachPickupKindChangesOnlyItsPartOfTheLook) {
  const engine::Texture a(2, 2), b(2, 2), c(2, 2), d(2, 2);
  // Rows build on each other: the look is not reset between them, so each want column lists
  // everything gathered so far. The fifth row swaps layer1 from b to d while a and c stay, and the
  // last changes only the colour.
  struct Step {
    VisualNailUpgrade kind;
    glm::vec4 color;
    const engine::Texture* texture;
    // The live look afterwards.
    glm::vec4 wantColor;
    const engine::Texture *wantBase, *wantLayer1, *wantLayer2;
  };
  const Step steps[] = {
      {VisualNailUpgrade::color, kRed, nullptr, kRed, nullptr, nullptr, nullptr},
      {VisualNailUpgrade::baseLayer, {}, &a, kRed, &a, nullptr, nullptr},
      {VisualNailUpgrade::layer1, {}, &b, kRed, &a, &b, nullptr},
      {VisualNailUpgrade::layer2, {}, &c, kRed, &a, &b, &c},
      {VisualNailUpgrade::layer1, {}, &d, kRed, &a, &d, &c},  // the later one replaces
      {VisualNailUpgrade::color, kBlue, nullptr, kBlue, &a, &d, &c},
  };
  // Taken once before the loop, so its address can show that pickups edit the record in place and
  // references to it stay good.
  const NailVisual& record = looks->ReturnNailVisual();
  float x = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE("pickup at x " + std::to_string(x + 10));
    VisualPickup& pickup = Pickup(x += 10);
    // The kind has to be set first: SetTexture receives only the texture, and which part it lands
    // on depends on the kind. Texture rows pass a colour of all zeros, which must not reach the
    // look, hence the red that persists.
    pickup.SetValues(s.color, s.kind);
    if (s.texture != nullptr) pickup.SetTexture(s.texture);
    // Clears the effect of the previous row, so the particle playing afterwards is due to this
    // touch.
    particle->Stop(engine::ParticleStopBehavior::StopEmittingAndClear);
    Touch(pickup);

    EXPECT_EQ(&looks->ReturnNailVisual(), &record) << "the live record is never replaced";
    EXPECT_EQ(record.color, s.wantColor);
    EXPECT_EQ(record.baseLayer, s.wantBase);
    EXPECT_EQ(record.layer1, s.wantLayer1);
    EXPECT_EQ(record.layer2, s.wantLayer2);
    engine::Material& m = CosmeticMaterial();
    EXPECT_EQ(m.color(), s.wantColor);
    EXPECT_EQ(m.GetTexture("_MainTex"), s.wantBase);
    EXPECT_EQ(m.GetTexture("_BlendTex"), s.wantLayer1);
    EXPECT_EQ(m.GetTexture("_BlendTex2"), s.wantLayer2);
    EXPECT_TRUE(particle->isPlaying());
    // Switched off as soon as the pickup is taken, so it cannot be taken again while it shrinks.
    EXPECT_FALSE(pickup.GetComponent<engine::BoxCollider>()->enabled());
  }
}

TEST_F(VisualPickupTest, PickupShowsWhatItGivesOnItsOwnBody) {
  const engine::Texture texture(2, 2);
  const glm::vec4 grey{0.2f, 0.2f, 0.2f, 1};
  struct Case {
    VisualNailUpgrade kind;
    bool layer1Shown, layer2Shown, stickerBaseShown;
    const char* texturedPart;  // the part whose "_MainTex" is the texture ("" for none)
    // A colour pickup paints the sticker in the colour it gives, the two layer kinds use the
    // pickup's own stickerBaseColor, and the base layer uses white beneath its texture.
    glm::vec4 stickerColor;
  };
  const Case cases[] = {
      {VisualNailUpgrade::color, false, false, false, "", kRed},
      {VisualNailUpgrade::layer1, true, false, true, "layer1", grey},
      {VisualNailUpgrade::layer2, false, true, false, "layer2", grey},
      {VisualNailUpgrade::baseLayer, false, false, false, "filling", glm::vec4(1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    VisualPickup& p = Pickup(0);
    p.SetValues(kRed, c.kind);
    if (c.kind != VisualNailUpgrade::color) p.SetTexture(&texture);
    EXPECT_EQ(p.layer1Mesh->sceneObject().activeSelf(), c.layer1Shown);
    EXPECT_EQ(p.Layer2Mesh->sceneObject().activeSelf(), c.layer2Shown);
    EXPECT_EQ(p.stickerBase->activeSelf(), c.stickerBaseShown);
    for (engine::MeshRenderer* part :
         {p.fillingMesh.Get(), p.layer1Mesh.Get(), p.Layer2Mesh.Get()}) {
      const bool textured = part->sceneObject().name() == c.texturedPart;
      EXPECT_EQ(part->material().mainTexture(), textured ? &texture : nullptr)
          << part->sceneObject().name();
    }
    EXPECT_EQ(p.stickerMesh->material().color(), c.stickerColor);
    // Only the base layer shows its texture on the sticker too.
    EXPECT_EQ(p.stickerMesh->material().mainTexture(),
              c.kind == VisualNailUpgrade::baseLayer ? &texture : nullptr);
    // Each case stands at x 0, so the last pickup has to go before the next is built.
    world.DestroyNow(p.sceneObject());
  }
}

TEST_F(VisualPickupTest, OnlyThePlayerTakesAPickupAndItIsGoneAfterItsShrink) {
  VisualPickup& pickup = Pickup(10);  // never configured: a colour pickup of (0, 0, 0, 0)
  engine::Ref<engine::SceneObject> pickupObject = &pickup.sceneObject();
  engine::SceneObject& stranger = world.CreateObject("stranger");
  stranger.AddComponentWith<engine::Rigidbody>([](engine::Rigidbody& b) { b.isKinematic = true; });
  stranger.AddComponent<engine::BoxCollider>();
  // Has a body, a collider and a look controller like the player's, but no "Player" tag, so the
  // tag is what the pickup must be going by.
  stranger.AddComponent<NailVisualController>();
  world.Step(kPickupFrame);
  stranger.transform().SetPosition({10, 0, 0});
  world.Step(kPickupFrame);
  EXPECT_TRUE(pickup.GetComponent<engine::BoxCollider>()->enabled());
  EXPECT_EQ(looks->currentNailVisual.color, kBaseColor);

  Touch(pickup);
  EXPECT_EQ(looks->currentNailVisual.color, glm::vec4(0.0f));
  // Touch has already run two steps, 0.04 s; these ten add 0.2 s.
  for (int i = 0; i < 10; ++i)
    world.Step(kPickupFrame);  // 0.24 s after the touch
  EXPECT_FALSE(pickupObject);
}

TEST_F(VisualPickupTest, NewLevelPutsTheLookBackWithoutAParticle) {
  const engine::Texture texture(2, 2);
  looks->UpdateTexture(VisualNailUpgrade::layer1, &texture);
  looks->UpdateTexture(VisualNailUpgrade::baseLayer, &texture);
  looks->UpdateNailColor(kRed);
  looks->ChangeNailIndex(2);
  // The updates above can start the particle, so it is cleared here; if it plays at the end, the
  // reset started it.
  particle->Stop(engine::ParticleStopBehavior::StopEmittingAndClear);
  const NailVisual* before = &looks->ReturnNailVisual();

  hub->OnNewLevelLoaded.Raise();
  const NailVisual& look = looks->ReturnNailVisual();
  EXPECT_EQ(&look, before);
  EXPECT_EQ(look.index, 0);
  EXPECT_EQ(look.color, kBaseColor);
  EXPECT_EQ(look.baseLayer, nullptr);
  EXPECT_EQ(look.layer1, nullptr);
  EXPECT_EQ(cosmetic->currentlyActiveNail->name(), "shape0");
  EXPECT_EQ(CosmeticMaterial().color(), kBaseColor);
  // A blend alpha of 0 leaves nothing of layer1 mixed into the nail.
  EXPECT_EQ(CosmeticMaterial().GetFloat("_BlendAlpha"), 0.0f);
  EXPECT_FALSE(particle->isPlaying());
}

class CollectibleNailTest : public VisualPickupTest {
 protected:
  CollectibleNail& ShapePickup(int indexToGive) {
    engine::SceneObject& o = world.CreateObject("shapePickup");
    o.transform().SetPosition({10, 0, 0});
    o.AddComponentWith<engine::BoxCollider>([](engine::BoxCollider& c) { c.isTrigger = true; });
    std::vector<engine::Ref<engine::SceneObject>> previews;
    // Three previews, one for each shape of the cosmetic nail, so indexToGive is valid from 0 to 2
    // for both.
    for (int i = 0; i < 3; ++i)
      previews.emplace_back(&world.CreateObject("preview", &o.transform()));
    return *o.AddComponentWith<CollectibleNail>([&](CollectibleNail& c) {
      c.indexToGive = indexToGive;
      c.nails = previews;
    });
  }
};

TEST_F(CollectibleNailTest, ShowsTheShapeItGivesAndGivesItToThePlayer) {
  CollectibleNail& pickup = ShapePickup(2);
  engine::Ref<engine::SceneObject> pickupObject = &pickup.sceneObject();
  // The previews are set by the pickup itself by the end of its first step; no SetValues call is
  // needed here.
  world.Step(kPickupFrame);
  EXPECT_FALSE(pickup.nails[0]->activeSelf());
  EXPECT_FALSE(pickup.nails[1]->activeSelf());
  EXPECT_TRUE(pickup.nails[2]->activeSelf());

  Touch(pickup);
  EXPECT_EQ(looks->currentNailVisual.index, 2);
  EXPECT_EQ(cosmetic->currentlyActiveNail->name(), "shape2");
  EXPECT_TRUE(cosmetic->currentlyActiveNail->activeSelf());
  for (int i = 0; i < 10; ++i)
    world.Step(kPickupFrame);
  EXPECT_FALSE(pickupObject);
}

TEST_F(CollectibleNailTest, ShapeOutsideItsPreviewsIsRefusedWithAnErrorLine) {
  // Capturing starts before the pickup exists, so the error counts whether it is logged on
  // creation or in the first step. Index 5 lies past the last preview, 2, and no other preview may
  // be shown in its place.
  engine::LogCapture log;
  CollectibleNail& pickup = ShapePickup(5);
  world.Step(kPickupFrame);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
  for (auto& preview : pickup.nails)
    EXPECT_FALSE(preview->activeSelf());
}

}  // namespace
