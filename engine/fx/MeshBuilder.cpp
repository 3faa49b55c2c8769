/*
 * Generates vertices and indices for simple solids, a flat quad and a skinned hand. The public
 * functions first replace unusable arguments, then collect geometry in a Parts and turn it into a
 * Mesh with Build. Round shapes send rows of a side profile through Lathe, which sweeps them
 * around y, while boxes, prism sides and flat caps add vertices of their own so that normals are
 * not shared across an edge. Hand joins several Parts into one and adds bone weights in step with
 * the vertices. Triangles run clockwise seen from the front, in a left-handed frame.
 */
#include "engine/fx/MeshBuilder.h"

#include <algorithm>
#include <cmath>
#include <string>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/core/NumberText.h"

namespace engine {
namespace {

// Geometry being put together, before it becomes a Mesh (which checks it once).
struct Parts {
  // The three vertex arrays stay the same length, because Vertex and Append add to all of them
  // together; indices count into them in groups of three.
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<std::uint32_t> indices;

  std::uint32_t Vertex(const glm::vec3& p, const glm::vec3& n, const glm::vec2& uv) {
    positions.push_back(p);
    normals.push_back(n);
    uvs.push_back(uv);
    return static_cast<std::uint32_t>(positions.size() - 1);
  }
  void Triangle(std::uint32_t a, std::uint32_t b, std::uint32_t c) {
    indices.insert(indices.end(), {a, b, c});
  }
  /// Corners lower-left, upper-left, upper-right, lower-right as seen from the front.
  void Quad(std::uint32_t ll, std::uint32_t ul, std::uint32_t ur, std::uint32_t lr) {
    // Both triangles run the same way round and share the ll-ur diagonal; swapping two corners in
    // one of them would turn it to face backwards.
    Triangle(ll, ul, ur);
    Triangle(ll, ur, lr);
  }
  /// Appends `other` moved by `matrix` (a rotation and translation).
  void Append(const Parts& other, const glm::mat4& matrix) {
    // Taken before the loop adds anything, since the other part's index 0 has to land on the first
    // vertex appended here. With 100 vertices already present, its index 5 becomes 105.
    const auto base = static_cast<std::uint32_t>(positions.size());
    // The 3×3 part drops the translation, which must not shift directions. Using it directly on
    // normals is right only while the matrix has no uneven scaling.
    const glm::mat3 turn(matrix);
    for (std::size_t i = 0; i < other.positions.size(); ++i) {
      positions.push_back(glm::vec3(matrix * glm::vec4(other.positions[i], 1.0f)));
      normals.push_back(glm::normalize(turn * other.normals[i]));
      uvs.push_back(other.uvs[i]);
    }
    for (const std::uint32_t index : other.indices)
      indices.push_back(base + index);
  }
  // Moves the arrays out, so a Parts is spent after one Build.
  Mesh Build(const char* name) {
    Mesh mesh;
    mesh.SetName(name);
    mesh.SetGeometry(std::move(positions), std::move(normals), std::move(uvs), std::move(indices));
    return mesh;
  }
};

int AtLeast(int value, int minimum, const char* what) {
  if (value >= minimum) return value;
  Log::Warning(std::string("MeshBuilder: ") + what + " " + std::to_string(value) + " raised to " +
               std::to_string(minimum));
  return minimum;
}

float Positive(float value, float fallback, const char* what) {
  // NaN, zero and negative values fail the first test and infinity fails the second.
  if (value > 0.0f && std::isfinite(value)) return value;
  Log::Error(std::string("MeshBuilder: ") + what + " must be above 0; using " +
             NumberText(fallback));
  return fallback;
}

Parts BoxParts(const glm::vec3& size) {
  Parts parts;
  const glm::vec3 half = size * 0.5f;
  struct Face {
    glm::vec3 normal;
    glm::vec3 up;
  };
  // Up must not be parallel to the normal, or the cross product below is zero; that is why the top
  // and bottom faces take +z.
  const Face faces[] = {{{1, 0, 0}, {0, 1, 0}},  {{-1, 0, 0}, {0, 1, 0}}, {{0, 1, 0}, {0, 0, 1}},
                        {{0, -1, 0}, {0, 0, 1}}, {{0, 0, 1}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}}};
  for (const Face& f : faces) {
    // Seen from outside, "right" is normal × up in our left-handed frame.
    const glm::vec3 right = glm::cross(f.normal, f.up);
    auto corner = [&](float r, float u, float s, float t) {
      // The sum is a corner of the cube from -1 to 1, which half then scales. For size (2, 4, 6)
      // the +x face has right = +z, so its lower-left corner (1, -1, -1) lands on (1, -2, -3).
      return parts.Vertex((f.normal + right * r + f.up * u) * half, f.normal, {s, t});
    };
    const auto ll = corner(-1, -1, 0, 0);
    const auto ul = corner(-1, 1, 0, 1);
    const auto ur = corner(1, 1, 1, 1);
    const auto lr = corner(1, -1, 1, 0);
    parts.Quad(ll, ul, ur, lr);
  }
  return parts;
}

/// A surface of revolution about y: `profile` rows of (radius scale, height, normal), bottom to
/// top. The first and last rows may be poles (radius 0): their triangles are not doubled.
struct ProfileRow {
  // Exactly 0 marks a pole: Lathe compares without a tolerance.
  float radius;
  float y;
  glm::vec2 normal;  // (outward, up)
  float v;
};

// Lays out segments + 1 vertices per row, then joins neighbouring rows with a band of triangles.
// The last column repeats the first one's place with u = 1 instead of 0, so the texture does not
// run backwards across the seam. Rows must go from bottom to top, or the faces turn inward.
Parts Lathe(const std::vector<ProfileRow>& rows, int segments) {
  Parts parts;
  const auto columns = static_cast<std::uint32_t>(segments + 1);
  for (std::size_t j = 0; j < rows.size(); ++j) {
    for (int i = 0; i <= segments; ++i) {
      // u grows with the angle, which runs from +x towards +z: rightwards seen from outside.
      const float angle =
          glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(segments);
      const float c = std::cos(angle);
      const float s = std::sin(angle);
      const ProfileRow& r = rows[j];
      parts.Vertex({r.radius * c, r.y, r.radius * s},
                   glm::normalize(glm::vec3(r.normal.x * c, r.normal.y, r.normal.x * s)),
                   {static_cast<float>(i) / static_cast<float>(segments), r.v});
    }
  }
  for (std::uint32_t j = 0; j + 1 < rows.size(); ++j) {
    // A pole row sits in one point, so half of each quad there would have no area. At the bottom
    // ll and lr coincide, at the top ul and ur do, and only the other triangle is kept. A sphere
    // of 24 segments and 16 rings has 14 full bands and 2 pole bands: 14 × 144 + 2 × 72 = 2160
    // indices.
    const bool bottomPole = rows[j].radius == 0.0f;
    const bool topPole = rows[j + 1].radius == 0.0f;
    for (std::uint32_t i = 0; i < static_cast<std::uint32_t>(segments); ++i) {
      const std::uint32_t ll = j * columns + i;
      const std::uint32_t lr = ll + 1;
      const std::uint32_t ul = ll + columns;
      const std::uint32_t ur = ul + 1;
      if (bottomPole) {
        parts.Triangle(ll, ul, ur);
      } else if (topPole) {
        parts.Triangle(ll, ur, lr);
      } else {
        parts.Quad(ll, ul, ur, lr);
      }
    }
  }
  return parts;
}

// Stacks two half spheres pulled apart by the straight part. Both loops include latitude 0, so
// there are two equator rows, and the band between them is the straight side. Radius 0.5 and
// height 2 give reach 0.5 and rows from y = -1 (v = 0) to y = 1 (v = 1).
Parts CapsuleParts(float radius, float height, int segments, int capRings) {
  // A height below the diameter would make reach negative and push the half spheres into each
  // other.
  height = std::max(height, 2.0f * radius);
  const float reach = height * 0.5f - radius;  // half the straight part
  std::vector<ProfileRow> rows;
  auto ring = [&](float latitude, float centreY) {
    const float y = radius * std::sin(latitude) + centreY;
    const float c = std::cos(latitude);
    // Poles exactly 0, so the lathe sees them.
    const float r = std::abs(c) < 1e-6f ? 0.0f : radius * c;
    rows.push_back({r, y, {c, std::sin(latitude)}, (y + height * 0.5f) / height});
  };
  for (int k = 0; k <= capRings; ++k)
    ring(-glm::half_pi<float>() + glm::half_pi<float>() * static_cast<float>(k) / capRings, -reach);
  for (int k = 0; k <= capRings; ++k)
    ring(glm::half_pi<float>() * static_cast<float>(k) / capRings, reach);
  return Lathe(rows, segments);
}

/// A box of `size` with well rounded edges and corners (a superellipsoid of exponent 4): the
/// toy-like palm. Made from a sphere whose points are pushed out towards the box's faces.
Parts RoundedSlabParts(const glm::vec3& size, int segments) {
  // Height 2 at radius 1 leaves no straight part, so this is a unit sphere and its positions
  // double as directions.
  Parts parts = CapsuleParts(1.0f, 2.0f, segments, std::max(3, segments / 4));
  const glm::vec3 half = size * 0.5f;
  for (std::size_t i = 0; i < parts.positions.size(); ++i) {
    const glm::vec3 d = parts.positions[i];
    // |x|^4 + |y|^4 + |z|^4 = 1 along the sphere's direction d.
    const glm::vec3 d2 = d * d;
    // On an axis the scale is 1. Along the diagonal, where each component is 0.577, it is about
    // 1.32, so a corner reaches 0.76 of the half size where an ellipsoid would reach 0.58.
    const float scale = 1.0f / std::sqrt(std::sqrt(glm::dot(d2, d2)));
    const glm::vec3 unit = d * scale;
    parts.positions[i] = unit * half;
    // The surface's gradient, (x³, y³, z³) in the unit shape, taken into the box's proportions.
    parts.normals[i] = glm::normalize(unit * unit * unit / half);
  }
  return parts;
}

/// A flat cap of `corners` rim points at height y, facing up (+y) or down.
void Cap(Parts& parts, float radius, float y, int corners, bool up) {
  const glm::vec3 normal(0.0f, up ? 1.0f : -1.0f, 0.0f);
  // The cap is a fan: this centre vertex, then the rim in order of angle from +x. Counting from
  // the centre's index lets it join a Parts that already holds geometry.
  const std::uint32_t centre = parts.Vertex({0.0f, y, 0.0f}, normal, {0.5f, 0.5f});
  for (int i = 0; i < corners; ++i) {
    const float angle = glm::two_pi<float>() * static_cast<float>(i) / static_cast<float>(corners);
    parts.Vertex({radius * std::cos(angle), y, radius * std::sin(angle)}, normal,
                 {0.5f + 0.5f * std::cos(angle), 0.5f + 0.5f * std::sin(angle)});
  }
  for (int i = 0; i < corners; ++i) {
    const auto a = centre + 1 + static_cast<std::uint32_t>(i);
    // The remainder closes the fan: with 6 corners, i = 5 pairs rim points 5 and 0.
    const auto b = centre + 1 + static_cast<std::uint32_t>((i + 1) % corners);
    // The angle runs counter-clockwise seen from above, so the top cap takes the rim backwards.
    if (up) {
      parts.Triangle(centre, b, a);
    } else {
      parts.Triangle(centre, a, b);
    }
  }
}

}  // namespace

