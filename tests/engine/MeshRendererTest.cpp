/*
 * Checks renderers from three sides: which material each slot draws with, which renderers the
 * world's registry lists and sorts into draw items, and what space they fill. A slot holds a
 * shared material, and asking for the renderer's own one makes a private copy that is drawn from
 * then on. The first fixture builds objects directly in a world; the second writes scene and
 * material files to a scratch folder and loads them through an object builder and the world's
 * asset store. In both, meshes, textures and the renderer list come from services of the same
 * world, so pointers can be compared for identity.
 */
#include <gtest/gtest.h>

#include "tests/support/ScratchFolder.h"

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/fx/MeshLibrary.h"
#include "engine/fx/MeshRenderer.h"
#include "engine/fx/RenderTypes.h"
#include "engine/fx/RendererRegistry.h"
#include "engine/fx/SkinnedMeshRenderer.h"
#include "engine/fx/SpriteRenderer.h"
#include "engine/fx/TextureLibrary.h"
#include "engine/scene/Rotation.h"
#include "engine/scene/World.h"
#include "tests/support/Near.h"

namespace {

using engine::LogLevel;
using engine::Material;
using engine::MeshRenderer;
namespace fs = std::filesystem;

using testsupport::ExpectNear;

class MeshRendererTest : public ::testing::Test {
 protected:
  // A null material leaves the slot untouched, which is how tests get a renderer that falls back
  // to its kind's default.
  MeshRenderer* AddRenderer(const char* name, const char* mesh, Material* material) {
    auto* r = world.CreateObject(name).AddComponent<MeshRenderer>();
    r->mesh = world.Service<engine::MeshLibrary>().Builtin(mesh);
    if (material != nullptr) r->SetSharedMaterial(material);
    return r;
  }
  // Asks the registry afresh on each call, so a check made after a change sees the current list.
  const std::vector<engine::Renderer*>& listed() {
    return world.Service<engine::RendererRegistry>().renderers();
  }
  bool IsListed(const engine::Renderer* r) {
    return std::find(listed().begin(), listed().end(), r) != listed().end();
  }

