/*
 * Turns the bytes of one binary glTF file into an ImportedModel: a flat node list with parents
 * first, and a mesh with colours and an optional skin for each imported node that has one.
 * ImportGltf parses with tinygltf, then a Reader converts: the node walk fills the tables that
 * mesh and skin reading rely on, so it has to come first. Accessor data is reached through Locate,
 * which checks its bounds. Geometry and transforms are mirrored in z on the way in, and the first
 * error ends the import with an empty model.
 */
#include "engine/fx/GltfImporter.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <exception>
#include <limits>

#include <tiny_gltf.h>

namespace engine {
namespace {

// The parser's own file access, turned off: a model is one file, read through the capped reader.
bool NoFileExists(const std::string&, void*) {
  return false;
}
// Hands the path back as it came, so nothing in it is expanded.
std::string SameFilePath(const std::string& path, void*) {
  return path;
}
// Fails every read and, when given an error string, puts the path in it so the message tells which
// file the model asked for.
bool NoReadFile(std::vector<unsigned char>*, std::string* err, const std::string& path, void*) {
  if (err != nullptr) *err = "names another file ('" + path + "'); a model must be one .glb";
  return false;
}
bool NoWriteFile(std::string*, const std::string&, const std::vector<unsigned char>&, void*) {
  return false;
}
// Textures are not drawn from models: their images are neither decoded nor kept.
bool SkipImage(tinygltf::Image*, const int, std::string*, std::string*, int, int,
               const unsigned char*, int, void*) {
  // True tells the parser the image was dealt with. False would count as a failed image and could
  // fail a model whose geometry is fine.
  return true;
}

// glTF's right-handed space to the engine's left-handed one: z mirrored.
glm::vec3 Mirror(glm::vec3 v) {
  return {v.x, v.y, -v.z};
}
// Mirroring z reverses turns about x and y and leaves turns about z alone. A quarter turn about x,
// (w, x, y, z) = (0.71, 0.71, 0, 0), becomes (0.71, -0.71, 0, 0), the quarter turn the other way.
glm::quat Mirror(glm::quat q) {
  return {q.w, -q.x, -q.y, q.z};
}
// The mirror matrix is its own inverse, so this is a change of basis, and the mirror of a product
// equals the product of the mirrors. That lets mirrored local matrices be multiplied down the
// tree.
glm::mat4 Mirror(const glm::mat4& m) {
  const glm::mat4 s = glm::scale(glm::mat4(1.0f), glm::vec3(1.0f, 1.0f, -1.0f));
  return s * m * s;
}

bool Finite(const glm::mat4& m) {
  for (int c = 0; c < 4; ++c) {
    for (int r = 0; r < 4; ++r) {
      if (!std::isfinite(m[c][r])) return false;
    }
  }
  return true;
}

// Translation, rotation and scale of an affine matrix (no shear assumed).
void Decompose(const glm::mat4& m, glm::vec3& position, glm::quat& rotation, glm::vec3& scale) {
  position = glm::vec3(m[3]);
  // Lengths are never negative, so a reflection in the matrix is not visible here; the determinant
  // below finds it.
  scale = {glm::length(glm::vec3(m[0])), glm::length(glm::vec3(m[1])),
           glm::length(glm::vec3(m[2]))};
  glm::mat3 r(1.0f);
  // An axis scaled to nothing keeps a zero column instead of being divided by zero.
  for (int c = 0; c < 3; ++c)
    r[c] = scale[c] > 0.0f ? glm::vec3(m[c]) / scale[c] : glm::vec3(0.0f);
  // A negative determinant means a reflection, which a quaternion cannot hold, so it is moved into
  // the x scale. Columns (1,0,0), (0,-2,0), (0,0,1) give lengths 1, 2, 1 and determinant -1; the
  // result is scale (-1, 2, 1) with a half turn about z, which multiplies back to the same matrix.
  if (glm::determinant(r) < 0.0f) {
    scale.x = -scale.x;
    r[0] = -r[0];
  }
  rotation = glm::normalize(glm::quat_cast(r));
}

// The state of one import. It is good for a single Build into an empty model: _global is only
// appended to, and its indices have to match those of out.nodes. It keeps references to the parsed
// model and the limits, so both must outlive it.
class Reader {
 public:
  Reader(const tinygltf::Model& model, const GltfLimits& limits) : _m(model), _limits(limits) {}

  bool Build(ImportedModel& out);
  const std::string& error() const { return _error; }

