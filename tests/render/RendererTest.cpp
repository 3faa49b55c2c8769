#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <new>
#include <vector>

#include <GLES3/gl3.h>

#include "engine/camera/Camera.h"
#include "engine/core/Log.h"
#include "engine/fx/Material.h"
#include "engine/fx/MeshLibrary.h"
#include "engine/fx/MeshRenderer.h"
#include "engine/fx/ParticleSystem.h"
#include "engine/fx/PostProcess.h"
#include "engine/fx/SkinnedMeshRenderer.h"
#include "engine/fx/TexturePatterns.h"
#include "engine/render/GlesRenderer.h"
#include "engine/scene/Transform.h"
#include "engine/scene/World.h"
#include "tests/render/GlContext.h"
#include "tests/support/ScratchFolder.h"
#include "triggers/PostProcessHeightFog.h"

// Counts C++ heap allocations while a test asks (the GL driver's own are not ours to count).
namespace {
std::atomic<bool> gCountAllocations{false};
std::atomic<long> gAllocations{0};
}  // namespace

// Out of line: inlined, GCC pairs malloc with the delete of a `new` and warns.
[[gnu::noinline]] void* operator new(std::size_t size) {
  if (gCountAllocations) ++gAllocations;
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
// Every form that pairs with the deletes below, or a library's `new (std::nothrow)` would reach
// the real allocator and come back here to be freed.
[[gnu::noinline]] void* operator new(std::size_t size, const std::nothrow_t&) noexcept {
  if (gCountAllocations) ++gAllocations;
  return std::malloc(size == 0 ? 1 : size);
}
[[gnu::noinline]] void* operator new[](std::size_t size) {
  return operator new(size);
}
[[gnu::noinline]] void* operator new[](std::size_t size, const std::nothrow_t& tag) noexcept {
  return operator new(size, tag);
}
[[gnu::noinline]] void operator delete(void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete(void* p, std::size_t) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p) noexcept {
  std::free(p);
}
[[gnu::noinline]] void operator delete[](void* p, std::size_t) noexcept {
  std::free(p);
}

namespace {

using engine::Material;
using engine::MeshRenderer;
using engine::render::GlesRenderer;

constexpr int kSize = 64;

struct Image {
  std::vector<std::uint8_t> rgba;
  int width = 0;
  int height = 0;
  /// (x, y) from the top left.
  glm::ivec4 At(int x, int y) const {
    const std::size_t i = (static_cast<std::size_t>(y) * width + x) * 4;
    return {rgba[i], rgba[i + 1], rgba[i + 2], rgba[i + 3]};
  }
  glm::ivec4 Centre() const { return At(width / 2, height / 2); }
};

bool Near(const glm::ivec4& a, const glm::ivec4& b, int tolerance = 3) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

// Materials are declared before the world: renderers hold them, so they must outlive it.
class RendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!gl.ok()) GTEST_SKIP() << "no GL context: " << gl.why();
    ASSERT_TRUE(renderer.Init());
    world = std::make_unique<engine::World>();
    world->settings().screenWidth = kSize;
    world->settings().screenHeight = kSize;
    // A camera at z = -5 looking along +z at the origin.
    engine::SceneObject& cam = world->CreateObject("Camera");
    cam.transform().SetPosition({0.0f, 0.0f, -5.0f});
    camera = cam.AddComponent<engine::Camera>();
  }

  MeshRenderer* AddMesh(const char* mesh, Material& material, glm::vec3 position,
                        glm::vec3 scale = glm::vec3(1.0f)) {
    engine::SceneObject& o = world->CreateObject(mesh);
    o.transform().SetPosition(position);
    o.transform().SetLocalScale(scale);
    auto* r = o.AddComponent<MeshRenderer>();
    r->mesh = world->Service<engine::MeshLibrary>().Builtin(mesh);
    r->SetSharedMaterial(&material);
    return r;
  }

  Image Frame(int width = kSize, int height = kSize) {
    renderer.Render(*world, width, height);
    Image image;
    EXPECT_TRUE(renderer.ReadPixels(image.rgba, image.width, image.height));
    return image;
  }

  glm::ivec4 Sky() const {
    const glm::vec4 s = renderer.lighting.skyColor * 255.0f;
    return {std::lround(s.r), std::lround(s.g), std::lround(s.b), 255};
  }

  testsupport::GlContext gl{kSize, kSize};
  GlesRenderer renderer;
  Material red{"Standard"};
  Material unlitRed{"Unlit"};
  Material glass{"Unlit"};
  Material nail{"Nail"};
  std::unique_ptr<engine::World> world;
  engine::Camera* camera = nullptr;
};