Mesh MeshBuilder::Cube(float size) {
  size = Positive(size, 1.0f, "cube size");
  Mesh mesh = BoxParts(glm::vec3(size)).Build("cube");
  return mesh;
}

Mesh MeshBuilder::Box(const glm::vec3& size) {
  // Each side falls back on its own, so one bad value leaves the other two as given.
  const glm::vec3 s(Positive(size.x, 1.0f, "box width"), Positive(size.y, 1.0f, "box height"),
                    Positive(size.z, 1.0f, "box depth"));
  return BoxParts(s).Build("box");
}

Mesh MeshBuilder::Sphere(float radius, int segments, int rings) {
  radius = Positive(radius, 0.5f, "sphere radius");
  segments = AtLeast(segments, 3, "sphere segments");
  rings = AtLeast(rings, 2, "sphere rings");
  std::vector<ProfileRow> rows;
  for (int j = 0; j <= rings; ++j) {
    const float latitude = -glm::half_pi<float>() +
                           glm::pi<float>() * static_cast<float>(j) / static_cast<float>(rings);
    // The poles are set to 0 by row number, because Lathe tests for exactly 0 and the computed
    // cosine would only come close.
    const float c = (j == 0 || j == rings) ? 0.0f : std::cos(latitude);
    rows.push_back({radius * c,
                    radius * std::sin(latitude),
                    {c, std::sin(latitude)},
                    static_cast<float>(j) / static_cast<float>(rings)});
  }
  return Lathe(rows, segments).Build("sphere");
}