 private:
  // Keeps the first reason, the one closest to the cause, and returns false so that a caller can
  // report and leave in one statement.
  bool Fail(const std::string& why) {
    if (_error.empty()) _error = why;
    return false;
  }
  // Fills out.nodes, _ours and _global together; meshes and skins look nodes up in them.
  bool ReadNodes(ImportedModel& out);
  // Takes the file's node index, not ours. A node without a mesh succeeds and adds nothing.
  bool ReadMesh(int nodeIndex, ImportedModel& out);
  /// The bones and bind poses of skin `skinIndex` for the mesh on node `meshNode` (ours), and
  /// per joint of the file its bone.
  bool ReadSkin(int skinIndex, int meshNode, ModelMesh& into, std::vector<Bone>& bones,
                std::vector<glm::mat4>& bindPoses, std::vector<int>& boneOf);
  /// `components` floats per element of accessor `index` (normalised integers scaled to 0..1,
  /// plain integers as they are); `what` names it in errors.
  bool ReadFloats(int index, int type, std::vector<float>& out, const std::string& what);
  // `vertexCount` is that of the primitive alone, because glTF counts indices from the primitive's
  // own first vertex.
  bool ReadIndices(int index, std::size_t vertexCount, std::vector<std::uint32_t>& out,
                   const std::string& what);
  /// The bytes of accessor `index`, checked to lie inside their view and buffer.
  bool Locate(int index, int type, const std::uint8_t*& data, std::size_t& stride,
              const std::string& what);