TEST_F(RendererTest, ARedCubeShowsRedInTheCentreAndSkyAtTheCornersAtEveryQuality) {
  red.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
  AddMesh("cube", red, {0.0f, 0.0f, 0.0f});
  for (int quality = 0; quality < 3; ++quality) {
    SCOPED_TRACE(engine::EngineSettings::kQualityNames[quality]);
    world->settings().qualityLevel = quality;
    const Image image = Frame();
    ASSERT_EQ(image.width, kSize);
    ASSERT_EQ(image.height, kSize);
    const glm::ivec4 c = image.Centre();
    EXPECT_GT(c.r, 100);
    EXPECT_GT(c.r, 2 * c.g);
    EXPECT_GT(c.r, 2 * c.b);
    for (const glm::ivec2 corner : {glm::ivec2(0, 0), glm::ivec2(kSize - 1, 0),
                                    glm::ivec2(0, kSize - 1), glm::ivec2(kSize - 1, kSize - 1)})
      EXPECT_TRUE(Near(image.At(corner.x, corner.y), Sky())) << corner.x << "," << corner.y;
    EXPECT_GE(renderer.stats().drawCalls, 2);
    EXPECT_EQ(renderer.stats().triangles, 12);
  }
}

TEST_F(RendererTest, LowQualityDrawsTheSceneSmallerAndStillFillsTheFrame) {
  unlitRed.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
  // Wider than the view: red must reach every edge of the upscaled frame.
  AddMesh("cube", unlitRed, {0.0f, 0.0f, 0.0f}, glm::vec3(20.0f, 20.0f, 1.0f));
  const struct {
    int quality;
    glm::ivec2 scene;
  } cases[] = {{0, {60, 120}}, {1, {80, 160}}, {2, {100, 200}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quality);
    world->settings().qualityLevel = c.quality;
    world->settings().screenWidth = 100;
    world->settings().screenHeight = 200;
    const Image image = Frame(100, 200);
    EXPECT_EQ(renderer.sceneSize(), c.scene);
    EXPECT_EQ(image.width, 100);
    EXPECT_EQ(image.height, 200);
    for (const glm::ivec2 p : {glm::ivec2(0, 0), glm::ivec2(99, 199), glm::ivec2(50, 100)})
      EXPECT_TRUE(Near(image.At(p.x, p.y), {255, 0, 0, 255})) << p.x << "," << p.y;
  }
}

// Straight into the window's framebuffer: the same picture, without the final copy.
TEST_F(RendererTest, ADirectFrameIsTheCopiedFrameWithOneDrawLess) {
  red.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
  AddMesh("cube", red, {0.0f, 0.0f, 0.0f});
  AddMesh("cube", red, {2.0f, 1.0f, 3.0f});
  for (int quality = 0; quality < 3; ++quality) {
    SCOPED_TRACE(quality);
    world->settings().qualityLevel = quality;
    renderer.SetPresentDirect(false);
    const Image copied = Frame();
    const int copiedCalls = renderer.stats().drawCalls;
    renderer.SetPresentDirect(true);
    // What the copy left in the window must not pass for the direct frame.
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    const Image direct = Frame();
    EXPECT_EQ(renderer.stats().drawCalls, copiedCalls - 1);
    ASSERT_EQ(direct.width, copied.width);
    ASSERT_EQ(direct.height, copied.height);
    int differing = 0;
    for (int y = 0; y < kSize; ++y)
      for (int x = 0; x < kSize; ++x)
        differing += Near(direct.At(x, y), copied.At(x, y), 1) ? 0 : 1;
    EXPECT_EQ(differing, 0);
    EXPECT_GT(direct.Centre().r, 100);
  }
}

