/*
 * Checks meshes at three levels: the shapes MeshBuilder makes, the rules Mesh enforces when
 * geometry is set, and the MeshLibrary that hands meshes out by built-in name or from a file. The
 * shape tests read only the data a mesh exposes and need no world. The library tests use a fixture
 * with a World and a scratch folder: a test writes JSON there, the AssetStore rooted in that
 * folder supplies it, and the library returns a pointer or logs one error. A LogCapture has to
 * exist before the call it watches.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <tuple>

#include "engine/assets/AssetStore.h"
#include "engine/core/Log.h"
#include "engine/fx/MeshBuilder.h"
#include "engine/fx/MeshLibrary.h"
#include "engine/scene/World.h"
#include "tests/support/Near.h"

namespace {

using engine::LogLevel;
using engine::Mesh;
using engine::MeshBuilder;
namespace fs = std::filesystem;

using testsupport::ExpectNear;

TEST(MeshBuilder, ProceduralMeshesHaveTheirCountsAndBounds) {
  // With corners 0.5 from the axis the prism reaches 0.5 along x, where a corner lies, but only
  // about 0.433 along z, where a flat side lies.
  const float hex = 0.5f * std::sqrt(3.0f) / 2.0f;  // half the hexagon's width across its sides
  struct Case {
    const char* name;
    Mesh mesh;
    int vertices;
    int indices;
    glm::vec3 min;
    glm::vec3 max;
  };
  // The cube's faces share no vertices, so it has 6 × 4 = 24 of them and 6 × 2 × 3 = 36 indices.
  // Round shapes repeat a column at the seam: the coarse sphere, 4 around and 2 down, has 5 × 3 =
  // 15 vertices. Its 8 quads all touch a pole and shrink to one triangle, which leaves 24 indices.
  const Case cases[] = {
      {"cube", MeshBuilder::Cube(), 24, 36, glm::vec3(-0.5f), glm::vec3(0.5f)},
      {"box", MeshBuilder::Box({1, 2, 4}), 24, 36, {-0.5f, -1, -2}, {0.5f, 1, 2}},
      {"sphere", MeshBuilder::Sphere(), 425, 2160, glm::vec3(-0.5f), glm::vec3(0.5f)},
      {"coarse sphere", MeshBuilder::Sphere(2.0f, 4, 2), 15, 24, glm::vec3(-2.0f), glm::vec3(2.0f)},
      {"cylinder", MeshBuilder::Cylinder(), 100, 288, glm::vec3(-0.5f), glm::vec3(0.5f)},
      {"capsule", MeshBuilder::Capsule(), 238, 1152, {-0.5f, -1, -0.5f}, {0.5f, 1, 0.5f}},
      {"short capsule is a sphere", MeshBuilder::Capsule(0.5f, 0.2f, 8, 2), 54, 192,
       glm::vec3(-0.5f), glm::vec3(0.5f)},
      {"hexagon", MeshBuilder::HexagonPrism(), 38, 72, {-0.5f, -0.5f, -hex}, {0.5f, 0.5f, hex}},
      {"quad", MeshBuilder::Quad({2, 1}), 4, 6, {-1, -0.5f, 0}, {1, 0.5f, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.mesh.vertexCount(), c.vertices);
    EXPECT_EQ(c.mesh.indexCount(), c.indices);
    EXPECT_EQ(c.mesh.normals().size(), c.mesh.positions().size());
    EXPECT_EQ(c.mesh.uvs().size(), c.mesh.positions().size());
    // Ends the test on a wrong count, since the next line reads element 0.
    ASSERT_EQ(c.mesh.subMeshes().size(), 1u);
    EXPECT_EQ(c.mesh.subMeshes()[0].indexCount, c.indices);
    ExpectNear(c.mesh.bounds().min(), c.min);
    ExpectNear(c.mesh.bounds().max(), c.max);
  }
}

// Closed: every edge (welded by position) is used once in each direction, so there is no hole
// and no face turned against its neighbours. Outward: each face's normal (by the winding) and
// each vertex normal point away from the centre, as they must on a convex solid.
TEST(MeshBuilder, SolidsAreClosedAndWoundOutward) {
  // The outward checks measure from the origin, so a solid added here has to be convex and centred
  // there.
  const std::tuple<const char*, Mesh> solids[] = {{"cube", MeshBuilder::Cube(2.0f)},
                                                  {"box", MeshBuilder::Box({1, 3, 2})},
                                                  {"sphere", MeshBuilder::Sphere()},
                                                  {"cylinder", MeshBuilder::Cylinder(1, 3, 7)},
                                                  {"capsule", MeshBuilder::Capsule(0.3f, 2, 9, 3)},
                                                  {"hexagon", MeshBuilder::HexagonPrism()}};
  for (const auto& [name, mesh] : solids) {
    SCOPED_TRACE(name);
    // Welds vertices by snapping positions to a grid of 0.0001: 0.5 and 0.49999997 both become
    // 5000. Compared by index instead, the copies of a corner at seams and face borders would make
    // shared edges look open.
    auto key = [&](std::uint32_t index) {
      const glm::vec3 p = glm::round(mesh.positions()[index] * 1e4f);
      return std::make_tuple(static_cast<int>(p.x), static_cast<int>(p.y), static_cast<int>(p.z));
    };
    std::map<std::pair<std::tuple<int, int, int>, std::tuple<int, int, int>>, int> edges;
    const auto& idx = mesh.indices();
    int inward = 0;
    for (std::size_t i = 0; i < idx.size(); i += 3) {
      const glm::vec3 a = mesh.positions()[idx[i]];
      const glm::vec3 b = mesh.positions()[idx[i + 1]];
      const glm::vec3 c = mesh.positions()[idx[i + 2]];
      const glm::vec3 face = glm::cross(b - a, c - a);
      // A triangle without area has a zero normal, which points nowhere, so it is ruled out before
      // the direction test.
      ASSERT_GT(glm::length(face), 1e-7f) << "degenerate triangle " << i / 3;
      // The centroid stands for the direction away from the centre. On the cube of size 2, a
      // triangle of the +z face has the normal (0, 0, 4) and a centroid at z = 1, so the dot
      // product is 4; wound the other way it would be −4.
      if (glm::dot(face, (a + b + c) / 3.0f) <= 0.0f) ++inward;
      // The modulo closes the triangle: e = 2 joins the third corner back to the first.
      for (int e = 0; e < 3; ++e)
        ++edges[{key(idx[i + e]), key(idx[i + (e + 1) % 3])}];
    }
    EXPECT_EQ(inward, 0);
    int unpaired = 0;
    // A missing reverse edge is a hole; a count above 1 means two triangles run the same way along
    // an edge. The lookup uses find because [] would insert the missing edge into the map being
    // walked.
    for (const auto& [edge, count] : edges) {
      const auto back = edges.find({edge.second, edge.first});
      if (count != 1 || back == edges.end() || back->second != 1) ++unpaired;
    }
    EXPECT_EQ(unpaired, 0);
    // Stored normals are separate data from the winding and could be wrong while the triangles are
    // right.
    for (int v = 0; v < mesh.vertexCount(); ++v) {
      EXPECT_NEAR(glm::length(mesh.normals()[v]), 1.0f, 1e-4f);
      EXPECT_GT(glm::dot(mesh.normals()[v], mesh.positions()[v]), 0.0f);
    }
  }
  // The quad faces a camera looking along +z.
  const Mesh quad = MeshBuilder::Quad();
  const auto& p = quad.positions();
  EXPECT_LT(glm::cross(p[quad.indices()[1]] - p[quad.indices()[0]],
                       p[quad.indices()[2]] - p[quad.indices()[0]])
                .z,
            0.0f);
  EXPECT_EQ(quad.normals()[0], glm::vec3(0, 0, -1));
  EXPECT_EQ(quad.uvs()[0], glm::vec2(0, 0));
}

TEST(Mesh, GeometryThatDoesNotFitIsRefusedAndChangesNothing) {
  Mesh mesh = MeshBuilder::Quad();
  // Compared after each refused call besides the vertex count, to catch a change that leaves the
  // count at 4.
  const std::uint64_t version = mesh.version();
  // Wound so that the cross product is (0, 1, 0) × (1, 0, 0) = (0, 0, −1), which the computed
  // normals at the end rely on. Three vertices against the quad's four also show whether refused
  // data got in.
  const std::vector<glm::vec3> three = {{0, 0, 0}, {0, 1, 0}, {1, 0, 0}};
  struct Case {
    const char* name;
    std::vector<glm::vec3> positions;
    std::vector<glm::vec3> normals;
    std::vector<glm::vec2> uvs;
    std::vector<std::uint32_t> indices;
  };
  // Each row breaks one rule. Empty normals or uvs are no error, as the accepted call at the end
  // shows; a list that is given has to match the positions in length.
  const Case cases[] = {
      {"index out of range", three, {}, {}, {0, 1, 3}},
      {"too few normals", three, {{0, 0, 1}}, {}, {0, 1, 2}},
      {"too many uvs", three, {}, {{0, 0}, {0, 0}, {0, 0}, {0, 0}}, {0, 1, 2}},
      {"broken triangle", three, {}, {}, {0, 1, 2, 0}},
      {"not a number", {{0, 0, 0}, {0, NAN, 0}, {1, 0, 0}}, {}, {}, {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine::LogCapture log;
    EXPECT_FALSE(mesh.SetGeometry(c.positions, c.normals, c.uvs, c.indices));
    EXPECT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_EQ(mesh.vertexCount(), 4);
    EXPECT_EQ(mesh.version(), version);
  }
  engine::LogCapture log;
  // The pairs are start and count, so {3, 6} would end at index 9.
  EXPECT_FALSE(mesh.SetSubMeshes({{0, 3}, {3, 6}}));  // runs past the 6 indices
  EXPECT_FALSE(mesh.SetSubMeshes({{1, 3}}));          // starts inside a triangle
  EXPECT_EQ(log.Count(LogLevel::Error), 2u);
  // The quad's two triangles as separate parts. Setting new geometry below brings the mesh back to
  // one part.
  EXPECT_TRUE(mesh.SetSubMeshes({{0, 3}, {3, 3}}));
  EXPECT_EQ(mesh.subMeshes().size(), 2u);

  // Computed normals follow the winding.
  ASSERT_TRUE(mesh.SetGeometry(three, {}, {}, {0, 1, 2}));
  EXPECT_EQ(mesh.normals()[2], glm::vec3(0, 0, -1));
  EXPECT_EQ(mesh.subMeshes().size(), 1u);
}

TEST(MeshBuilder, TheHandHasNamedSegmentsWithBonesAndFingertips) {
  const Mesh hand = MeshBuilder::Hand();
  ASSERT_TRUE(hand.hasSkin());
  // In bone index order: the palm, 3 thumb bones, then 4 for each of the 4 fingers, 20 in all. The
  // parent check below leans on this order.
  std::vector<std::string> expected = {"Palm", "Thumb1", "Thumb2", "ThumbTip"};
  for (const char* finger : {"Index", "Middle", "Ring", "Little"}) {
    for (const char* part : {"1", "2", "3", "Tip"})
      expected.push_back(std::string(finger) + part);
  }
  ASSERT_EQ(hand.bones().size(), expected.size());
  for (std::size_t b = 0; b < expected.size(); ++b) {
    SCOPED_TRACE(expected[b]);
    const engine::Bone& bone = hand.bones()[b];
    EXPECT_EQ(bone.name, expected[b]);
    const bool tip = bone.name.ends_with("Tip");
    EXPECT_EQ(hand.boneHasVertices(static_cast<int>(b)), !tip);
    if (b == 0) {
      EXPECT_EQ(bone.parent, -1);
    } else if (bone.name.ends_with("1")) {
      EXPECT_EQ(bone.parent, 0);  // segments start on the palm
    } else {
      // Names run from root to tip, so the parent is the bone just before: Index2 is bone 5 and
      // hangs on Index1, bone 4.
      EXPECT_EQ(bone.parent, static_cast<int>(b) - 1);
    }
  }
  // Each vertex moves with exactly one bone.
  for (const engine::BoneWeight& w : hand.boneWeights())
    EXPECT_EQ(w.weights, glm::vec4(1, 0, 0, 0));

  // Fingers side by side from −x (index) to +x (little), the thumb further out on −x; each tip
  // at the far end of its last segment.
  float previousX = -1e9f;
  for (const char* finger : {"Index", "Middle", "Ring", "Little"}) {
    SCOPED_TRACE(finger);
    // Column 3 of the matrix holds its translation, here the joint's place in the resting hand.
    const glm::vec3 root(hand.BoneRestMatrix(hand.FindBone(std::string(finger) + "1"))[3]);
    EXPECT_GT(root.x, previousX);
    previousX = root.x;
    const glm::vec3 tip(hand.BoneRestMatrix(hand.FindBone(std::string(finger) + "Tip"))[3]);
    const engine::Bounds last = hand.boneBounds()[hand.FindBone(std::string(finger) + "3")];
    // Fingers point along +z, so a segment's far end is its greatest z.
    EXPECT_NEAR(tip.z, last.max().z, 1e-4f);
    EXPECT_NEAR(tip.x, last.center.x, 1e-4f);
    EXPECT_GT(tip.z, 0.5f);  // beyond the palm's front edge
  }
  const glm::vec3 thumbTip(hand.BoneRestMatrix(hand.FindBone("ThumbTip"))[3]);
  EXPECT_LT(thumbTip.x, -0.5f);
  EXPECT_LE(hand.bounds().min().x, thumbTip.x);
}

class MeshFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and test name keep tests running at the same time in separate processes out
    // of each other's files.
    root = fs::temp_directory_path() /
           ("ff_mesh_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // A folder left by an earlier run with the same process id would bring in old files.
    fs::remove_all(root);
    fs::create_directories(root / "meshes");
    world.Service<engine::AssetStore>().SetRoot(root);
  }
  void TearDown() override { fs::remove_all(root); }

  engine::MeshLibrary& library() { return world.Service<engine::MeshLibrary>(); }
  // The stream is a temporary, so the file is flushed and closed as the statement ends, before a
  // test loads it.
  void Write(const std::string& path, const std::string& text) {
    std::ofstream(root / path) << text;
  }

  engine::World world;
  fs::path root;
};

TEST_F(MeshFileTest, MeshesComeByBuiltinNameOrFromAFile) {
  for (const std::string& name : engine::MeshLibrary::BuiltinNames()) {
    SCOPED_TRACE(name);
    const Mesh* mesh = library().Builtin(name);
    ASSERT_NE(mesh, nullptr);
    EXPECT_GT(mesh->indexCount(), 0);
    EXPECT_EQ(library().Builtin(name), mesh);  // made once
  }
  Write("meshes/tri.json",
        R"({ "type": "Mesh", "positions": [[0,0,0], [0,1,0], [1,0,0]], "indices": [0, 1, 2] })");
  engine::LogCapture log;
  const Mesh* tri = library().Load("meshes/tri.json");
  ASSERT_NE(tri, nullptr);
  EXPECT_TRUE(log.lines().empty());
  EXPECT_EQ(tri->name(), "tri");
  EXPECT_EQ(tri->path(), "meshes/tri.json");
  EXPECT_EQ(tri->normals()[0], glm::vec3(0, 0, -1));  // computed
  // A second load returns the same mesh object and not a copy, so callers share it.
  EXPECT_EQ(library().Load("meshes/tri.json"), tri);
}

TEST_F(MeshFileTest, BadMeshFilesAndNamesAreRefusedWithOneLine) {
  struct Case {
    const char* name;
    const char* text;
    const char* error;
  };
  // Messages lead with the file's path, then the place in it. A value that is bad in itself names
  // its element, as in Mesh.indices[2]; index 1 is a legal number and fails only against the
  // vertex count, so that message names the mesh as a whole.
  const Case cases[] = {
      {"index out of range", R"({ "type": "Mesh", "positions": [[0,0,0]], "indices": [0, 0, 1] })",
       "meshes/bad.json: Mesh: index 1 (at 2) is out of range for 1 vertices"},
      {"unknown field", R"({ "type": "Mesh", "colours": [] })",
       "meshes/bad.json: Mesh.colours: no such field"},
      {"negative index", R"({ "type": "Mesh", "positions": [[0,0,0]], "indices": [0, 0, -1] })",
       "meshes/bad.json: Mesh.indices[2]: number -1 is out of range"},
      {"no triangles", R"({ "type": "Mesh", "positions": [[0,0,0]], "indices": [] })",
       "meshes/bad.json: Mesh: has no indices"},
      {"not a mesh", R"({ "type": "Material" })", "meshes/bad.json: type: expected \"Mesh\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Write("meshes/bad.json", c.text);
    world.Service<engine::AssetStore>().SetRoot(root);  // forget the previous case's file
    engine::LogCapture log;
    EXPECT_EQ(library().Load("meshes/bad.json"), nullptr);
    ASSERT_EQ(log.Count(LogLevel::Error), 1u);
    EXPECT_EQ(log.lines()[0].text, c.error);
  }
  engine::LogCapture log;
  EXPECT_EQ(library().Builtin("teapot"), nullptr);
  ASSERT_EQ(log.Count(LogLevel::Error), 1u);
  EXPECT_EQ(log.lines()[0].text,
            "MeshLibrary: no built-in mesh 'teapot' (built-in: cube, sphere, cylinder, capsule, "
            "hexagon, quad, hand; files end in .json)");
}

}  // namespace