  engine::World world;
};

TEST_F(MeshRendererTest, TheOwnMaterialIsMadeOnFirstUseAndTouchesNoOtherRenderer) {
  Material shared("Standard");
  // Set before any copy exists, so the blue can later show that the copy took over the shared
  // values.
  shared.SetColor({0, 0, 1, 1});
  MeshRenderer* a = AddRenderer("A", "cube", &shared);
  MeshRenderer* b = AddRenderer("B", "cube", &shared);
  EXPECT_FALSE(a->hasOwnMaterial());
  EXPECT_EQ(&a->drawMaterial(0), &shared);

  Material& own = a->material();
  EXPECT_EQ(&a->material(), &own);  // made once
  EXPECT_NE(&own, &shared);
  EXPECT_EQ(own.color(), glm::vec4(0, 0, 1, 1));  // starts as a copy
  own.SetColor({1, 0, 0, 1});
  own.SetColor("_EmissionColor", {2, 2, 2, 1});
  EXPECT_EQ(shared.color(), glm::vec4(0, 0, 1, 1));
  EXPECT_EQ(shared.GetColor("_EmissionColor"), glm::vec4(0, 0, 0, 1));
  // Making a copy does not replace the shared material: sharedMaterial() still returns the
  // original, and only drawMaterial() switches to the copy.
  EXPECT_EQ(a->sharedMaterial(), &shared);
  EXPECT_EQ(&a->drawMaterial(0), &own);
  EXPECT_EQ(&b->drawMaterial(0), &shared);

  // A change to the shared material reaches every renderer still drawing with it.
  shared.SetFloat("_Glossiness", 0.1f);
  EXPECT_EQ(b->drawMaterial(0).GetFloat("_Glossiness"), 0.1f);
  // The copy was made before this write, so A keeps 0.5, the value it copied, while B reads 0.1
  // straight from the shared material.
  EXPECT_EQ(a->drawMaterial(0).GetFloat("_Glossiness"), 0.5f);

  // Another shared material in the slot drops the copy.
  Material other("Unlit");
  a->SetSharedMaterial(&other);
  EXPECT_FALSE(a->hasOwnMaterial());
  EXPECT_EQ(&a->drawMaterial(0), &other);
  a->SetSharedMaterials({&other, &shared});
  // Asks for copies of all slots at once. Each is made from the shared material in the same slot,
  // hence Unlit and then Standard.
  std::vector<Material*> owns = a->materials();
  ASSERT_EQ(owns.size(), 2u);
  EXPECT_EQ(owns[0]->shader().name, "Unlit");
  EXPECT_EQ(owns[1]->shader().name, "Standard");
  // Slots are compared one by one. Slot 1 goes from shared to other and loses its copy, even
  // though the call replaces the whole list.
  a->SetSharedMaterials({&other, &other});
  EXPECT_TRUE(a->hasOwnMaterial(0));  // slot 0 kept its shared material, so its copy
  EXPECT_FALSE(a->hasOwnMaterial(1));
}

TEST_F(MeshRendererTest, WithoutAMaterialARendererDrawsAndCopiesItsKindsDefault) {
  MeshRenderer* mesh = AddRenderer("Mesh", "cube", nullptr);
  auto* sprite = world.CreateObject("Sprite").AddComponent<engine::SpriteRenderer>();
  EXPECT_EQ(mesh->sharedMaterial(), nullptr);
  EXPECT_EQ(mesh->drawMaterial(0).shader().name, "Standard");
  EXPECT_EQ(sprite->drawMaterial(0).shader().name, "Sprite");
  // With no shared material, the copy is made from the default of the renderer's kind, and the
  // shared slot stays null afterwards.
  Material& own = sprite->material();
  EXPECT_EQ(own.shader().name, "Sprite");
  own.SetColor({1, 0, 0, 1});
  EXPECT_EQ(Material::Default("Sprite").color(), glm::vec4(1.0f));  // the default is untouched
  EXPECT_EQ(sprite->sharedMaterial(), nullptr);
}

TEST_F(MeshRendererTest, TheRegistryListsEnabledRenderersOnActiveObjectsOnly) {
  MeshRenderer* a = AddRenderer("A", "cube", nullptr);
  MeshRenderer* b = AddRenderer("B", "cube", nullptr);
  MeshRenderer* c = AddRenderer("C", "cube", nullptr);
  MeshRenderer* d = AddRenderer("D", "cube", nullptr);
  EXPECT_EQ(listed().size(), 4u);

  // Three ways off the list: a disabled component, an inactive object and a destroyed object. Four
  // minus three leaves only D.
  a->SetEnabled(false);
  b->sceneObject().SetActive(false);
  world.Destroy(c->sceneObject());
  // Destroy is given a step before the count, while DestroyNow further down is checked with no
  // step in between.
  world.Step(0.016f);
  EXPECT_EQ(listed().size(), 1u);
  EXPECT_TRUE(IsListed(d));

  // Enabling and activating put A and B back at once, with no step needed: one plus two makes
  // three.
  a->SetEnabled(true);
  b->sceneObject().SetActive(true);
  EXPECT_EQ(listed().size(), 3u);
  EXPECT_TRUE(IsListed(a));
  EXPECT_TRUE(IsListed(b));
  world.DestroyNow(d->sceneObject());
  EXPECT_EQ(listed().size(), 2u);

  // A renderer on an object made inactive from the start joins when it wakes.
  engine::SceneObject& later = world.CreateObject("Later");
  later.SetActive(false);
  // Adding a component to an inactive object must not list it; the later SetActive does.
  auto* e = later.AddComponent<MeshRenderer>();
  EXPECT_FALSE(IsListed(e));
  later.SetActive(true);
  EXPECT_TRUE(IsListed(e));
}

TEST_F(MeshRendererTest, DrawItemsPutEqualMeshAndMaterialSideBySide) {
  Material opaque("Standard");
  Material glass("Standard");
  glass.SetRenderQueue(engine::kRenderQueueTransparent);
  MeshRenderer* glassCube = AddRenderer("GlassCube", "cube", &glass);
  MeshRenderer* cube1 = AddRenderer("Cube1", "cube", &opaque);
  MeshRenderer* sphere = AddRenderer("Sphere", "sphere", &opaque);
  MeshRenderer* cube2 = AddRenderer("Cube2", "cube", &opaque);
  MeshRenderer* ownCube = AddRenderer("OwnCube", "cube", &opaque);
  // Asking for the own material gives this cube a copy, so it no longer shares a material with
  // Cube1 and Cube2 and cannot belong to their run.
  ownCube->material().SetColor({1, 0, 0, 1});
  MeshRenderer* twoSlots = AddRenderer("TwoSlots", "sphere", &opaque);
  // Each material slot yields one draw item, even when both slots hold the same material and the
  // object has a single mesh.
  twoSlots->SetSharedMaterials({&opaque, &opaque});
  AddRenderer("Empty", "cube", &opaque)->mesh = nullptr;  // nothing to draw

  std::vector<engine::DrawItem> items;
  items.reserve(16);
  world.Service<engine::RendererRegistry>().CollectDrawItems(items);
  // GlassCube, Cube1, Sphere, Cube2 and OwnCube give one item each and TwoSlots gives two, which
  // makes 7. The renderer without a mesh gives none.
  ASSERT_EQ(items.size(), 7u);
  for (std::size_t i = 1; i < items.size(); ++i)
    EXPECT_LE(items[i - 1].renderQueue, items[i].renderQueue);
  // The transparent queue is above the one the other materials take from Standard, so the glass
  // cube comes last although it was added first.
  EXPECT_EQ(items.back().renderer, glassCube);

  // Each (material, mesh) pair forms one unbroken run.
  auto runOf = [&](const engine::Renderer* r) {
    // Finds the first item of a renderer; TwoSlots has two, so its result is the earlier one.
    return std::find_if(items.begin(), items.end(),
                        [r](const engine::DrawItem& item) { return item.renderer == r; });
  };
  const auto first = runOf(cube1);
  const auto second = runOf(cube2);
  // Which of the two cubes comes first is left open; they only have to be neighbours.
  EXPECT_EQ(std::abs(first - second), 1);
  const long sphereItems = std::count_if(items.begin(), items.end(), [&](const auto& item) {
    return item.material == &opaque && item.mesh == sphere->mesh;
  });
  EXPECT_EQ(sphereItems, 3);  // one from Sphere, two from TwoSlots
  // Sphere and TwoSlots may come in either order, so the run starts at the earlier one. Exactly
  // three items match, so three sphere meshes in a row from there prove that nothing splits them.
  const auto sphereRun = runOf(sphere) < runOf(twoSlots) ? runOf(sphere) : runOf(twoSlots);
  for (int k = 0; k < 3; ++k)
    EXPECT_EQ((sphereRun + k)->mesh, sphere->mesh);
  EXPECT_EQ(runOf(ownCube)->material, &ownCube->material());
  EXPECT_EQ(runOf(cube1)->matrix, cube1->transform().localToWorldMatrix());

  // Steady frames reuse the list.
  const auto* storage = items.data();
  world.Service<engine::RendererRegistry>().CollectDrawItems(items);
  EXPECT_EQ(items.data(), storage);
}

TEST_F(MeshRendererTest, BoundsAreInWorldSpaceAsTheObjectStands) {
  MeshRenderer* box = AddRenderer("Box", "cube", nullptr);
  box->transform().SetPosition({1, 2, 3});
  box->transform().SetLocalScale({2, 2, 2});
  box->transform().SetRotation(engine::Euler({0, 45, 0}));
  // Scale 2 gives the cube half-sides of 1. Turned 45 degrees about y, its reach along x and z is
  // cos 45 + sin 45 = 1.414, the square root of 2, while y stays 1.
  const float diagonal = std::sqrt(2.0f);
  ExpectNear(box->bounds().center, {1, 2, 3});
  ExpectNear(box->bounds().extents, {diagonal, 1, diagonal});

  auto* sprite = world.CreateObject("Sprite").AddComponent<engine::SpriteRenderer>();
  sprite->transform().SetPosition({0, 0, 5});
  EXPECT_EQ(sprite->drawMesh(), nullptr);                                     // nothing to show yet
  sprite->sprite = &world.Service<engine::TextureLibrary>().Builtin("dots");  // 64 x 64
  // 64 pixels at 32 per unit make a sprite 2 units wide and high. With the pivot in the corner it
  // spans 0 to 2 from the object's position.
  sprite->pixelsPerUnit = 32;
  sprite->pivot = {0, 0};  // stands on its lower-left corner
  ExpectNear(sprite->bounds().min(), {0, 0, 5});
  ExpectNear(sprite->bounds().max(), {2, 2, 5});
  // Flipping turns the x range from 0..2 into -2..0, so the bounds move to the other side of the
  // pivot while the object stays put.
  sprite->flipX = true;  // mirrored across the pivot
  ExpectNear(sprite->bounds().min(), {-2, 0, 5});
  // The quad's lower-left corner lands on the mirrored side, so the texture reads backwards.
  const glm::vec4 corner = sprite->drawMatrix() * glm::vec4(-0.5f, -0.5f, 0, 1);
  ExpectNear(glm::vec3(corner), {0, 0, 5});
  ASSERT_NE(sprite->drawMesh(), nullptr);
  EXPECT_EQ(sprite->drawMesh()->name(), "quad");
}

TEST_F(MeshRendererTest, ASkinnedHandFollowsItsBoneObjects) {
  auto* hand = world.CreateObject("Hand").AddComponent<engine::SkinnedMeshRenderer>();
  hand->mesh = world.Service<engine::MeshLibrary>().Builtin("hand");
  hand->transform().SetPosition({0, 1, 0});
  // Makes one scene object for each bone of the mesh. The parent check below shows that they are
  // nested like the skeleton, so turning one carries its children along.
  ASSERT_TRUE(hand->CreateBones());
  ASSERT_EQ(hand->bones.size(), hand->mesh->bones().size());
  engine::SceneObject* index1 = hand->FindBone("Index1");
  engine::SceneObject* indexTip = hand->FindBone("IndexTip");
  ASSERT_NE(index1, nullptr);
  ASSERT_NE(indexTip, nullptr);
  EXPECT_EQ(&index1->transform().parent()->sceneObject(), hand->FindBone("Palm"));
  const glm::vec3 straightTip = indexTip->transform().position();
  // The hand stands at y = 1 and the tip is at the same height, so the finger lies level before it
  // is curled.
  EXPECT_NEAR(straightTip.y, 1.0f, 1e-4f);

  std::vector<glm::mat4> skin;
  hand->GetSkinMatrices(skin);
  // Identity is expected even though the hand was moved to y = 1: skin matrices work in the hand's
  // own space, and the object's matrix is applied separately.
  for (const glm::mat4& m : skin) {  // the rest pose moves nothing
    for (int c = 0; c < 4; ++c)
      ExpectNear(glm::vec3(m[c]), glm::vec3(glm::mat4(1.0f)[c]));
  }

  // Curling the first segment turns the whole finger down, towards the palm's side.
  index1->transform().SetLocalRotation(engine::Euler({90, 0, 0}));
  // Only Index1 was turned, so the tip can move only through its chain of parents. It must drop
  // and draw back by more than 0.3 each, which a slight rotation would not reach.
  const glm::vec3 curledTip = indexTip->transform().position();
  EXPECT_LT(curledTip.y, 1.0f - 0.3f);
  EXPECT_LT(curledTip.z, straightTip.z - 0.3f);

  // Every skinned vertex lies inside the posed bounds, and the bounds moved with the finger.
  hand->GetSkinMatrices(skin);
  const engine::Bounds posed = hand->bounds();
  // A margin of 0.0001 on each side keeps rounding from counting a vertex on the boundary as
  // outside.
  const engine::Bounds grown = {posed.center, posed.extents + glm::vec3(1e-4f)};
  const engine::Mesh& mesh = *hand->mesh;
  int outside = 0;
  for (int v = 0; v < mesh.vertexCount(); ++v) {
    const glm::ivec4 bones = mesh.boneWeights()[v].bones;
    // Takes the first bone index at full weight, so the check fits vertices that follow a single
    // bone; blended ones would need the weighted sum of their matrices.
    const glm::vec4 local = skin[bones.x] * glm::vec4(mesh.positions()[v], 1.0f);
    if (!grown.Contains(glm::vec3(hand->transform().localToWorldMatrix() * local))) ++outside;
  }
  EXPECT_EQ(outside, 0);
  // The second box only carries localBounds through the object's matrix and knows nothing of
  // bones; the posed box must reach lower because the finger now points down.
  EXPECT_LT(
      posed.min().y,
      engine::TransformBounds(hand->localBounds(), hand->transform().localToWorldMatrix()).min().y);

  engine::LogCapture log;
  // A second call must not build another set of bones: it returns false and logs one error.
  EXPECT_FALSE(hand->CreateBones());  // it has them
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
}

class RendererFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    engine::RegisterRenderTypes(engine::Registry::Get());
    store().SetRoot(folder.path());
  }

  engine::AssetStore& store() { return world.Service<engine::AssetStore>(); }
  void Write(const std::string& path, const std::string& text) { folder.Write(path, text); }

  // Comes before the world so that it is destroyed after it, and the files outlast the store that
  // loads them.
  testsupport::ScratchFolder folder{"ff_renderer"};
  engine::World world;
};