Mesh MeshBuilder::Cylinder(float radius, float height, int segments) {
  radius = Positive(radius, 0.5f, "cylinder radius");
  height = Positive(height, 1.0f, "cylinder height");
  segments = AtLeast(segments, 3, "cylinder segments");
  const float h = height * 0.5f;
  // The side's normals point straight outwards and the caps' up or down, so Cap adds its own rim
  // vertices instead of reusing these rows.
  Parts parts = Lathe({{radius, -h, {1, 0}, 0.0f}, {radius, h, {1, 0}, 1.0f}}, segments);
  Cap(parts, radius, h, segments, true);
  Cap(parts, radius, -h, segments, false);
  return parts.Build("cylinder");
}

Mesh MeshBuilder::Capsule(float radius, float height, int segments, int capRings) {
  radius = Positive(radius, 0.5f, "capsule radius");
  height = Positive(height, 2.0f, "capsule height");
  segments = AtLeast(segments, 3, "capsule segments");
  capRings = AtLeast(capRings, 1, "capsule cap rings");
  return CapsuleParts(radius, height, segments, capRings).Build("capsule");
}

Mesh MeshBuilder::HexagonPrism(float radius, float height) {
  radius = Positive(radius, 0.5f, "hexagon radius");
  height = Positive(height, 1.0f, "hexagon height");
  constexpr int kCorners = 6;
  const float h = height * 0.5f;
  Parts parts;
  Cap(parts, radius, h, kCorners, true);
  Cap(parts, radius, -h, kCorners, false);
  for (int k = 0; k < kCorners; ++k) {
    const float a0 = glm::two_pi<float>() * static_cast<float>(k) / kCorners;
    const float a1 = glm::two_pi<float>() * static_cast<float>(k + 1) / kCorners;
    // One normal per side, halfway between its corners, keeps the side flat: side 0 spans 0° to
    // 60° and faces 30°.
    const float mid = (a0 + a1) * 0.5f;
    const glm::vec3 normal(std::cos(mid), 0.0f, std::sin(mid));
    const glm::vec3 p0(radius * std::cos(a0), 0.0f, radius * std::sin(a0));
    const glm::vec3 p1(radius * std::cos(a1), 0.0f, radius * std::sin(a1));
    const auto ll = parts.Vertex(p0 + glm::vec3(0, -h, 0), normal, {0, 0});
    const auto ul = parts.Vertex(p0 + glm::vec3(0, h, 0), normal, {0, 1});
    const auto ur = parts.Vertex(p1 + glm::vec3(0, h, 0), normal, {1, 1});
    const auto lr = parts.Vertex(p1 + glm::vec3(0, -h, 0), normal, {1, 0});
    parts.Quad(ll, ul, ur, lr);
  }
  return parts.Build("hexagon");
}

