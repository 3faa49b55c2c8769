/*
 * Checks the import of binary glTF models, first as plain data through ImportGltf and then as
 * scene objects through ObjectBuilder. Good input is the pair of hand models in the content folder
 * and a tiny skinned triangle built in memory; bad input is mostly that triangle with one thing
 * damaged. The engine's space has z reversed against the file's, so expected positions have their
 * z negated. SkinnedAtRest ties nodes, bind poses and weights together: if they agree, skinning in
 * the rest pose returns the original vertices.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "engine/assets/AssetStore.h"
#include "engine/assets/ObjectBuilder.h"
#include "engine/core/CappedRead.h"
#include "engine/core/Log.h"
#include "engine/fx/GltfImporter.h"
#include "engine/fx/SkinnedMeshRenderer.h"
#include "engine/scene/World.h"

namespace {

namespace fs = std::filesystem;
using engine::ImportedModel;

// FINGERFIRE_SOURCE_DIR is a macro the build has to supply.
const fs::path kContent = fs::path(FINGERFIRE_SOURCE_DIR) / "content";

// Reads at most 16 MiB (1 << 24 bytes). A failed read is reported but does not end the test, since
// ASSERT cannot be used in a function that returns a value; the caller goes on with whatever bytes
// holds.
std::string ReadFile(const fs::path& path) {
  std::string bytes;
  std::string error;
  EXPECT_TRUE(engine::ReadCapped(path, 1u << 24, bytes, error)) << error;
  return bytes;
}

// A binary glTF of `json` and its `bin` chunk.
std::string Glb(const std::string& json, const std::string& bin) {
  // GLB chunks must be a multiple of 4 bytes long: the JSON chunk is filled up with spaces, which
  // a parser skips, and the binary one with zeros.
  std::string j = json;
  while (j.size() % 4 != 0)
    j += ' ';
  std::string b = bin;
  while (b.size() % 4 != 0)
    b += '\0';
  std::string out;
  // Copies the number in the machine's own byte order. GLB is little-endian, so the result is
  // right only on a little-endian host.
  const auto u32 = [&](std::uint32_t v) { out.append(reinterpret_cast<const char*>(&v), 4); };
  out += "glTF";
  u32(2);
  // The total covers the 12-byte file header, an 8-byte header for each chunk and the padded data.
  // With a bin of 232 bytes that is 12 + 8 + JSON + 8 + 232. An empty bin adds nothing, matching
  // the chunk left out below.
  u32(static_cast<std::uint32_t>(12 + 8 + j.size() + (b.empty() ? 0 : 8 + b.size())));
  u32(static_cast<std::uint32_t>(j.size()));
  u32(0x4E4F534A);  // JSON
  out += j;
  if (!b.empty()) {
    u32(static_cast<std::uint32_t>(b.size()));
    u32(0x004E4942);  // BIN
    out += b;
  }
  return out;
}

// Overwrites bytes in place without a bounds check, so at + sizeof(T) must lie within bin. T must
// be trivially copyable; memcpy also copes with unaligned offsets.
template <class T>
void Put(std::string& bin, std::size_t at, const T& value) {
  std::memcpy(bin.data() + at, &value, sizeof(T));
}

// One triangle skinned to a chain of two joints, "root" and its child "tip" one unit up.
struct Triangle {
  // The buffer views give the layout of bin: positions at 0, joints at 36, weights at 48, indices
  // at 96 and inverse bind matrices at 104. The constructor and the damage cases write to these
  // same offsets, so they have to change together. Joints are node indices: skin joint 0 is node 1
  // "root" and joint 1 is node 2 "tip".
  nlohmann::json json = nlohmann::json::parse(R"({
    "asset": {"version": "2.0"}, "scene": 0, "scenes": [{"nodes": [0, 1]}],
    "nodes": [{"name": "body", "mesh": 0, "skin": 0},
              {"name": "root", "children": [2]},
              {"name": "tip", "translation": [0, 1, 0]}],
    "meshes": [{"primitives": [{"attributes": {"POSITION": 0, "JOINTS_0": 1, "WEIGHTS_0": 2},
                                "indices": 3, "material": 0}]}],
    "materials": [{"pbrMetallicRoughness": {"baseColorFactor": [1, 0.5, 0.25, 1]}}],
    "skins": [{"joints": [1, 2], "inverseBindMatrices": 4}],
    "accessors": [
      {"bufferView": 0, "componentType": 5126, "count": 3, "type": "VEC3"},
      {"bufferView": 1, "componentType": 5121, "count": 3, "type": "VEC4"},
      {"bufferView": 2, "componentType": 5126, "count": 3, "type": "VEC4"},
      {"bufferView": 3, "componentType": 5123, "count": 3, "type": "SCALAR"},
      {"bufferView": 4, "componentType": 5126, "count": 2, "type": "MAT4"}],
    "bufferViews": [{"buffer": 0, "byteOffset": 0, "byteLength": 36},
                    {"buffer": 0, "byteOffset": 36, "byteLength": 12},
                    {"buffer": 0, "byteOffset": 48, "byteLength": 48},
                    {"buffer": 0, "byteOffset": 96, "byteLength": 6},
                    {"buffer": 0, "byteOffset": 104, "byteLength": 128}],
    "buffers": [{"byteLength": 232}]})");
  // As long as the byteLength declared for the buffer. Bytes 102 and 103 stay zero as padding,
  // because the indices end at 102 and the matrices start at a multiple of 4.
  std::string bin = std::string(232, '\0');

  Triangle() {
    // The third vertex alone has a z other than 0, which makes the mirroring visible.
    const float positions[9] = {0, 0, 0, 1, 0, 0, 0, 1, 2};
    std::memcpy(bin.data(), positions, sizeof positions);
    // Four joint slots per vertex, of which only the first has weight. Vertices 0 and 1 follow
    // joint 0 and vertex 2 follows joint 1.
    const std::uint8_t joints[12] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0};
    std::memcpy(bin.data() + 36, joints, sizeof joints);
    const float weights[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    std::memcpy(bin.data() + 48, weights, sizeof weights);
    const std::uint16_t indices[3] = {0, 1, 2};
    std::memcpy(bin.data() + 96, indices, sizeof indices);
    // The tip's matrix moves down by 1, undoing the node's translation of (0, 1, 0), so the rest
    // pose leaves the vertices in place. Both glm and glTF store matrices by column, so the bytes
    // can be copied directly.
    glm::mat4 ibm[2] = {glm::mat4(1.0f), glm::translate(glm::mat4(1.0f), glm::vec3(0, -1, 0))};
    std::memcpy(bin.data() + 104, ibm, sizeof ibm);
  }
  std::string Bytes() const { return Glb(json.dump(), bin); }
};

// Where each vertex lands when every joint stands as its node does: the bind pose must give the
// vertices back.
glm::vec3 SkinnedAtRest(const ImportedModel& model, const engine::ModelMesh& m, int vertex) {
  std::vector<glm::mat4> global(model.nodes.size());
  for (std::size_t n = 0; n < model.nodes.size(); ++n) {
    const engine::ModelNode& node = model.nodes[n];
    const glm::mat4 local = glm::translate(glm::mat4(1.0f), node.localPosition) *
                            glm::mat4_cast(node.localRotation) *
                            glm::scale(glm::mat4(1.0f), node.localScale);
    // A single pass is enough only if parents come before their children in model.nodes; otherwise
    // the parent's matrix would not be computed yet. A negative parent marks a root.
    global[n] = node.parent >= 0 ? global[static_cast<std::size_t>(node.parent)] * local : local;
  }
  const engine::BoneWeight& w = m.mesh.boneWeights()[static_cast<std::size_t>(vertex)];
  glm::vec4 p(0.0f);
  for (int k = 0; k < 4; ++k) {
    const auto bone = static_cast<std::size_t>(w.bones[k]);
    // A weight's bone number indexes the mesh's bones, and jointNodes turns it into a node number.
    // The bind pose takes the vertex into the joint's space and the node's global matrix brings it
    // back out; the weighted results add up to the final point.
    p += w.weights[k] * global[static_cast<std::size_t>(m.jointNodes[bone])] *
         m.mesh.bindPoses()[bone] *
         glm::vec4(m.mesh.positions()[static_cast<std::size_t>(vertex)], 1.0f);
  }
  return glm::vec3(p);
}

TEST(GltfImport, TheShippedHandHasItsMeshJointsAndRestPose) {
  for (const char* file : {"models/hand/left.glb", "models/hand/right.glb"}) {
    SCOPED_TRACE(file);
    ImportedModel model;
    std::string error;
    ASSERT_TRUE(engine::ImportGltf(ReadFile(kContent / file), file, model, error)) << error;
    ASSERT_EQ(model.meshes.size(), 1u);
    const engine::ModelMesh& hand = model.meshes[0];
    EXPECT_EQ(hand.mesh.vertexCount(), 1360);
    ASSERT_EQ(hand.mesh.bones().size(), 25u);
    for (const char* joint : {"wrist", "thumb-metacarpal", "thumb-tip", "index-finger-tip",
                              "middle-finger-phalanx-intermediate", "pinky-finger-tip"})
      EXPECT_GE(hand.mesh.FindBone(joint), 0) << joint;
    // jointNodes runs parallel to the bones, so entry b must name the same joint in both.
    for (std::size_t b = 0; b < hand.jointNodes.size(); ++b)
      EXPECT_EQ(model.nodes[static_cast<std::size_t>(hand.jointNodes[b])].name,
                hand.mesh.bones()[b].name);
    EXPECT_EQ(model.nodes.front().name, "Armature");
    ASSERT_EQ(hand.baseColors.size(), 1u);
    EXPECT_NEAR(hand.baseColors[0].g, 0.5f, 1e-6f);
    // Samples every 97th vertex, 15 of the 1360, from 0 to 1358.
    for (int v = 0; v < hand.mesh.vertexCount(); v += 97) {
      const glm::vec3 at = SkinnedAtRest(model, hand, v);
      EXPECT_LT(glm::distance(at, hand.mesh.positions()[static_cast<std::size_t>(v)]), 1e-4f)
          << "vertex " << v;
    }
    // Mirrored into the engine's space, the triangles still face the way their normals do.
    int facing = 0;
    const auto& p = hand.mesh.positions();
    const auto& n = hand.mesh.normals();
    const auto& idx = hand.mesh.indices();
    for (std::size_t i = 0; i < idx.size(); i += 3) {
      // The cross product points to the side the winding faces. Its length does not matter, as
      // only the sign against the summed vertex normals is used.
      const glm::vec3 face = glm::cross(p[idx[i + 1]] - p[idx[i]], p[idx[i + 2]] - p[idx[i]]);
      if (glm::dot(face, n[idx[i]] + n[idx[i + 1]] + n[idx[i + 2]]) > 0.0f) ++facing;
    }
    EXPECT_GT(facing, static_cast<int>(idx.size() / 3) * 95 / 100);
  }
}

TEST(GltfImport, ASmallFileMirrorsIntoTheEngineSpace) {
  Triangle t;
  // The tip and its inverse bind matrix are moved together to z = 2. Changing only one would break
  // the rest pose checked at the end.
  t.json["nodes"][2]["translation"] = {0, 1, 2};
  glm::mat4 ibm = glm::translate(glm::mat4(1.0f), glm::vec3(0, -1, -2));
  // Skips the first matrix, which takes 64 bytes, to replace the second, the tip's.
  std::memcpy(t.bin.data() + 104 + 64, &ibm, sizeof ibm);
  ImportedModel model;
  std::string error;
  ASSERT_TRUE(engine::ImportGltf(t.Bytes(), "t.glb", model, error)) << error;
  ASSERT_EQ(model.nodes.size(), 3u);
  EXPECT_EQ(model.nodes[1].name, "root");
  EXPECT_EQ(model.nodes[2].parent, 1);
  EXPECT_EQ(model.nodes[2].localPosition, glm::vec3(0, 1, -2));
  const engine::ModelMesh& m = model.meshes[0];
  EXPECT_EQ(m.mesh.positions()[2], glm::vec3(0, 1, -2));
  // A bone's parent is an index into the bones, so root is 0 here, while the node's parent above
  // is 1, its index in model.nodes.
  EXPECT_EQ(m.mesh.bones()[1].parent, 0);
  EXPECT_EQ(m.baseColors[0], glm::vec4(1, 0.5f, 0.25f, 1));
  EXPECT_LT(glm::distance(SkinnedAtRest(model, m, 2), m.mesh.positions()[2]), 1e-5f);
}

TEST(GltfImport, ABadFileIsRefusedWithTheFaultNamed) {
  struct Case {
    const char* what;
    // Changes the triangle's JSON or binary data before Bytes packs them into a file.
    std::function<void(Triangle&)> damage;
    const char* expected;
  };
  // Offsets follow the triangle's layout. Byte 98 is the second index, set to 3 when the vertices
  // are 0 to 2. Byte 40 is 36 + 4, the first joint of vertex 1. Byte 48 is the only nonzero weight
  // of vertex 0. Four positions need 48 bytes where the view has 36. In the cycle case the tip
  // takes its own parent as a child, so node 1, listed as a scene root, now has a parent.
  const Case cases[] = {
      {"bad buffer index", [](Triangle& t) { t.json["bufferViews"][0]["buffer"] = 7; },
       "POSITION (accessor 0): buffer view 0: no buffer 7"},
      {"missing accessor",
       [](Triangle& t) { t.json["meshes"][0]["primitives"][0]["attributes"]["POSITION"] = 9; },
       "no accessor 9"},
      {"accessor past its view", [](Triangle& t) { t.json["accessors"][0]["count"] = 4; },
       "runs past the end of its buffer view"},
      {"view past its buffer", [](Triangle& t) { t.json["bufferViews"][4]["byteLength"] = 4000; },
       "buffer view 4 runs past the end of its buffer"},
      {"index past the vertices", [](Triangle& t) { Put<std::uint16_t>(t.bin, 98, 3); },
       "index 3 names no vertex"},
      {"joint past the skin", [](Triangle& t) { t.bin[40] = 5; }, "vertex 1: no joint 5 in skin 0"},
      {"joint not a node", [](Triangle& t) { t.json["skins"][0]["joints"][1] = 12; },
       "skin 0: joint 1: no node 12"},
      {"wrong accessor type", [](Triangle& t) { t.json["accessors"][0]["type"] = "VEC2"; },
       "expected VEC3, got VEC2"},
      {"no weight", [](Triangle& t) { Put<float>(t.bin, 48, 0.0f); },
       "vertex 0 has no joint weight"},
      {"not finite", [](Triangle& t) { Put<float>(t.bin, 0, std::nanf("")); },
       "element 0 is not a finite number"},
      {"a node in a cycle", [](Triangle& t) { t.json["nodes"][2]["children"] = {1}; },
       "scene 0: node 1 is not a root"},
      {"lines", [](Triangle& t) { t.json["meshes"][0]["primitives"][0]["mode"] = 1; },
       "only triangles"},
      {"another file", [](Triangle& t) { t.json["buffers"][0]["uri"] = "../secret.bin"; },
       "../secret.bin"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A new triangle for each case, so that one case's damage does not carry over to the next.
    Triangle t;
    c.damage(t);
    ImportedModel model;
    std::string error;
    EXPECT_FALSE(engine::ImportGltf(t.Bytes(), "models/bad.glb", model, error));
    // A result of 0 from rfind with position 0 means the error starts with the file's name.
    EXPECT_EQ(error.rfind("models/bad.glb: ", 0), 0u) << error;
    EXPECT_NE(error.find(c.expected), std::string::npos) << error;
    EXPECT_TRUE(model.nodes.empty() && model.meshes.empty());
  }

  // Too many joints for the skinning, and a cut or foreign file.
  ImportedModel model;
  std::string error;
  engine::GltfLimits one;
  one.maxJoints = 1;
  EXPECT_FALSE(engine::ImportGltf(Triangle().Bytes(), "t.glb", model, error, one));
  EXPECT_NE(error.find("skin 0: too many joints (2; at most 1)"), std::string::npos) << error;
  const std::string hand = ReadFile(kContent / "models/hand/left.glb");
  // In turn: half of a real model, a cut just 10 bytes into the JSON chunk (12 + 8 + 10 = 30),
  // JSON text without the GLB header, and no bytes at all.
  for (const std::string& bytes : {hand.substr(0, hand.size() / 2), hand.substr(0, 30),
                                   std::string("{\"asset\": 1}"), std::string()}) {
    EXPECT_FALSE(engine::ImportGltf(bytes, "cut.glb", model, error));
    EXPECT_EQ(error.rfind("cut.glb: ", 0), 0u) << error;
    EXPECT_TRUE(model.nodes.empty());
  }
}

// Gives each test a world whose asset root is a temporary folder with one good model and one cut
// short. The process id in the folder's name keeps test processes running side by side apart.
class GltfBuild : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("gltf_build_" + std::to_string(::getpid()));
    fs::create_directories(dir / "models");
    fs::copy_file(kContent / "models/hand/left.glb", dir / "models/hand.glb",
                  fs::copy_options::overwrite_existing);
    // The first 100 bytes end inside the JSON chunk, so the header promises more than the file
    // holds.
    std::ofstream(dir / "models/cut.glb", std::ios::binary) << Triangle().Bytes().substr(0, 100);
    world.Service<engine::AssetStore>().SetRoot(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Returns null when the builder refuses the description. Malformed JSON text would throw from
  // parse instead.
  engine::SceneObject* Build(const char* json) {
    engine::ObjectBuilder builder(world, world.Service<engine::AssetStore>());
    return builder.Build(nlohmann::json::parse(json), "hand.json", nullptr);
  }

  fs::path dir;
  engine::World world;
};

TEST_F(GltfBuild, AModelBecomesObjectsThatTheFileAddsTo) {
  // Children named like the model's own nodes are matched to them, so "Nail" ends up under the
  // imported fingertip rather than under a second Armature.
  engine::SceneObject* hand = Build(R"({"name": "Hand", "model": "models/hand.glb",
      "children": [{"name": "Armature", "children": [
        {"name": "index-finger-tip", "children": [{"name": "Nail"}]}]}]})");
  ASSERT_NE(hand, nullptr);
  ASSERT_EQ(hand->transform().children().size(), 1u) << "the Armature is added to, not doubled";
  engine::Transform* tip = hand->transform().Find("Armature/index-finger-tip");
  ASSERT_NE(tip, nullptr);
  ASSERT_NE(tip->Find("Nail"), nullptr);
  auto* skin = world.FindFirstObjectByType<engine::SkinnedMeshRenderer>();
  ASSERT_NE(skin, nullptr);
  // The renderer's bone must be the very object found by path, or moving the fingertip would not
  // move the skin.
  EXPECT_EQ(skin->FindBone("index-finger-tip"), &tip->sceneObject());
  EXPECT_EQ(skin->bones.size(), 25u);
  ASSERT_EQ(skin->materialCount(), 1);
  EXPECT_NEAR(skin->drawMaterial(0).GetColor("_Color").r, 0.5f, 1e-6f);
}

TEST_F(GltfBuild, ABadModelRefusesTheWholeBuild) {
  engine::LogCapture log;
  for (const char* json :
       {R"({"name": "Hand", "model": "models/cut.glb"})",
        R"({"name": "Hand", "model": "models/none.glb"})", R"({"name": "Hand", "model": 3})"}) {
    SCOPED_TRACE(json);
    EXPECT_EQ(Build(json), nullptr);
    // Beyond the null result, neither the object itself nor the model's top node may be left
    // behind in the world.
    EXPECT_EQ(world.FindObject("Hand"), nullptr);
    EXPECT_EQ(world.FindObject("Armature"), nullptr);
  }
  std::string text;
  for (const engine::LogLine& line : log.lines())
    text += line.text + "\n";
  EXPECT_NE(text.find("hand.json: Hand: model: models/cut.glb: "), std::string::npos) << text;
  EXPECT_NE(text.find("hand.json: Hand: model: models/none.glb: "), std::string::npos) << text;
}

}  // namespace
