/*
 * Exercises materials as stores of shader values, keywords and a render queue, first built in code
 * and then read from JSON. A value is written and read by property name or by the id behind that
 * name, and reading one that was not set gives the shader's default. The file tests share a
 * fixture that registers the render types and points the world's asset store at a scratch folder;
 * each test writes a file there and loads it through the store. Failures are judged by the
 * captured log, in places down to the full message, so rewording an error means editing the
 * expectations here.
 */
#include <gtest/gtest.h>

#include "tests/support/ScratchFolder.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/assets/AssetStore.h"
#include "engine/assets/Registry.h"
#include "engine/core/Log.h"
#include "engine/fx/Material.h"
#include "engine/fx/RenderTypes.h"
#include "engine/fx/TextureLibrary.h"
#include "engine/scene/World.h"

namespace {

using engine::LogLevel;
using engine::Material;
namespace fs = std::filesystem;

TEST(Material, PropertyIdsAreStableAndSharedByEveryMaterial) {
  const int color = Material::PropertyToID("_Color");
  EXPECT_EQ(Material::PropertyToID("_Color"), color);
  EXPECT_NE(Material::PropertyToID("_BlendAlpha"), color);
  EXPECT_EQ(engine::Shader::PropertyName(color), "_Color");
  // The shader tables use the same ids, so defaults and values meet.
  EXPECT_NE(engine::Shader::Find("Nail")->FindProperty(color), nullptr);

  // One material is written by id and read by name, the other the reverse, so both routes must
  // reach the same slot while 0.25 and 0.75 stay apart in their own materials.
  const int fresh = Material::PropertyToID("_MadeUpForThisTest");
  Material a("Unlit");
  Material b("Nail");
  a.SetFloat(fresh, 0.25f);
  b.SetFloat("_MadeUpForThisTest", 0.75f);
  EXPECT_EQ(a.GetFloat("_MadeUpForThisTest"), 0.25f);
  EXPECT_EQ(b.GetFloat(fresh), 0.75f);
}

TEST(Material, UnsetPropertiesReadAsTheShaderDefaults) {
  const glm::vec4 white(1.0f);
  const glm::vec4 noEmission(0, 0, 0, 1);
  struct ColourCase {
    const char* shader;
    const char* property;
    glm::vec4 expected;
  };
  // The Unlit row expects alpha 0 as well, where Standard and Nail give alpha 1 for the same name.
  const ColourCase colours[] = {
      {"Standard", "_Color", white}, {"Standard", "_EmissionColor", noEmission},
      {"Nail", "_Color", white},     {"Nail", "_EmissionColor", noEmission},
      {"Sprite", "_Color", white},   {"Unlit", "_EmissionColor", glm::vec4(0.0f)}};  // not its own
  for (const ColourCase& c : colours) {
    SCOPED_TRACE(std::string(c.shader) + " " + c.property);
    EXPECT_EQ(Material(c.shader).GetColor(c.property), c.expected);
  }
  struct FloatCase {
    const char* shader;
    const char* property;
    float expected;
  };
  // The _NotThere row fixes the fallback: a float the shader does not declare reads as 0 and does
  // not fail.
  const FloatCase floats[] = {{"Standard", "_SrcBlend", 1},      {"Standard", "_DstBlend", 0},
                              {"Standard", "_ZWrite", 1},        {"Standard", "_Mode", 0},
                              {"Nail", "_BlendAlpha", 0},        {"Nail", "_BlendAlpha2", 0},
                              {"HeightFog", "_FogHeightEnd", 5}, {"Standard", "_NotThere", 0}};
  for (const FloatCase& c : floats) {
    SCOPED_TRACE(std::string(c.shader) + " " + c.property);
    EXPECT_EQ(Material(c.shader).GetFloat(c.property), c.expected);
  }
  // An unset matrix reads as identity and an unset texture as null. The default texture is held on
  // the shader's property by name, so a null here does not mean that no default exists.
  Material fog("HeightFog");
  EXPECT_EQ(fog.GetMatrix("_Matrix_Inv_VP"), glm::mat4(1.0f));
  EXPECT_EQ(fog.GetTexture("_MainTex"), nullptr);
  EXPECT_EQ(engine::Shader::Find("Nail")
                ->FindProperty(Material::PropertyToID("_BlendTex"))
                ->defaultTexture,
            "clear");

  Material standard;
  EXPECT_EQ(standard.shader().name, "Standard");
  EXPECT_TRUE(standard.HasProperty("_MainTex"));
  EXPECT_FALSE(standard.HasProperty("_BlendTex"));
  // Setting null still counts as setting: HasProperty turns from false to true although the stored
  // texture is null.
  standard.SetTexture("_BlendTex", nullptr);  // a property the shader does not declare
  EXPECT_TRUE(standard.HasProperty("_BlendTex"));
}

TEST(Material, ValuesAreKeptByKindAndAKindTheShaderDisownsIsRefused) {
  Material m("Nail");
  // Only a difference in version is checked, not its size, so a write may raise the counter by any
  // amount.
  const std::uint64_t v0 = m.version();
  m.SetColor("_Color", {1, 0, 0, 1});
  EXPECT_NE(m.version(), v0);
  EXPECT_EQ(m.color(), glm::vec4(1, 0, 0, 1));
  m.SetVector("_Color", {0, 1, 0, 0.5f});  // colours and vectors are one kind underneath
  EXPECT_EQ(m.GetColor("_Color"), glm::vec4(0, 1, 0, 0.5f));

  engine::LogCapture log;
  const std::uint64_t v1 = m.version();
  // The mismatch is tried both ways, a float into a colour and a colour into a float. Each call
  // logs one error, which makes the two counted below, and must leave both the stored value and
  // the version as they were.
  m.SetFloat("_Color", 3.0f);
  m.SetColor("_BlendAlpha", glm::vec4(1.0f));
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
  EXPECT_TRUE(
      log.Has(LogLevel::Error, "Material (Nail): _Color is a colour property; SetFloat ignored"));
  EXPECT_EQ(m.version(), v1);
  EXPECT_EQ(m.GetColor("_Color"), glm::vec4(0, 1, 0, 0.5f));
  EXPECT_EQ(m.GetFloat("_BlendAlpha"), 0.0f);

  m.SetInt("_SrcBlend", 5);
  EXPECT_EQ(m.GetInt("_SrcBlend"), 5);
  // Reading a float as an int rounds to the nearest: 2.6 gives 3, where cutting off the fraction
  // would give 2.
  m.SetFloat("_Glow", 2.6f);
  EXPECT_EQ(m.GetInt("_Glow"), 3);
}

TEST(Material, KeywordsAndRenderQueueSwitchAMaterialToOpaque) {
  Material m;
  m.SetRenderQueue(engine::kRenderQueueTransparent);
  m.EnableKeyword("_ALPHABLEND_ON");
  // Enabling a keyword twice keeps one entry, so three calls leave two keywords.
  m.EnableKeyword("_ALPHABLEND_ON");
  m.EnableKeyword("_EMISSION");
  EXPECT_EQ(m.keywords().size(), 2u);
  EXPECT_EQ(m.renderQueue(), 3000);

  // What the game's opaque switch does.
  m.SetInt("_SrcBlend", 1);
  m.SetInt("_DstBlend", 0);
  m.SetInt("_ZWrite", 1);
  // Of these three only _ALPHABLEND_ON was enabled; disabling the absent ones must not disturb
  // _EMISSION.
  for (const char* k : {"_ALPHATEST_ON", "_ALPHABLEND_ON", "_ALPHAPREMULTIPLY_ON"})
    m.DisableKeyword(k);
  // Stores the raw value -1, which makes renderQueue() answer with the shader's queue. That is why
  // the two getters differ below: 2000 against -1.
  m.SetRenderQueue(engine::kRenderQueueFromShader);

  EXPECT_FALSE(m.IsKeywordEnabled("_ALPHABLEND_ON"));
  EXPECT_TRUE(m.IsKeywordEnabled("_EMISSION"));
  EXPECT_EQ(m.renderQueue(), 2000);  // the shader's own
  EXPECT_EQ(m.rawRenderQueue(), -1);
  EXPECT_EQ(Material("Sprite").renderQueue(), 3000);

  engine::LogCapture log;
  // An out-of-range queue is refused, not clamped: one error is logged and the earlier -1 stays.
  m.SetRenderQueue(6000);
  EXPECT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_EQ(m.rawRenderQueue(), -1);
}

TEST(Material, ACopyChangesAloneAndAnUnknownShaderFallsBack) {
  Material original("Nail");
  original.SetFloat("_BlendAlpha", 1.0f);
  Material copy(original);
  copy.SetFloat("_BlendAlpha", 0.5f);
  copy.EnableKeyword("_EMISSION");
  EXPECT_EQ(original.GetFloat("_BlendAlpha"), 1.0f);
  EXPECT_FALSE(original.IsKeywordEnabled("_EMISSION"));
  EXPECT_EQ(copy.shader().name, "Nail");
  // The copy takes over shader and values but gets an id of its own, so the id cannot be used to
  // tell whether two materials look alike.
  EXPECT_NE(copy.uniqueId(), original.uniqueId());

  engine::LogCapture log;
  // The constructor cannot report failure, so it logs and falls back to Standard, while SetShader
  // returns false. One error from each makes the two counted.
  Material odd("Glitter");
  EXPECT_EQ(odd.shader().name, "Standard");
  EXPECT_FALSE(odd.SetShader("Glitter"));
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
}

class MaterialFileTest : public ::testing::Test {
 protected:
  // Runs before each test here, so registering the same types again has to be accepted.
  void SetUp() override {
    engine::RegisterRenderTypes(engine::Registry::Get());
    store().SetRoot(folder.path());
  }