Mesh MeshBuilder::Quad(const glm::vec2& size) {
  const float w = Positive(size.x, 1.0f, "quad width") * 0.5f;
  const float h = Positive(size.y, 1.0f, "quad height") * 0.5f;
  Parts parts;
  const glm::vec3 normal(0.0f, 0.0f, -1.0f);
  const auto ll = parts.Vertex({-w, -h, 0}, normal, {0, 0});
  const auto ul = parts.Vertex({-w, h, 0}, normal, {0, 1});
  const auto ur = parts.Vertex({w, h, 0}, normal, {1, 1});
  const auto lr = parts.Vertex({w, -h, 0}, normal, {1, 0});
  parts.Quad(ll, ul, ur, lr);
  return parts.Build("quad");
}

// Adds the palm, then the thumb and four fingers, each as a chain of bones with one capsule per
// segment. Vertices are stored in the hand's rest pose. Any shape gives 20 bones: the palm, 3 for
// the thumb and 4 for each finger.
Mesh MeshBuilder::Hand(const HandShape& shape) {
  const float width = Positive(shape.palmWidth, 1.0f, "palm width");
  const float length = Positive(shape.palmLength, 1.0f, "palm length");
  const float thickness = Positive(shape.palmThickness, 0.3f, "palm thickness");
  const float fingerRadius = Positive(shape.fingerRadius, 0.09f, "finger radius");
  const float thumbRadius = Positive(shape.thumbRadius, 0.11f, "thumb radius");
  const int roundness = AtLeast(shape.roundness, 3, "hand roundness");
  constexpr int kCapRings = 3;

  std::vector<Bone> bones;
  Parts parts;
  std::vector<BoneWeight> weights;
  auto bindTo = [&](int bone) {
    BoneWeight w;
    w.bones = glm::ivec4(bone, 0, 0, 0);
    // resize fills only new entries with w, so the vertices added since the last call get this
    // bone and earlier ones keep theirs. It therefore has to follow each Append directly.
    weights.resize(parts.positions.size(), w);
  };

  // Must stay at index 0, which addChain uses as the parent of each chain's first bone.
  bones.push_back({"Palm", -1, glm::vec3(0.0f), glm::quat(1, 0, 0, 0)});
  parts.Append(RoundedSlabParts({width, thickness, length}, roundness * 2), glm::mat4(1.0f));
  bindTo(0);

  // Segments along their bone's +z, from the joint to the next one.
  const glm::mat4 yToZ = glm::rotate(glm::mat4(1.0f), glm::half_pi<float>(), glm::vec3(1, 0, 0));
  // Only the first bone takes root and turn; each later one sits the previous segment's length
  // along its parent's +z, with no turn of its own. An index finger of 0.9 has lengths 0.405, 0.27
  // and 0.225, so Index2 lies 0.405 from Index1.
  auto addChain = [&](const std::string& name, const glm::vec3& root, const glm::quat& turn,
                      const std::vector<float>& segmentLengths, float radius) {
    int parent = 0;
    glm::vec3 at = root;
    glm::quat rotation = turn;
    for (std::size_t s = 0; s < segmentLengths.size(); ++s) {
      bones.push_back({name + std::to_string(s + 1), parent, at, rotation});
      const int bone = static_cast<int>(bones.size() - 1);
      const float segment = segmentLengths[s];
      // A length under twice the radius still gives a full ball, as CapsuleParts raises it; the
      // bones keep the length asked for.
      Parts capsule = CapsuleParts(radius, segment, roundness, kCapRings);
      // Walks from this bone up to the palm, putting each parent's transform in front, which gives
      // the bone's rest pose in the mesh's space.
      glm::mat4 restMatrix(1.0f);
      for (int b = bone; b >= 0; b = bones[static_cast<std::size_t>(b)].parent) {
        const Bone& info = bones[static_cast<std::size_t>(b)];
        restMatrix = glm::translate(glm::mat4(1.0f), info.localPosition) *
                     glm::mat4_cast(info.localRotation) * restMatrix;
      }
      // Read from right to left: the capsule is turned from y to z, moved half a segment so that
      // it starts at the joint instead of being centred on it, then placed by the rest pose.
      parts.Append(
          capsule,
          restMatrix * glm::translate(glm::mat4(1.0f), glm::vec3(0, 0, segment * 0.5f)) * yToZ);
      bindTo(bone);
      parent = bone;
      at = glm::vec3(0.0f, 0.0f, segment);
      rotation = glm::quat(1, 0, 0, 0);
    }
    bones.push_back({name + "Tip", parent, at, glm::quat(1, 0, 0, 0)});
  };

  // A negative turn about y swings +z towards -x: at -40° the thumb points along about (-0.64, 0,
  // 0.77).
  const float thumb = Positive(shape.thumbLength, 0.7f, "thumb length");
  // The thumb leaves the palm's −x side near its middle, turned 40° outwards.
  addChain("Thumb", {-width * 0.5f, 0.0f, -length * 0.1f},
           glm::angleAxis(glm::radians(-40.0f), glm::vec3(0, 1, 0)), {thumb * 0.55f, thumb * 0.45f},
           thumbRadius);
  const char* names[] = {"Index", "Middle", "Ring", "Little"};
  for (int f = 0; f < 4; ++f) {
    const float total = Positive(shape.fingerLengths[f], 0.9f, "finger length");
    // Centres the fingers on four equal strips of the palm: for width 1, x is -0.375, -0.125,
    // 0.125 and 0.375.
    const float x = width * (-0.375f + 0.25f * static_cast<float>(f));
    addChain(names[f], {x, 0.0f, length * 0.5f}, glm::quat(1, 0, 0, 0),
             {total * 0.45f, total * 0.3f, total * 0.25f}, fingerRadius);
  }

  // Build empties parts, so the weights must be complete by now, one per vertex in the same order.
  Mesh mesh = parts.Build("hand");
  mesh.SetSkin(std::move(bones), std::move(weights));
  return mesh;
}

}  // namespace engine