  const tinygltf::Model& _m;
  const GltfLimits& _limits;
  std::string _error;
  std::vector<int> _ours;          // per glTF node: its index in out.nodes, or -1
  std::vector<glm::mat4> _global;  // per node of ours: model space, mirrored
  // Copied from out.nodes after the walk. ReadMesh notes each node's mesh here, and Build copies
  // those numbers back at the end.
  std::vector<ModelNode> _nodes;   // ours
};

// Bytes per component. Zero stands for a type that is not read; Locate turns it into an error, so
// the readers after it meet only the types listed here.
int ComponentSize(int type) {
  switch (type) {
    case TINYGLTF_COMPONENT_TYPE_BYTE:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
      return 1;
    case TINYGLTF_COMPONENT_TYPE_SHORT:
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
      return 2;
    case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
    case TINYGLTF_COMPONENT_TYPE_FLOAT:
      return 4;
    default:
      return 0;
  }
}

int ComponentCount(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR:
      return 1;
    case TINYGLTF_TYPE_VEC2:
      return 2;
    case TINYGLTF_TYPE_VEC3:
      return 3;
    case TINYGLTF_TYPE_VEC4:
      return 4;
    case TINYGLTF_TYPE_MAT4:
      return 16;
    default:
      return 0;
  }
}

const char* TypeText(int type) {
  switch (type) {
    case TINYGLTF_TYPE_SCALAR:
      return "SCALAR";
    case TINYGLTF_TYPE_VEC2:
      return "VEC2";
    case TINYGLTF_TYPE_VEC3:
      return "VEC3";
    case TINYGLTF_TYPE_VEC4:
      return "VEC4";
    case TINYGLTF_TYPE_MAT4:
      return "MAT4";
    default:
      return "another type";
  }
}

// On success `data` points into the model's own buffer, valid as long as the model is, and
// `stride` is the number of bytes from one element to the next. On failure either may be left as
// it was, so callers return at once.
bool Reader::Locate(int index, int type, const std::uint8_t*& data, std::size_t& stride,
                    const std::string& what) {
  const std::string name = what + " (accessor " + std::to_string(index) + ")";
  if (index < 0 || static_cast<std::size_t>(index) >= _m.accessors.size())
    return Fail(what + ": no accessor " + std::to_string(index));
  const tinygltf::Accessor& a = _m.accessors[static_cast<std::size_t>(index)];
  // A sparse accessor replaces some elements from separate lists; reading its buffer view alone
  // would give wrong values.
  if (a.sparse.isSparse) return Fail(name + ": sparse accessors are not read");
  if (a.type != type)
    return Fail(name + ": expected " + TypeText(type) + ", got " + TypeText(a.type));
  const int size = ComponentSize(a.componentType);
  if (size == 0) return Fail(name + ": unknown component type " + std::to_string(a.componentType));
  if (a.bufferView < 0 || static_cast<std::size_t>(a.bufferView) >= _m.bufferViews.size())
    return Fail(name + ": no buffer view " + std::to_string(a.bufferView));
  const tinygltf::BufferView& view = _m.bufferViews[static_cast<std::size_t>(a.bufferView)];
  if (view.buffer < 0 || static_cast<std::size_t>(view.buffer) >= _m.buffers.size())
    return Fail(name + ": buffer view " + std::to_string(a.bufferView) + ": no buffer " +
                std::to_string(view.buffer));
  const std::vector<unsigned char>& buffer = _m.buffers[static_cast<std::size_t>(view.buffer)].data;
  const std::size_t element = static_cast<std::size_t>(size) * ComponentCount(type);
  // A stride of 0 means the elements are packed. Packed VEC3 floats step by 12 bytes; the same
  // positions interleaved with VEC2 float coordinates step by 20.
  stride = view.byteStride != 0 ? view.byteStride : element;
  if (stride < element) return Fail(name + ": its stride is shorter than one element");
  // Every sum checked against what is left, so that huge offsets cannot wrap around.
  if (view.byteOffset > buffer.size() || view.byteLength > buffer.size() - view.byteOffset)
    return Fail(name + ": buffer view " + std::to_string(a.bufferView) +
                " runs past the end of its buffer");
  // This has to come before the next check, where count - 1 would wrap around at 0.
  if (a.count == 0) return Fail(name + ": holds nothing");
  // The division comes first so that the product after it cannot overflow. The last element needs
  // only its own size, not a full stride. With 36 bytes left and packed VEC3 floats, 3 elements
  // pass (2 * 12 + 12 = 36); 4 get past the division (3 is not above 3) but fail on 3 * 12 + 12 =
  // 48.
  if (a.byteOffset > view.byteLength || a.count - 1 > (view.byteLength - a.byteOffset) / stride ||
      (a.count - 1) * stride + element > view.byteLength - a.byteOffset)
    return Fail(name + ": runs past the end of its buffer view");
  data = buffer.data() + view.byteOffset + a.byteOffset;
  return true;
}

// Copies the bytes out because a stride or offset from the file may leave the value unaligned,
// where reading through a cast pointer would be undefined.
template <class T>
T Load(const std::uint8_t* p) {
  T v;
  std::memcpy(&v, p, sizeof(T));
  return v;
}

bool Reader::ReadFloats(int index, int type, std::vector<float>& out, const std::string& what) {
  const std::uint8_t* data = nullptr;
  std::size_t stride = 0;
  if (!Locate(index, type, data, stride, what)) return false;
  const tinygltf::Accessor& a = _m.accessors[static_cast<std::size_t>(index)];
  const int n = ComponentCount(type);
  const int size = ComponentSize(a.componentType);
  // Locate has shown that the elements lie in the buffer without overlapping, so this holds at
  // most one float for each byte of the buffer, however large a count the file claims.
  out.resize(a.count * static_cast<std::size_t>(n));
  for (std::size_t e = 0; e < a.count; ++e) {
    for (int c = 0; c < n; ++c) {
      const std::uint8_t* p = data + e * stride + static_cast<std::size_t>(c * size);
      float v = 0.0f;
      switch (a.componentType) {
        case TINYGLTF_COMPONENT_TYPE_FLOAT:
          v = Load<float>(p);
          break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
          v = a.normalized ? Load<std::uint8_t>(p) / 255.0f : Load<std::uint8_t>(p);
          break;
        case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
          v = a.normalized ? Load<std::uint16_t>(p) / 65535.0f : Load<std::uint16_t>(p);
          break;
        case TINYGLTF_COMPONENT_TYPE_BYTE:
          // Signed types have one more value below zero than above: -128 / 127 is about -1.008, so
          // it is raised to -1. Normalised signed values thus span -1 to 1.
          v = a.normalized ? std::max(Load<std::int8_t>(p) / 127.0f, -1.0f) : Load<std::int8_t>(p);
          break;
        case TINYGLTF_COMPONENT_TYPE_SHORT:
          v = a.normalized ? std::max(Load<std::int16_t>(p) / 32767.0f, -1.0f)
                           : Load<std::int16_t>(p);
          break;
        default:
          // Only unsigned int arrives here, since Locate has refused the component types without a
          // size.
          v = static_cast<float>(Load<std::uint32_t>(p));
          break;
      }
      // Stops NaN and infinity at the source, so callers need not test single values again; only
      // float components can fail here.
      if (!std::isfinite(v))
        return Fail(what + " (accessor " + std::to_string(index) + "): element " +
                    std::to_string(e) + " is not a finite number");
      out[e * static_cast<std::size_t>(n) + static_cast<std::size_t>(c)] = v;
    }
  }
  return true;
}

bool Reader::ReadIndices(int index, std::size_t vertexCount, std::vector<std::uint32_t>& out,
                         const std::string& what) {
  const std::uint8_t* data = nullptr;
  std::size_t stride = 0;
  if (!Locate(index, TINYGLTF_TYPE_SCALAR, data, stride, what)) return false;
  const tinygltf::Accessor& a = _m.accessors[static_cast<std::size_t>(index)];
  const std::string name = what + " (accessor " + std::to_string(index) + ")";
  // Checked before anything is stored, because the caller steps through the result three at a time
  // and reads all three corners.
  if (a.count % 3 != 0)
    return Fail(name + ": " + std::to_string(a.count) + " is not whole triangles");
  if (a.count > static_cast<std::size_t>(_limits.maxIndices))
    return Fail(name + ": more than " + std::to_string(_limits.maxIndices) + " indices");
  out.resize(a.count);
  for (std::size_t e = 0; e < a.count; ++e) {
    const std::uint8_t* p = data + e * stride;
    std::uint32_t v = 0;
    switch (a.componentType) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE:
        v = Load<std::uint8_t>(p);
        break;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT:
        v = Load<std::uint16_t>(p);
        break;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT:
        v = Load<std::uint32_t>(p);
        break;
      default:
        return Fail(name + ": indices must be unsigned integers");
    }
    // Without this check an index could reach into another primitive's vertices once the base is
    // added, or past the end of the mesh.
    if (v >= vertexCount)
      return Fail(name + ": index " + std::to_string(v) + " names no vertex (" +
                  std::to_string(vertexCount) + " vertices)");
    out[e] = v;
  }
  return true;
}