  engine::AssetStore& store() { return world.Service<engine::AssetStore>(); }
  void Write(const std::string& path, const std::string& text) { folder.Write(path, text); }

  // Declared before the world and so destroyed after it: the folder outlasts the asset store that
  // reads from it.
  testsupport::ScratchFolder folder{"ff_material"};
  engine::World world;
};

TEST_F(MaterialFileTest, AMaterialLoadsWithItsShaderValuesAndKeywords) {
  Write("materials/nail.json", R"({
    "type": "Material", "shader": "Nail", "renderQueue": 2450,
    "colors": { "_Color": "#FF000080", "_EmissionColor": [0.5, 0.5, 0.5] },
    "floats": { "_BlendAlpha": 1, "_Sparkle": 0.25 },
    "textures": { "_MainTex": "checker", "_BlendTex": null },
    "vectors": { "_Offset": [1, 2, 3, 4] },
    "matrices": { "_Warp": [1,0,0,0, 0,1,0,0, 0,0,1,0, 5,6,7,1] },
    "keywords": [ "_EMISSION" ] })");
  // Capture begins before the load, and the empty check covers lines of every level, so even a
  // warning about this file would fail the test.
  engine::LogCapture log;
  const Material* m = store().Load<Material>("materials/nail.json");
  ASSERT_NE(m, nullptr);
  EXPECT_TRUE(log.lines().empty());
  // The JSON gives no name; it comes from the file name without folder and extension.
  EXPECT_EQ(m->name(), "nail");
  EXPECT_EQ(m->shader().name, "Nail");
  EXPECT_EQ(m->renderQueue(), 2450);
  // The last two hex digits are alpha: 0x80 is 128, so 128 / 255, about 0.502. The emission colour
  // lists three numbers and gets alpha 1.
  EXPECT_NEAR(m->color().a, 128.0f / 255.0f, 1e-6f);
  EXPECT_EQ(m->GetColor("_EmissionColor"), glm::vec4(0.5f, 0.5f, 0.5f, 1.0f));
  EXPECT_EQ(m->GetFloat("_BlendAlpha"), 1.0f);
  EXPECT_EQ(m->GetFloat("_Sparkle"), 0.25f);
  EXPECT_EQ(m->mainTexture(), &world.Service<engine::TextureLibrary>().Builtin("checker"));
  // A null in the file is stored as an entry, just as SetTexture with null does in code.
  EXPECT_TRUE(m->HasProperty("_BlendTex"));
  EXPECT_EQ(m->GetTexture("_BlendTex"), nullptr);
  EXPECT_EQ(m->GetVector("_Offset"), glm::vec4(1, 2, 3, 4));
  // The last four of the 16 numbers, 5, 6, 7 and 1, form column 3.
  EXPECT_EQ(m->GetMatrix("_Warp")[3], glm::vec4(5, 6, 7, 1));  // column by column
  EXPECT_TRUE(m->IsKeywordEnabled("_EMISSION"));
  EXPECT_EQ(store().Load<Material>("materials/./nail.json"), m);  // one shared object