// Only the alpha-tested mode drops fragments; the other modes draw whatever their alpha.
// At full size with no full-screen pass the scene is drawn in place, upright; a pass that changes
// nothing sends it through the scene target instead. Turned, mirrored and shadowed, the two
// frames must match.
TEST_F(RendererTest, AFullSizeSceneDrawnInPlaceMatchesItsDrawThroughTheSceneTarget) {
  world->settings().qualityLevel = 2;
  camera->transform().SetPosition({0.0f, 3.0f, -5.0f});
  camera->transform().SetEulerAngles({30.0f, 0.0f, 0.0f});
  Material floor{"Standard"};
  floor.SetColor({0.4f, 0.5f, 0.4f, 1.0f});
  AddMesh("cube", floor, {0.0f, -0.6f, 0.0f}, {12.0f, 0.2f, 12.0f})->castShadows = false;
  red.SetColor({1.0f, 0.2f, 0.1f, 1.0f});
  AddMesh("cube", red, {-1.2f, 0.5f, 0.0f})->transform().SetEulerAngles({0.0f, 35.0f, 0.0f});
  MeshRenderer* mirrored = AddMesh("cube", red, {1.2f, 0.5f, 0.0f}, {-1.0f, 1.0f, 1.0f});
  mirrored->transform().SetEulerAngles({0.0f, 35.0f, 0.0f});
  const Image inPlace = Frame();

  Material noFog("HeightFog");
  noFog.SetFloat("_FogDensity", 0.0f);
  world->Service<engine::PostProcess>().Add(noFog, [&] {
    noFog.SetMatrix("_Matrix_Inv_VP", camera->GetInverseViewProjectionMatrix(true));
  });
  const Image throughTarget = Frame();
  ASSERT_EQ(inPlace.rgba.size(), throughTarget.rgba.size());
  int differing = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      if (!Near(inPlace.At(x, y), throughTarget.At(x, y), 2)) ++differing;
    }
  }
  // Both cubes and their shadows are in the picture, so a face lost to culling or a flipped frame
  // would differ by hundreds of pixels; a few may land the other way on an edge.
  EXPECT_LE(differing, kSize * kSize / 200);
  EXPECT_FALSE(Near(inPlace.At(20, 36), inPlace.At(44, 36), 0)) << "the two cubes face apart";
}