bool Reader::ReadNodes(ImportedModel& out) {
  const std::size_t count = _m.nodes.size();
  // Counts every node in the file, including those outside the scene that will not be imported.
  if (count > static_cast<std::size_t>(_limits.maxNodes))
    return Fail(std::to_string(count) + " nodes; at most " + std::to_string(_limits.maxNodes));
  std::vector<int> parentOf(count, -1);
  for (std::size_t n = 0; n < count; ++n) {
    for (const int child : _m.nodes[n].children) {
      if (child < 0 || static_cast<std::size_t>(child) >= count)
        return Fail("node " + std::to_string(n) + ": no child node " + std::to_string(child));
      // Also catches a child listed twice by the same parent. Longer cycles pass this loop, but no
      // node in one can be a root, so the walk below does not reach them.
      if (parentOf[static_cast<std::size_t>(child)] != -1 || static_cast<std::size_t>(child) == n)
        return Fail("node " + std::to_string(child) + " has two parents or is its own");
      parentOf[static_cast<std::size_t>(child)] = static_cast<int>(n);
    }
  }
  std::vector<int> roots;
  if (!_m.scenes.empty()) {
    // A file that names no default scene gets its first one.
    const int scene = _m.defaultScene >= 0 ? _m.defaultScene : 0;
    if (static_cast<std::size_t>(scene) >= _m.scenes.size())
      return Fail("no scene " + std::to_string(scene));
    for (const int root : _m.scenes[static_cast<std::size_t>(scene)].nodes) {
      if (root < 0 || static_cast<std::size_t>(root) >= count)
        return Fail("scene " + std::to_string(scene) + ": no node " + std::to_string(root));
      // A node with a parent would be reached a second time through that parent and get two places
      // in out.nodes.
      if (parentOf[static_cast<std::size_t>(root)] != -1)
        return Fail("scene " + std::to_string(scene) + ": node " + std::to_string(root) +
                    " is not a root");
      roots.push_back(root);
    }
  } else {
    // Without scenes, every node that has no parent starts a tree.
    for (std::size_t n = 0; n < count; ++n)
      if (parentOf[n] == -1) roots.push_back(static_cast<int>(n));
  }
  // Parents first: a walk from the roots. Each node has one parent, so a node left unvisited
  // sits in a cycle or outside the scene, and is not imported.
  _ours.assign(count, -1);
  // The stack is filled backwards so that nodes come off in file order, each followed by its whole
  // subtree. If node 0 has children 1 and 2, and 1 has child 3, the result is 0, 1, 3, 2.
  std::vector<int> order(roots.rbegin(), roots.rend());
  while (!order.empty()) {
    const int n = order.back();
    order.pop_back();
    const tinygltf::Node& node = _m.nodes[static_cast<std::size_t>(n)];
    const std::string where = "node " + std::to_string(n);
    ModelNode made;
    made.name = node.name.empty() ? "node " + std::to_string(n) : node.name;
    const int parent = parentOf[static_cast<std::size_t>(n)];
    // The parent was popped before its children were pushed, so its place in out.nodes is already
    // known.
    made.parent = parent >= 0 ? _ours[static_cast<std::size_t>(parent)] : -1;
    glm::mat4 local(1.0f);
    if (!node.matrix.empty()) {
      if (node.matrix.size() != 16) return Fail(where + ": matrix: expected 16 numbers");
      // glTF stores matrices by column, as glm does: number 13 goes to column 3, row 1, the y
      // translation.
      for (int i = 0; i < 16; ++i)
        local[i / 4][i % 4] = static_cast<float>(node.matrix[static_cast<std::size_t>(i)]);
      if (!Finite(local)) return Fail(where + ": matrix: not finite");
      local = Mirror(local);
      // The node keeps position, rotation and scale, while _global below goes on with the matrix
      // itself.
      Decompose(local, made.localPosition, made.localRotation, made.localScale);
    } else {
      if (!node.translation.empty() && node.translation.size() != 3)
        return Fail(where + ": translation: expected 3 numbers");
      if (!node.rotation.empty() && node.rotation.size() != 4)
        return Fail(where + ": rotation: expected 4 numbers");
      if (!node.scale.empty() && node.scale.size() != 3)
        return Fail(where + ": scale: expected 3 numbers");
      glm::vec3 t(0.0f);
      glm::vec3 s(1.0f);
      glm::quat q(1.0f, 0.0f, 0.0f, 0.0f);
      for (std::size_t i = 0; i < node.translation.size(); ++i)
        t[static_cast<int>(i)] = static_cast<float>(node.translation[i]);
      for (std::size_t i = 0; i < node.scale.size(); ++i)
        s[static_cast<int>(i)] = static_cast<float>(node.scale[i]);
      if (node.rotation.size() == 4) {
        // glTF writes x, y, z, w, but this constructor takes w first.
        q = glm::quat(static_cast<float>(node.rotation[3]), static_cast<float>(node.rotation[0]),
                      static_cast<float>(node.rotation[1]), static_cast<float>(node.rotation[2]));
      }
      // Checked before the division below: a quaternion of nearly zero length has no direction to
      // normalise.
      const float length = glm::length(q);
      if (!std::isfinite(length) || length < 1e-6f)
        return Fail(where + ": rotation: not a rotation");
      made.localPosition = Mirror(t);
      made.localRotation = Mirror(q / length);
      // Scale along the axes is the same after mirroring z, so it is taken over as it is.
      made.localScale = s;
      local = glm::translate(glm::mat4(1.0f), made.localPosition) *
              glm::mat4_cast(made.localRotation) * glm::scale(glm::mat4(1.0f), made.localScale);
      // The parts were not checked one by one, so a translation or scale that is not a number is
      // caught here, in the product.
      if (!Finite(local)) return Fail(where + ": translation or scale: not finite");
    }
    // _global and out.nodes grow by one together, so one index serves both. Parents come first, so
    // the parent's matrix is finished.
    _global.push_back(made.parent >= 0 ? _global[static_cast<std::size_t>(made.parent)] * local
                                       : local);
    _ours[static_cast<std::size_t>(n)] = static_cast<int>(out.nodes.size());
    out.nodes.push_back(std::move(made));
    for (auto child = node.children.rbegin(); child != node.children.rend(); ++child)
      order.push_back(*child);
  }
  return true;
}