TEST_F(RendererFileTest, RenderersLoadFromASceneSharingTheirMaterials) {
  Write("materials/gate.json",
        R"({ "type": "Material", "colors": { "_EmissionColor": "#00FF00FF" } })");
  // The first two objects name the same material file, and the Hand names its bone by a path from
  // the top of the scene. That component stands before the children in the text, so the path can
  // only be resolved once Palm exists.
  Write("scene.json", R"({ "name": "S", "objects": [
    { "name": "Gate", "components": [ { "type": "MeshRenderer", "mesh": "cube",
        "materials": [ "materials/gate.json" ], "castShadows": false, "sortingOrder": 2 } ] },
    { "name": "Gate2", "components": [ { "type": "MeshRenderer", "mesh": "hexagon",
        "materials": [ "materials/gate.json", null ] } ] },
    { "name": "Arrow", "components": [ { "type": "SpriteRenderer", "sprite": "stripes",
        "color": "#FF000080", "flipY": true } ] },
    { "name": "Hand", "components": [ { "type": "SkinnedMeshRenderer", "mesh": "hand",
        "bones": [ "Hand/Palm" ] } ],
      "children": [ { "name": "Palm" } ] } ] })");
  engine::LogCapture log;
  engine::ObjectBuilder builder(world, store());
  ASSERT_NE(builder.LoadScene("scene.json"), nullptr) << builder.error();
  EXPECT_TRUE(log.lines().empty());

  auto* gate = world.FindObject("Gate")->GetComponent<MeshRenderer>();
  auto* gate2 = world.FindObject("Gate2")->GetComponent<MeshRenderer>();
  ASSERT_NE(gate->sharedMaterial(), nullptr);
  // One path loads one object, so a change to the gate material reaches both renderers.
  EXPECT_EQ(gate->sharedMaterial(), gate2->sharedMaterial());
  EXPECT_EQ(gate->sharedMaterial()->GetColor("_EmissionColor"), glm::vec4(0, 1, 0, 1));
  EXPECT_EQ(gate->mesh, world.Service<engine::MeshLibrary>().Builtin("cube"));
  EXPECT_FALSE(gate->castShadows);
  // The scene does not mention receiveShadows; a field left out keeps its default, here true.
  EXPECT_TRUE(gate->receiveShadows);
  EXPECT_EQ(gate->sortingOrder, 2);
  // A null in the list keeps its place as an empty slot, so the count is 2 and not 1.
  EXPECT_EQ(gate2->materialCount(), 2);
  EXPECT_EQ(gate2->sharedMaterials()[1], nullptr);

  auto* arrow = world.FindObject("Arrow")->GetComponent<engine::SpriteRenderer>();
  EXPECT_EQ(arrow->sprite, &world.Service<engine::TextureLibrary>().Builtin("stripes"));
  EXPECT_NEAR(arrow->color.a, 128.0f / 255.0f, 1e-6f);
  EXPECT_TRUE(arrow->flipY);

  auto* hand = world.FindObject("Hand")->GetComponent<engine::SkinnedMeshRenderer>();
  ASSERT_EQ(hand->bones.size(), 1u);
  EXPECT_EQ(hand->FindBone("Palm"), world.FindObject("Palm"));
  // Gate, Gate2, Arrow and Hand: loaded renderers of every kind join the same registry.
  EXPECT_EQ(world.Service<engine::RendererRegistry>().renderers().size(), 4u);
}