TEST_F(RendererTest, OnlyCutoutModeDropsFragmentsUnderTheCutoff) {
  red.SetColor({1.0f, 0.0f, 0.0f, 0.3f});
  red.SetFloat("_Cutoff", 0.5f);
  AddMesh("cube", red, {0.0f, 0.0f, 0.0f});
  const struct {
    float mode;
    bool drawn;
  } cases[] = {{0.0f, true}, {1.0f, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    red.SetFloat("_Mode", c.mode);
    for (int quality = 0; quality < 3; ++quality) {
      world->settings().qualityLevel = quality;
      const glm::ivec4 centre = Frame().Centre();
      EXPECT_EQ(Near(centre, Sky()), !c.drawn) << quality;
    }
  }
}

// Looking straight down at a grey floor under a cube that casts but is not seen (alpha-tested
// away), so its shade shows: Mid's blob and High's shadow map darken the floor under it; Low
// draws no shade.
TEST_F(RendererTest, ACasterShadesTheFloorUnderItAtMidAndHigh) {
  camera->transform().SetPosition({0.0f, 8.0f, 0.0f});
  camera->transform().SetEulerAngles({90.0f, 0.0f, 0.0f});
  renderer.lighting.lightDirection = {0.0f, -1.0f, 0.0f};
  Material floor{"Standard"};
  floor.SetColor({0.4f, 0.4f, 0.4f, 1.0f});  // grey: lit white would clip and hide the shade
  floor.SetFloat("_Glossiness", 0.0f);
  AddMesh("cube", floor, {0.0f, -0.5f, 0.0f}, {12.0f, 1.0f, 12.0f})->castShadows = false;
  red.SetColor({1.0f, 0.0f, 0.0f, 0.0f});
  red.SetFloat("_Mode", 1.0f);
  AddMesh("cube", red, {0.0f, 0.5f, 0.0f});
  const struct {
    int quality;
    bool shaded;
  } cases[] = {{0, false}, {1, true}, {2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.quality);
    world->settings().qualityLevel = c.quality;
    const Image image = Frame();
    const glm::ivec4 open = image.At(4, 4);
    const glm::ivec4 under = image.Centre();
    ASSERT_GT(open.g, 60);
    if (c.shaded) {
      EXPECT_LT(under.g, open.g * 3 / 4) << under.g << " vs " << open.g;
    } else {
      EXPECT_NEAR(under.g, open.g, 3);
    }
  }
}

// High's shadow edge, seen from close above: soft (a filtered lookup, not a hard step) but about
// a tenth of a unit wide, not a blur.
TEST_F(RendererTest, AShadowMapEdgeRampsOverAboutATenthOfAUnit) {
  // 46 pixels a unit across the frame (60 degrees of view from 1.2 units up), over the edge of
  // the shadow of a unit cube standing at the origin. The ramp between a tenth and nine tenths
  // of the shade is about 3 pixels; twice as soft shows 7, a hard edge none.
  camera->transform().SetPosition({0.5f, 1.2f, 0.0f});
  camera->transform().SetEulerAngles({90.0f, 0.0f, 0.0f});
  renderer.lighting.lightDirection = {0.0f, -1.0f, 0.0f};
  Material floor{"Standard"};
  floor.SetColor({0.4f, 0.4f, 0.4f, 1.0f});
  floor.SetFloat("_Glossiness", 0.0f);
  AddMesh("cube", floor, {0.0f, -0.5f, 0.0f}, {12.0f, 1.0f, 12.0f})->castShadows = false;
  red.SetColor({1.0f, 0.0f, 0.0f, 0.0f});
  red.SetFloat("_Mode", 1.0f);
  AddMesh("cube", red, {0.0f, 0.5f, 0.0f});
  world->settings().qualityLevel = 2;
  const Image image = Frame();
  int lit = 0, dark = 255;
  for (int x = 0; x < image.width; ++x) {
    lit = std::max(lit, image.At(x, kSize / 2).g);
    dark = std::min(dark, image.At(x, kSize / 2).g);
  }
  ASSERT_GT(lit - dark, 30) << "no shadow edge in view";
  int between = 0;
  for (int x = 0; x < image.width; ++x) {
    const int g = image.At(x, kSize / 2).g;
    between += g > dark + (lit - dark) / 10 && g < lit - (lit - dark) / 10;
  }
  EXPECT_GE(between, 2) << "a hard shadow edge";
  EXPECT_LE(between, 5) << "a blurred shadow edge";
}

TEST_F(RendererTest, ATransparentQuadBlendsOverWhatLiesBehindIt) {
  unlitRed.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
  glass.SetColor({0.0f, 1.0f, 0.0f, 0.5f});
  glass.SetRenderQueue(engine::kRenderQueueTransparent);
  AddMesh("cube", unlitRed, {0.0f, 0.0f, 1.0f});
  // The quad faces -z, towards the camera.
  AddMesh("quad", glass, {0.0f, 0.0f, -1.0f});
  const glm::ivec4 c = Frame().Centre();
  EXPECT_TRUE(Near(c, {128, 128, 0, 255}, 4)) << c.r << "," << c.g << "," << c.b;
}

TEST_F(RendererTest, EqualCubesDrawAsOneInstancedBatch) {
  red.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
  for (int i = 0; i < 100; ++i)
    AddMesh("cube", red,
            {static_cast<float>(i % 10) - 4.5f, static_cast<float>(i / 10) - 4.5f, 10.0f});
  world->settings().qualityLevel = 0;  // no shadow map: only the scene's draws count
  Frame();
  EXPECT_EQ(renderer.stats().instancedBatches, 1);
  EXPECT_EQ(renderer.stats().drawCalls, 3);  // the cubes, the upscale, the copy to the screen
  EXPECT_EQ(renderer.stats().triangles, 100 * 12);
}

TEST_F(RendererTest, ThingsOutOfViewAreLeftOut) {
  unlitRed.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
  AddMesh("cube", unlitRed, {0.0f, 0.0f, 0.0f});
  AddMesh("cube", unlitRed, {0.0f, 0.0f, -10.0f});  // behind the camera
  AddMesh("cube", unlitRed, {30.0f, 0.0f, 0.0f});   // far to the right
  AddMesh("cube", unlitRed, {2.4f, 0.0f, 0.0f});    // half in view at the right edge
  world->settings().qualityLevel = 0;
  const Image image = Frame();
  EXPECT_EQ(renderer.stats().triangles, 2 * 12);
  EXPECT_TRUE(Near(image.At(kSize - 1, 32), {255, 0, 0, 255}));
}

TEST_F(RendererTest, OwnMaterialCopiesThatOnlyRecolourStillDrawTogether) {
  unlitRed.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
  MeshRenderer* left = AddMesh("cube", unlitRed, {-1.5f, 0.0f, 0.0f});
  MeshRenderer* right = AddMesh("cube", unlitRed, {1.5f, 0.0f, 0.0f});
  right->material().SetColor({0.0f, 0.0f, 1.0f, 1.0f});
  world->settings().qualityLevel = 0;
  const Image recoloured = Frame();
  EXPECT_EQ(renderer.stats().instancedBatches, 1);
  EXPECT_TRUE(Near(recoloured.At(32 - 17, 32), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(recoloured.At(32 + 17, 32), {0, 0, 255, 255}));

  // A copy that changes more than the colour draws on its own.
  engine::Texture grey;
  ASSERT_TRUE(engine::TexturePatterns::Make("grey", grey));
  left->material().SetMainTexture(&grey);
  Frame();
  EXPECT_EQ(renderer.stats().instancedBatches, 0);
  EXPECT_EQ(renderer.stats().drawCalls, 4);
}

TEST_F(RendererTest, ASkinnedMeshFollowsItsBones) {
  unlitRed.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
  engine::SceneObject& hand = world->CreateObject("Hand");
  hand.transform().SetLocalScale(glm::vec3(2.0f));
  auto* skin = hand.AddComponent<engine::SkinnedMeshRenderer>();
  skin->mesh = world->Service<engine::MeshLibrary>().Builtin("hand");
  skin->SetSharedMaterial(&unlitRed);
  ASSERT_TRUE(skin->CreateBones());
  // Seen from the front the palm's edge covers the centre.
  skin->FindBone("Palm")->transform().SetLocalPosition({0.0f, 0.0f, -0.5f});
  EXPECT_TRUE(Near(Frame().Centre(), {255, 0, 0, 255}));
  skin->FindBone("Palm")->transform().SetLocalPosition({10.0f, 0.0f, -0.5f});
  EXPECT_TRUE(Near(Frame().Centre(), Sky()));
}

TEST_F(RendererTest, CapturePngWritesTheFrameUpright) {
  unlitRed.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
  // A red block over the upper half only: a flipped file would show it below.
  AddMesh("cube", unlitRed, {0.0f, 3.0f, 0.0f}, glm::vec3(20.0f, 6.0f, 1.0f));
  const Image image = Frame(48, 80);
  EXPECT_TRUE(Near(image.At(24, 5), {255, 0, 0, 255}));
  EXPECT_TRUE(Near(image.At(24, 75), Sky()));

  testsupport::ScratchFolder folder("render");
  const auto file = folder.path() / "shot.png";
  ASSERT_TRUE(renderer.CapturePng(file));
  std::ifstream in(file, std::ios::binary);
  const std::vector<std::uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
  engine::Texture png;
  std::string error;
  ASSERT_TRUE(engine::Texture::DecodePng(bytes.data(), bytes.size(), png, error)) << error;
  EXPECT_EQ(png.width(), 48);
  EXPECT_EQ(png.height(), 80);
  // Decoded textures count rows from the bottom: row 74 is the file's row 5 from the top.
  EXPECT_EQ(png.GetPixel(24, 74).r, 255);
  EXPECT_LT(png.GetPixel(24, 4).r, 200);

  engine::LogCapture log;
  EXPECT_FALSE(renderer.CapturePng(folder.path() / "missing-folder" / "shot.png"));
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
}

TEST_F(RendererTest, NailOverlaysShowOnlyWithTheirOpacity) {
  nail.SetColor({0.8f, 0.1f, 0.1f, 1.0f});
  engine::Texture stripes;
  ASSERT_TRUE(engine::TexturePatterns::Make("stripes", stripes));
  AddMesh("cube", nail, {0.0f, 0.0f, 0.0f}, glm::vec3(3.0f));
  const Image plain = Frame();

  nail.SetTexture("_BlendTex", &stripes);
  const Image hidden = Frame();  // opacity still 0
  EXPECT_EQ(hidden.rgba, plain.rgba);

  nail.SetFloat("_BlendAlpha", 1.0f);
  const Image layered = Frame();
  int changed = 0;
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x)
      changed += Near(layered.At(x, y), plain.At(x, y), 8) ? 0 : 1;
  }
  // Stripes cover part of the face, not none of it and not all of it.
  EXPECT_GT(changed, 100);
  EXPECT_LT(changed, kSize * kSize * 3 / 4);
}