// Bones come out in the order of our nodes, which may differ from the file's joint order. `boneOf`
// translates for the vertex weights, which count in the file's order. Needs the finished node
// tables.
bool Reader::ReadSkin(int skinIndex, int meshNode, ModelMesh& into, std::vector<Bone>& bones,
                      std::vector<glm::mat4>& bindPoses, std::vector<int>& boneOf) {
  const std::string where = "skin " + std::to_string(skinIndex);
  if (skinIndex < 0 || static_cast<std::size_t>(skinIndex) >= _m.skins.size())
    return Fail("no " + where);
  const tinygltf::Skin& skin = _m.skins[static_cast<std::size_t>(skinIndex)];
  const std::size_t count = skin.joints.size();
  if (count == 0) return Fail(where + ": has no joints");
  if (count > static_cast<std::size_t>(_limits.maxJoints))
    return Fail(where + ": too many joints (" + std::to_string(count) + "; at most " +
                std::to_string(_limits.maxJoints) + ")");
  std::vector<int> jointNode(count);  // ours
  // Per node of ours: its place in the skin's joint list, or -1. The search for parent bones below
  // reads it at each step up the tree.
  std::vector<int> jointOfNode(_global.size(), -1);
  for (std::size_t j = 0; j < count; ++j) {
    const int node = skin.joints[j];
    // A joint outside the imported scene has no place in out.nodes, so nothing could move its
    // bone.
    if (node < 0 || static_cast<std::size_t>(node) >= _ours.size() ||
        _ours[static_cast<std::size_t>(node)] < 0)
      return Fail(where + ": joint " + std::to_string(j) + ": no node " + std::to_string(node) +
                  " in the scene");
    jointNode[j] = _ours[static_cast<std::size_t>(node)];
    if (jointOfNode[static_cast<std::size_t>(jointNode[j])] >= 0)
      return Fail(where + ": node " + std::to_string(node) + " is two joints");
    jointOfNode[static_cast<std::size_t>(jointNode[j])] = static_cast<int>(j);
  }
  // A skin without these matrices gets identity for each joint, as glTF defines.
  std::vector<glm::mat4> inverseBind(count, glm::mat4(1.0f));
  if (skin.inverseBindMatrices >= 0) {
    std::vector<float> values;
    if (!ReadFloats(skin.inverseBindMatrices, TINYGLTF_TYPE_MAT4, values,
                    where + ": inverse bind matrices"))
      return false;
    if (values.size() != count * 16)
      return Fail(where + ": " + std::to_string(values.size() / 16) +
                  " inverse bind matrices for " + std::to_string(count) + " joints");
    for (std::size_t j = 0; j < count; ++j) {
      glm::mat4 m;
      // The file and glm both store 16 floats column by column, so the block is copied whole and
      // then mirrored like the nodes.
      std::memcpy(&m[0][0], &values[j * 16], sizeof(float) * 16);
      inverseBind[j] = Mirror(m);
    }
  }
  // The mesh wants parents before children: joints in node order (ours are parents first).
  std::vector<std::size_t> order(count);
  for (std::size_t j = 0; j < count; ++j)
    order[j] = j;
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return jointNode[a] < jointNode[b]; });
  // Joints on our nodes 5, 2, 3 sort to order {1, 2, 0}, so boneOf becomes {2, 0, 1}: the file's
  // joint 0 is bone 2.
  boneOf.assign(count, 0);
  for (std::size_t b = 0; b < count; ++b)
    boneOf[order[b]] = static_cast<int>(b);

  bones.assign(count, {});
  bindPoses.assign(count, glm::mat4(1.0f));
  into.jointNodes.assign(count, -1);
  for (std::size_t b = 0; b < count; ++b) {
    const std::size_t j = order[b];
    const int node = jointNode[j];
    Bone& bone = bones[b];
    bone.name = _nodes[static_cast<std::size_t>(node)].name;
    // The nearest joint above it is its parent bone; a bone without one hangs from the mesh.
    glm::mat4 parentSpace = _global[static_cast<std::size_t>(meshNode)];
    // Nodes between two joints that are not joints themselves are stepped over. An ancestor has a
    // lower node index, so the parent bone found here comes before this bone.
    for (int up = _nodes[static_cast<std::size_t>(node)].parent; up >= 0;
         up = _nodes[static_cast<std::size_t>(up)].parent) {
      if (const int joint = jointOfNode[static_cast<std::size_t>(up)]; joint >= 0) {
        bone.parent = boneOf[static_cast<std::size_t>(joint)];
        parentSpace = _global[static_cast<std::size_t>(up)];
        break;
      }
    }
    glm::vec3 scale(1.0f);
    // Taken relative to the parent bone, or to the mesh's node, so transforms of nodes that were
    // stepped over end up in this bone's pose. The scale is not stored in the bone.
    Decompose(glm::inverse(parentSpace) * _global[static_cast<std::size_t>(node)],
              bone.localPosition, bone.localRotation, scale);
    // Ties each bone to the entry of out.nodes it was made from.
    into.jointNodes[b] = node;
    bindPoses[b] = inverseBind[j];
    if (!Finite(bindPoses[b]))
      return Fail(where + ": joint " + std::to_string(j) + ": inverse bind matrix not finite");
  }
  // Unnamed nodes were given names with their number, so a clash normally comes from names in the
  // file. Every pair is compared; maxJoints bounds the work.
  for (std::size_t b = 0; b < count; ++b) {
    for (std::size_t o = 0; o < b; ++o)
      if (bones[o].name == bones[b].name)
        return Fail(where + ": two joints are named '" + bones[b].name + "'");
  }
  return true;
}