TEST_F(RendererFileTest, ABadRendererFieldRefusesTheSceneWithOneLine) {
  struct Case {
    const char* name;
    const char* component;
    const char* error;
  };
  // Scene errors add the object's name between the file and the field. An empty error text means
  // that only the refusal and the single log line are checked.
  const Case cases[] = {
      {"unknown mesh", R"({ "type": "MeshRenderer", "mesh": "teapot" })",
       "scene.json: Gate: MeshRenderer.mesh: no built-in mesh 'teapot' (built-in: cube, sphere, "
       "cylinder, capsule, hexagon, quad, hand; files end in .json)"},
      {"missing material", R"({ "type": "MeshRenderer", "materials": [ "materials/none.json" ] })",
       ""},
      {"material list", R"({ "type": "MeshRenderer", "materials": "materials/gate.json" })",
       "scene.json: Gate: MeshRenderer.materials: expected a list, got the string "
       "\"materials/gate.json\""},
      {"missing sprite", R"({ "type": "SpriteRenderer", "sprite": "textures/none.png" })",
       "scene.json: Gate: SpriteRenderer.sprite: textures/none.png: cannot be read (No such file "
       "or directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("scene.json", std::string(R"({ "name": "S", "objects": [ { "name": "Gate", )") +
                            R"("components": [ )" + c.component + " ] } ] }");
    store().SetRoot(folder.path());  // forget the previous case's file
    engine::LogCapture log;
    engine::ObjectBuilder builder(world, store());
    EXPECT_EQ(builder.LoadScene("scene.json"), nullptr);
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    if (*c.error != '\0') {
      EXPECT_EQ(builder.error(), c.error);
    }
    // A refused scene must leave no renderer behind. The world is shared by all cases, so a
    // leftover would also spoil the count in the next one.
    EXPECT_EQ(world.Service<engine::RendererRegistry>().renderers().size(), 0u);
  }
}

}  // namespace