TEST_F(RendererTest, WithoutACameraTheFrameIsSkyAndTheOverlayStillDraws) {
  struct Overlay : engine::render::IOverlayPass {
    void Draw(engine::World&, const glm::mat4& vp, int width, int height) override {
      ++calls;
      viewProjection = vp;
      glEnable(GL_SCISSOR_TEST);
      glScissor(0, 0, width / 2, height);  // left half white
      glClearColor(1.0f, 1.0f, 1.0f, 1.0f);
      glClear(GL_COLOR_BUFFER_BIT);
      glDisable(GL_SCISSOR_TEST);
    }
    int calls = 0;
    glm::mat4 viewProjection{0.0f};
  } overlay;
  renderer.SetOverlay(&overlay);
  world->DestroyNow(camera->sceneObject());
  const Image image = Frame();
  EXPECT_EQ(overlay.calls, 1);
  EXPECT_EQ(overlay.viewProjection, glm::mat4(1.0f));
  EXPECT_TRUE(Near(image.At(5, 32), {255, 255, 255, 255}));
  EXPECT_TRUE(Near(image.At(58, 32), Sky()));
  renderer.SetOverlay(nullptr);
}

TEST_F(RendererTest, HeightFogCoversTheSceneWhileItsPassIsListed) {
  unlitRed.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
  AddMesh("cube", unlitRed, {0.0f, 0.0f, 0.0f}, glm::vec3(3.0f));
  Material fog("HeightFog");
  fog.SetColor("_FogColor", {0.0f, 0.0f, 1.0f, 1.0f});
  fog.SetFloat("_FogDensity", 50.0f);  // thick: full fog at the cube
  fog.SetFloat("_FogHeightEnd", 10.0f);
  int refreshed = 0;
  auto& passes = world->Service<engine::PostProcess>();
  const std::uint32_t id = passes.Add(fog, [&] {
    ++refreshed;
    fog.SetMatrix("_Matrix_Inv_VP", camera->GetInverseViewProjectionMatrix(true));
  });
  EXPECT_TRUE(Near(Frame().Centre(), {0, 0, 255, 255}, 6));
  EXPECT_EQ(refreshed, 1);

  // Fog stops below the cube's bottom: the top of the frame (above the fog) stays clear.
  fog.SetFloat("_FogHeightStart", -3.0f);
  fog.SetFloat("_FogHeightEnd", -2.0f);
  const Image thin = Frame();
  EXPECT_TRUE(Near(thin.At(32, 25), {255, 0, 0, 255}, 6));

  passes.Remove(id);
  EXPECT_TRUE(Near(Frame().Centre(), {255, 0, 0, 255}));
}