// Joins all primitives of the node's mesh into one vertex and index list with one submesh and one
// colour per primitive. Two nodes that share a glTF mesh each get their own copy, as each may have
// another skin. `out` gains the mesh only after every check has passed.
bool Reader::ReadMesh(int gltfNode, ImportedModel& out) {
  const tinygltf::Node& node = _m.nodes[static_cast<std::size_t>(gltfNode)];
  const int ourNode = _ours[static_cast<std::size_t>(gltfNode)];
  if (node.mesh < 0) return true;
  if (static_cast<std::size_t>(node.mesh) >= _m.meshes.size())
    return Fail("node " + std::to_string(gltfNode) + ": no mesh " + std::to_string(node.mesh));
  const tinygltf::Mesh& mesh = _m.meshes[static_cast<std::size_t>(node.mesh)];
  const std::string meshWhere = "mesh " + std::to_string(node.mesh);
  if (mesh.primitives.empty()) return Fail(meshWhere + ": has no primitives");
  const bool skinned = node.skin >= 0;

  ModelMesh made;
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<std::uint32_t> indices;
  std::vector<glm::vec4> joints;
  std::vector<glm::vec4> weights;
  std::vector<SubMesh> subMeshes;
  bool allNormals = true;
  bool anyUvs = false;
  std::vector<float> values;
  for (std::size_t p = 0; p < mesh.primitives.size(); ++p) {
    const tinygltf::Primitive& prim = mesh.primitives[p];
    const std::string where = meshWhere + ": primitive " + std::to_string(p);
    // A mode of -1 passes as well, since triangles are glTF's default when a primitive names no
    // mode.
    if (prim.mode != TINYGLTF_MODE_TRIANGLES && prim.mode != -1)
      return Fail(where + ": only triangles are drawn (mode " + std::to_string(prim.mode) + ")");
    const auto attribute = [&](const char* name) {
      const auto it = prim.attributes.find(name);
      return it != prim.attributes.end() ? it->second : -1;
    };
    const int position = attribute("POSITION");
    if (position < 0) return Fail(where + ": has no POSITION");
    if (!ReadFloats(position, TINYGLTF_TYPE_VEC3, values, where + ": POSITION")) return false;
    // Where this primitive's vertices start in the joined list; its indices are shifted by this
    // much below.
    const std::size_t base = positions.size();
    const std::size_t count = values.size() / 3;
    // The limit holds for the joined mesh, not for each primitive.
    if (base + count > static_cast<std::size_t>(_limits.maxVertices))
      return Fail(where + ": more than " + std::to_string(_limits.maxVertices) + " vertices");
    for (std::size_t v = 0; v < count; ++v)
      positions.push_back(Mirror(glm::vec3(values[v * 3], values[v * 3 + 1], values[v * 3 + 2])));
    // The joined arrays run in parallel by vertex, so an attribute with another count would shift
    // every vertex after it.
    const auto sameCount = [&](const char* name, std::size_t got) {
      return got == count ? true
                          : Fail(where + ": " + name + ": " + std::to_string(got) + " for " +
                                 std::to_string(count) + " vertices");
    };
    // Once one primitive lacks normals, later ones are not read, because the partial list is
    // dropped after the loop.
    if (const int a = attribute("NORMAL"); a >= 0 && allNormals) {
      if (!ReadFloats(a, TINYGLTF_TYPE_VEC3, values, where + ": NORMAL")) return false;
      if (!sameCount("NORMAL", values.size() / 3)) return false;
      for (std::size_t v = 0; v < count; ++v) {
        const glm::vec3 n(values[v * 3], values[v * 3 + 1], values[v * 3 + 2]);
        const float length = glm::length(n);
        // A normal of no length cannot be normalised, so it points up instead of becoming NaN.
        normals.push_back(length > 1e-12f ? Mirror(n / length) : glm::vec3(0.0f, 1.0f, 0.0f));
      }
    } else {
      allNormals = false;  // computed for the whole mesh then
    }
    uvs.resize(base, glm::vec2(0.0f));
    if (const int a = attribute("TEXCOORD_0"); a >= 0) {
      if (!ReadFloats(a, TINYGLTF_TYPE_VEC2, values, where + ": TEXCOORD_0")) return false;
      if (!sameCount("TEXCOORD_0", values.size() / 2)) return false;
      anyUvs = true;
      for (std::size_t v = 0; v < count; ++v)
        uvs.emplace_back(values[v * 2], 1.0f - values[v * 2 + 1]);  // glTF's v runs down
    }
    // Gives (0, 0) to the vertices of a primitive without coordinates, which keeps uvs as long as
    // positions when another primitive has them.
    uvs.resize(base + count, glm::vec2(0.0f));
    if (skinned) {
      const int j = attribute("JOINTS_0");
      const int w = attribute("WEIGHTS_0");
      if (j < 0 || w < 0) return Fail(where + ": skinned, but has no JOINTS_0 and WEIGHTS_0");
      if (!ReadFloats(j, TINYGLTF_TYPE_VEC4, values, where + ": JOINTS_0")) return false;
      const tinygltf::Accessor& ja = _m.accessors[static_cast<std::size_t>(j)];
      // Normalised joints would have been scaled to 0..1 and lost their numbers. Bytes and shorts,
      // up to 65535, are exact as floats. The accessor index was checked by ReadFloats just above.
      if (ja.normalized || (ja.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE &&
                            ja.componentType != TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT))
        return Fail(where + ": JOINTS_0: expected unsigned bytes or shorts");
      if (!sameCount("JOINTS_0", values.size() / 4)) return false;
      for (std::size_t v = 0; v < count; ++v)
        joints.emplace_back(values[v * 4], values[v * 4 + 1], values[v * 4 + 2], values[v * 4 + 3]);
      if (!ReadFloats(w, TINYGLTF_TYPE_VEC4, values, where + ": WEIGHTS_0")) return false;
      if (!sameCount("WEIGHTS_0", values.size() / 4)) return false;
      for (std::size_t v = 0; v < count; ++v)
        weights.emplace_back(values[v * 4], values[v * 4 + 1], values[v * 4 + 2],
                             values[v * 4 + 3]);
    }
    std::vector<std::uint32_t> own;
    if (prim.indices >= 0) {
      if (!ReadIndices(prim.indices, count, own, where + ": indices")) return false;
    } else {
      // Without indices each three vertices in a row form a triangle, so the numbers are simply 0,
      // 1, 2 and on.
      if (count % 3 != 0)
        return Fail(where + ": " + std::to_string(count) +
                    " vertices without indices are not whole triangles");
      own.resize(count);
      for (std::size_t i = 0; i < count; ++i)
        own[i] = static_cast<std::uint32_t>(i);
    }
    // ReadIndices limits one primitive; this limits their sum.
    if (indices.size() + own.size() > static_cast<std::size_t>(_limits.maxIndices))
      return Fail(where + ": more than " + std::to_string(_limits.maxIndices) + " indices");
    // Mirroring turns the winding around; swapping two corners turns it back.
    subMeshes.push_back({static_cast<int>(indices.size()), static_cast<int>(own.size())});
    // With base 4, the corners 0, 1, 2 are stored as 4, 6, 5. Both ways of filling `own` made sure
    // of whole triangles, so i + 2 stays inside it.
    for (std::size_t i = 0; i < own.size(); i += 3) {
      indices.push_back(static_cast<std::uint32_t>(base) + own[i]);
      indices.push_back(static_cast<std::uint32_t>(base) + own[i + 2]);
      indices.push_back(static_cast<std::uint32_t>(base) + own[i + 1]);
    }
    // White when the primitive has no material. Exactly one colour is added per primitive, so
    // colours and submeshes share an index.
    glm::vec4 colour(1.0f);
    if (prim.material >= 0) {
      if (static_cast<std::size_t>(prim.material) >= _m.materials.size())
        return Fail(where + ": no material " + std::to_string(prim.material));
      const std::vector<double>& factor = _m.materials[static_cast<std::size_t>(prim.material)]
                                              .pbrMetallicRoughness.baseColorFactor;
      if (factor.size() == 4) {
        colour = glm::vec4(factor[0], factor[1], factor[2], factor[3]);
        // The sum is not finite if any one channel is NaN or infinite, so one test covers all
        // four; it has to come before the clamp.
        if (!std::isfinite(colour.r + colour.g + colour.b + colour.a))
          return Fail(where + ": material " + std::to_string(prim.material) +
                      ": base colour not finite");
        colour = glm::clamp(colour, 0.0f, 1.0f);
      }
    }
    made.baseColors.push_back(colour);
  }
  // An attribute list goes on either complete or empty: normals need every primitive to have them,
  // while coordinates need only one, the rest being filled with zeros.
  if (!allNormals) normals.clear();
  if (!anyUvs) uvs.clear();
  std::string why;
  // Runs before the lists are moved into the mesh, while they can still be refused with a reason.
  if (!Mesh::CheckGeometry(positions, normals, uvs, indices, why))
    return Fail(meshWhere + ": " + why);
  made.mesh.SetName(mesh.name.empty() ? meshWhere : mesh.name);
  made.mesh.SetGeometry(std::move(positions), std::move(normals), std::move(uvs),
                        std::move(indices));
  made.mesh.SetSubMeshes(std::move(subMeshes));
  if (skinned) {
    std::vector<Bone> bones;
    std::vector<glm::mat4> bindPoses;
    std::vector<int> boneOf;
    if (!ReadSkin(node.skin, ourNode, made, bones, bindPoses, boneOf)) return false;
    // One entry per vertex of the joined mesh; the joints were gathered in the same order as the
    // positions.
    std::vector<BoneWeight> boneWeights(joints.size());
    for (std::size_t v = 0; v < joints.size(); ++v) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) {
        const float w = weights[v][k];
        if (w < 0.0f) return Fail(meshWhere + ": vertex " + std::to_string(v) + ": weight below 0");
        // Skipped before the joint is looked up, so an unused slot may hold any joint number.
        if (w == 0.0f) continue;
        const auto joint = static_cast<std::size_t>(joints[v][k]);
        if (joint >= boneOf.size())
          return Fail(meshWhere + ": vertex " + std::to_string(v) + ": no joint " +
                      std::to_string(joint) + " in skin " + std::to_string(node.skin));
        // From the file's joint number to the sorted bone order of ReadSkin; storing the joint
        // number itself would tie vertices to the wrong bones.
        boneWeights[v].bones[k] = boneOf[joint];
        boneWeights[v].weights[k] = w;
        sum += w;
      }
      // The weights are stored as the file gives them; the sum serves only to refuse a vertex that
      // no joint would move.
      if (!(sum > 0.0f))
        return Fail(meshWhere + ": vertex " + std::to_string(v) + " has no joint weight");
    }
    made.mesh.SetSkin(std::move(bones), std::move(boneWeights), std::move(bindPoses));
  }
  // The index is taken before the push, so it is the place the mesh is about to get.
  _nodes[static_cast<std::size_t>(ourNode)].mesh = static_cast<int>(out.meshes.size());
  out.meshes.push_back(std::move(made));
  return true;
}