  // Written back, it reads the same.
  const nlohmann::json written = engine::WriteFields(*engine::Registry::Get().Find<Material>(), m);
  EXPECT_EQ(written["shader"], "Nail");
  EXPECT_EQ(written["textures"]["_MainTex"], "checker");
  // 0.25 has an exact binary form, so the float survives the trip through JSON and plain equality
  // holds.
  EXPECT_EQ(written["floats"]["_Sparkle"], 0.25);
}

TEST_F(MaterialFileTest, BadMaterialFilesAreRefusedWithOneLine) {
  struct Case {
    const char* name;
    const char* text;
    const char* error;
  };
  // Each message runs from the file through the type and field path to the reason, so the author
  // of a file can find the bad entry from that one line.
  const Case cases[] = {
      {"unknown shader", R"({ "type": "Material", "shader": "Glitter" })",
       "materials/bad.json: Material.shader: unknown shader 'Glitter' (built-in: Standard, Nail, "
       "Unlit, Sprite, HeightFog)"},
      {"colour among the floats", R"({ "type": "Material", "floats": { "_Color": 1 } })",
       "materials/bad.json: Material.floats._Color: is a colour property: list it under "
       "\"colors\""},
      {"float that is not a number", R"({ "type": "Material", "floats": { "_BlendAlpha": "x" } })",
       "materials/bad.json: Material.floats._BlendAlpha: expected a number, got the string "
       "\"x\""},
      {"unknown built-in texture", R"({ "type": "Material", "textures": { "_MainTex": "plaid" } })",
       "materials/bad.json: Material.textures._MainTex: no built-in texture 'plaid' (built-in: "
       "white, black, clear, grey, checker, stripes, dots, noise, gradient, zigzag, rings; files "
       "end in .png)"},
      {"missing PNG", R"({ "type": "Material", "textures": { "_MainTex": "textures/none.png" } })",
       "materials/bad.json: Material.textures._MainTex: textures/none.png: cannot be read (No "
       "such file or directory)"},
      {"short matrix", R"({ "type": "Material", "matrices": { "_M": [1, 2] } })",
       "materials/bad.json: Material.matrices._M: expected a list of 16 numbers, got a list"},
      {"groups are objects", R"({ "type": "Material", "colors": [] })",
       "materials/bad.json: Material.colors: expected an object of colour properties, got a "
       "list"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("materials/bad.json", c.text);
    store().SetRoot(folder.path());  // forget the previous case's file
    engine::LogCapture log;
    EXPECT_EQ(store().Load<Material>("materials/bad.json"), nullptr);
    // Must stop the test on failure, since the next line reads entry 0. Using that entry also
    // requires the error to be the first line captured.
    ASSERT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_EQ(log.lines()[0].text, c.error);
  }
}

}  // namespace