TEST_F(RendererTest, FogBelowTheTransparentQueueLeavesTransparentThingsOverIt) {
  unlitRed.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
  AddMesh("cube", unlitRed, {0.0f, 0.0f, 0.0f}, glm::vec3(3.0f));
  glass.SetColor({0.0f, 1.0f, 0.0f, 1.0f});
  glass.SetRenderQueue(engine::kRenderQueueTransparent);
  AddMesh("quad", glass, {-1.0f, 0.0f, -2.0f}, glm::vec3(2.0f, 6.0f, 1.0f));  // left half
  Material fog("HeightFog");
  fog.SetColor("_FogColor", {0.0f, 0.0f, 1.0f, 1.0f});
  fog.SetFloat("_FogDensity", 50.0f);
  fog.SetFloat("_FogHeightEnd", 10.0f);
  world->Service<engine::PostProcess>().Add(
      fog, [&] { fog.SetMatrix("_Matrix_Inv_VP", camera->GetInverseViewProjectionMatrix(true)); });
  const struct {
    int queue;
    glm::ivec4 left;
  } cases[] = {{engine::kRenderQueueFromShader, {0, 0, 255, 255}},  // over everything
               {engine::kRenderQueueGeometry + 100, {0, 255, 0, 255}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.queue);
    fog.SetRenderQueue(c.queue);
    const Image image = Frame();
    EXPECT_TRUE(Near(image.At(20, 32), c.left, 6));
    EXPECT_TRUE(Near(image.At(44, 32), {0, 0, 255, 255}, 6));
  }
}

TEST_F(RendererTest, TheHeightFogEffectFogsTheFrameWhileItIsEnabled) {
  unlitRed.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
  AddMesh("cube", unlitRed, {0.0f, 0.0f, 0.0f}, glm::vec3(3.0f));
  Material fog("HeightFog");
  fog.SetColor("_FogColor", {0.0f, 0.0f, 1.0f, 1.0f});
  fog.SetFloat("_FogDensity", 50.0f);
  fog.SetFloat("_FogHeightEnd", 10.0f);
  auto* effect = world->CreateObject("Fog").AddComponentWith<Helpers::PostProcessHeightFog>(
      [&](Helpers::PostProcessHeightFog& f) { f.material = &fog; });
  world->Step(1.0f / 60.0f);
  EXPECT_TRUE(Near(Frame().Centre(), {0, 0, 255, 255}, 6));

  effect->SetEnabled(false);
  EXPECT_TRUE(Near(Frame().Centre(), {255, 0, 0, 255}));
  effect->SetEnabled(true);
  EXPECT_TRUE(Near(Frame().Centre(), {0, 0, 255, 255}, 6));
  world->DestroyNow(effect->sceneObject());
  EXPECT_TRUE(Near(Frame().Centre(), {255, 0, 0, 255}));
}