// All nodes are read before any mesh, because a skin may name joints anywhere in the tree. On
// failure `out` may be half filled; ImportGltf clears it.
bool Reader::Build(ImportedModel& out) {
  if (!ReadNodes(out)) return false;
  _nodes = out.nodes;  // names and parents, for the skins
  // Goes through the file's node numbers, so meshes come in file order, which can differ from the
  // order of out.nodes. Nodes outside the scene are passed over.
  for (std::size_t n = 0; n < _m.nodes.size(); ++n) {
    if (_ours[n] >= 0 && !ReadMesh(static_cast<int>(n), out)) return false;
  }
  for (std::size_t n = 0; n < out.nodes.size(); ++n)
    out.nodes[n].mesh = _nodes[n].mesh;
  return true;
}

}  // namespace

// Returns true with the model in `out`, or false with `out` empty and a reason in `error` that
// starts with the file's name.
bool ImportGltf(std::string_view bytes, const std::string& file, ImportedModel& out,
                std::string& error, const GltfLimits& limits) {
  out = {};
  error.clear();
  // The parser takes the length as an unsigned int; a larger size would be cut short by the cast
  // below.
  if (bytes.size() > std::numeric_limits<unsigned int>::max()) {
    error = file + ": too large";
    return false;
  }
  tinygltf::Model model;
  tinygltf::TinyGLTF loader;
  // Both hooks have to be set before loading starts, as the parser calls them while it reads.
  loader.SetFsCallbacks({&NoFileExists, &SameFilePath, &NoReadFile, &NoWriteFile, nullptr});
  loader.SetImageLoader(&SkipImage, nullptr);
  std::string err;
  std::string warn;
  bool loaded = false;
  // An exception from the parser becomes an ordinary error: `loaded` stays false and its text
  // takes the place of the parser's message.
  try {
    loaded = loader.LoadBinaryFromMemory(&model, &err, &warn,
                                         reinterpret_cast<const unsigned char*>(bytes.data()),
                                         static_cast<unsigned int>(bytes.size()));
  } catch (const std::exception& e) {
    err = e.what();
  }
  if (!loaded) {
    // Parser messages can end in line breaks; they are trimmed so that the closing bracket stays
    // on the same line.
    while (!err.empty() && (err.back() == '\n' || err.back() == ' '))
      err.pop_back();
    error = file + ": not a readable binary glTF (" + (err.empty() ? "no reason given" : err) + ")";
    return false;
  }
  Reader reader(model, limits);
  if (!reader.Build(out)) {
    error = file + ": " + reader.error();
    // Drops the nodes and meshes read before the failure, so a caller does not get half a model.
    out = {};
    return false;
  }
  return true;
}

}  // namespace engine
