#pragma once
// GltfImporter: a binary glTF file (.glb) into engine meshes and a node tree, ready for
// ModelLibrary to instantiate as scene objects.
//
// Taken from the file: the default scene's node tree (names, local position, rotation and scale),
// its meshes (positions, normals, uvs, indices; one sub-mesh per primitive), skins (joints,
// inverse bind matrices, JOINTS_0 / WEIGHTS_0) and each primitive's base colour. Left out:
// textures, animations, cameras, morph targets, extensions. Buffers live inside the file or in
// data: URIs; a file that names another file is refused.
//
// glTF is right-handed; the engine is left-handed. Import flips z (positions, rotations, bind
// matrices, winding), which keeps +y up and keeps the shape as authored: a right hand in the file
// is a right hand in the game.
//
// Everything is checked before anything is kept: a damaged or hostile file gives one error
// naming the file and the part that failed, and an empty model.
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "engine/fx/Mesh.h"

namespace engine {

/// One node of an imported model, parents before their children.
struct ModelNode {
  std::string name;
  /// Index of the parent node (before this one), or -1 for a root of the scene.
  int parent = -1;
  glm::vec3 localPosition{0.0f};
  glm::quat localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 localScale{1.0f};
  /// Index into ImportedModel::meshes, or -1.
  int mesh = -1;
};

/// One mesh as one node draws it (a glTF mesh under a skin is its own mesh here).
struct ModelMesh {
  Mesh mesh;
  /// Per sub-mesh: the primitive's base colour (white without a material).
  std::vector<glm::vec4> baseColors;
  /// Per bone of a skinned mesh: the node that moves it (empty when not skinned).
  std::vector<int> jointNodes;
};

struct ImportedModel {
  std::vector<ModelNode> nodes;
  std::vector<ModelMesh> meshes;
};

struct GltfLimits {
  /// The GLES renderer skins up to 32 bones per mesh.
  int maxJoints = 32;
  int maxNodes = 4096;
  int maxVertices = 1 << 20;
  int maxIndices = 3 << 20;
};

/// Reads the .glb bytes of `file` (named in errors) into `out`. False, with `error` set
/// ("models/hand.glb: skin 0: joint 3: no node 99") and `out` emptied, on any fault.
bool ImportGltf(std::string_view bytes, const std::string& file, ImportedModel& out,
                std::string& error, const GltfLimits& limits = {});

}  // namespace engine