TEST_F(RendererTest, DebugLinesDrawForOneFrameAndHideBehindGeometry) {
  unlitRed.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
  AddMesh("cube", unlitRed, {0.0f, 1.0f, 0.0f}, glm::vec3(10.0f, 2.0f, 1.0f));
  const GlesRenderer::Line lines[] = {
      {{-5.0f, 0.5f, -2.0f}, {5.0f, 0.5f, -2.0f}, {0.0f, 1.0f, 0.0f, 1.0f}},  // in front
      {{-5.0f, -0.5f, 3.0f}, {5.0f, -0.5f, 3.0f}, {0.0f, 1.0f, 0.0f, 1.0f}},  // in the open
      {{-5.0f, 1.5f, 3.0f}, {5.0f, 1.5f, 3.0f}, {1.0f, 1.0f, 1.0f, 1.0f}},    // behind the cube
  };
  renderer.SetDebugLines(lines);
  const Image withLines = Frame();
  const Image without = Frame();
  auto rowHas = [](const Image& image, glm::ivec4 colour) {
    for (int y = 0; y < image.height; ++y) {
      if (Near(image.At(image.width / 2, y), colour, 10)) return true;
    }
    return false;
  };
  EXPECT_TRUE(rowHas(withLines, {0, 255, 0, 255}));
  EXPECT_FALSE(rowHas(withLines, {255, 255, 255, 255}));
  EXPECT_FALSE(rowHas(without, {0, 255, 0, 255}));
}

TEST_F(RendererTest, ParticlesAreCappedByTheQualityBudget) {
  auto* system = world->CreateObject("Sparks").AddComponent<engine::ParticleSystem>();
  system->playOnAwake = false;
  system->maxParticles = 3000;
  system->startSpeed = 0.0f;
  system->Emit(3000);
  const struct {
    int quality;
    int drawn;
  } cases[] = {{0, 500}, {1, 2000}, {2, 3000}};
  for (const auto& c : cases) {
    world->settings().qualityLevel = c.quality;
    const Image image = Frame();
    EXPECT_EQ(renderer.stats().particles, c.drawn) << c.quality;
    EXPECT_FALSE(Near(image.Centre(), Sky())) << "white particles at the origin";
  }
}

TEST_F(RendererTest, ParticleSystemsSharingAMaterialDrawInOneCallWithTheSamePicture) {
  Material other("Sprite");
  other.SetColor({0.2f, 0.4f, 1.0f, 1.0f});
  std::vector<engine::ParticleSystem*> systems;
  // Back to front: near, far, middle; the middle one's material differs from the others.
  const float depths[] = {-1.0f, 3.0f, 1.0f};
  for (int i = 0; i < 3; ++i) {
    engine::SceneObject& object = world->CreateObject("Burst" + std::to_string(i));
    object.transform().SetPosition({0.3f * static_cast<float>(i) - 0.3f, 0.0f, depths[i]});
    auto* system = object.AddComponent<engine::ParticleSystem>();
    system->playOnAwake = false;
    system->startSpeed = 0.0f;
    if (i == 2) system->renderer.material = &other;
    system->Emit(40);
    systems.push_back(system);
  }
  const Image apart = Frame();
  const int apartCalls = renderer.stats().drawCalls;
  // The middle system takes the shared material: all three now merge into one call.
  systems[2]->renderer.material = nullptr;
  const Image oneMaterial = Frame();
  EXPECT_EQ(renderer.stats().drawCalls, apartCalls - 2);
  EXPECT_EQ(renderer.stats().particles, 120);
  // Far and near share a material but the middle one stands between them: no merge across it.
  systems[2]->renderer.material = &other;
  const Image again = Frame();
  EXPECT_EQ(renderer.stats().drawCalls, apartCalls);
  EXPECT_EQ(again.rgba, apart.rgba);
  EXPECT_NE(oneMaterial.rgba, apart.rgba);
}

TEST_F(RendererTest, ASizeTheDriverRefusesIsReportedOnceAndTheNextFrameRecovers) {
  unlitRed.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
  AddMesh("cube", unlitRed, {0.0f, 0.0f, 0.0f});
  GLint largest = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE, &largest);
  engine::LogCapture log;
  renderer.Render(*world, largest + 1, 8);
  renderer.Render(*world, largest + 1, 8);
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  EXPECT_FALSE(renderer.ReadPixels(rgba, w, h));
  EXPECT_TRUE(Near(Frame().Centre(), {255, 0, 0, 255}));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(RendererTest, ATextureWithoutPixelsIsReportedOnceAndDrawnAsTheDefault) {
  engine::Texture empty;
  empty.SetName("broken");
  unlitRed.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
  unlitRed.SetMainTexture(&empty);
  AddMesh("cube", unlitRed, {0.0f, 0.0f, 0.0f});
  engine::LogCapture log;
  Frame();
  const glm::ivec4 c = Frame().Centre();
  EXPECT_TRUE(Near(c, {255, 0, 0, 255}));
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 1u);
  EXPECT_TRUE(log.Has(engine::LogLevel::Error,
                      "GlesRenderer: texture 'broken' has no pixels; drawing the default "
                      "texture in its place"));
  unlitRed.SetMainTexture(nullptr);
}

TEST(RendererWithoutInit, DrawsNothingAndSaysSoOnce) {
  testsupport::GlContext gl;
  if (!gl.ok()) GTEST_SKIP() << "no GL context: " << gl.why();
  GlesRenderer renderer;
  engine::World world;
  engine::LogCapture log;
  renderer.Render(world, kSize, kSize);
  renderer.Render(world, kSize, kSize);
  std::vector<std::uint8_t> rgba;
  int w = 0, h = 0;
  EXPECT_FALSE(renderer.ReadPixels(rgba, w, h));
  EXPECT_TRUE(log.Has(engine::LogLevel::Error, "GlesRenderer: Render before a successful Init"));
  EXPECT_EQ(log.Count(engine::LogLevel::Error), 2u);  // Render once, ReadPixels once
}

// The busiest scene of these tests: every kind of draw at every quality.
TEST_F(RendererTest, WarmFramesAllocateNothingAndRaiseNoGlError) {
  red.SetColor({1.0f, 0.0f, 0.0f, 1.0f});
  glass.SetColor({0.0f, 1.0f, 0.0f, 0.5f});
  glass.SetRenderQueue(engine::kRenderQueueTransparent);
  for (int i = 0; i < 20; ++i)
    AddMesh(i % 2 ? "cube" : "sphere", i % 3 ? red : glass, {i - 10.0f, 0.0f, 5.0f});
  engine::SceneObject& hand = world->CreateObject("Hand");
  auto* skin = hand.AddComponent<engine::SkinnedMeshRenderer>();
  skin->mesh = world->Service<engine::MeshLibrary>().Builtin("hand");
  skin->SetSharedMaterial(&nail);
  ASSERT_TRUE(skin->CreateBones());
  auto* sparks = world->CreateObject("Sparks").AddComponent<engine::ParticleSystem>();
  sparks->Emit(300);
  Material fog("HeightFog");
  world->Service<engine::PostProcess>().Add(fog, [] {});
  const GlesRenderer::Line line{{-1.0f, 0.0f, 0.0f}, {1.0f, 0.0f, 0.0f}, {1.0f, 1.0f, 1.0f, 1.0f}};
  // The first frame fills the caches: proof that the count sees the renderer's allocations.
  gCountAllocations = true;
  renderer.Render(*world, kSize, kSize);
  gCountAllocations = false;
  EXPECT_GT(gAllocations, 0);
  for (int quality = 0; quality < 3; ++quality) {
    SCOPED_TRACE(quality);
    world->settings().qualityLevel = quality;
    for (int warm = 0; warm < 3; ++warm) {
      renderer.SetDebugLines({&line, 1});
      renderer.Render(*world, kSize, kSize);
    }
    gAllocations = 0;
    for (int frame = 0; frame < 3; ++frame) {
      renderer.SetDebugLines({&line, 1});
      gCountAllocations = true;
      renderer.Render(*world, kSize, kSize);
      gCountAllocations = false;
    }
    EXPECT_EQ(gAllocations, 0);
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }
}

}  // namespace
