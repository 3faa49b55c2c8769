#pragma once
// MeshBuilder: procedural meshes, centred on the origin, in world units.
//
// Round solids stand along +y; their uvs wrap around (u) and run up (v). Flat faces have their
// own vertices, so edges stay sharp. Every solid is closed and wound outward (see Mesh.h).
// Detail counts below their minimum are raised to it.
#include <glm/glm.hpp>

#include "engine/fx/Mesh.h"

namespace engine {

/// Proportions of MeshBuilder::Hand, in world units.
struct HandShape {
  float palmWidth = 1.0f;      // along x
  float palmLength = 1.0f;     // along z
  float palmThickness = 0.3f;  // along y
  /// Index, middle, ring, little: whole length of each finger (three segments).
  glm::vec4 fingerLengths{0.9f, 1.0f, 0.95f, 0.75f};
  float fingerRadius = 0.09f;
  float thumbLength = 0.7f;
  float thumbRadius = 0.11f;
  /// Segments around each finger.
  int roundness = 8;
};

class MeshBuilder {
 public:
  MeshBuilder() = delete;

  /// A cube of edge `size`: 24 vertices, 36 indices.
  static Mesh Cube(float size = 1.0f);
  /// A box of the given edge lengths: 24 vertices, 36 indices.
  static Mesh Box(const glm::vec3& size);
  /// A sphere: `segments` (>= 3) around, `rings` (>= 2) from pole to pole; (segments + 1) ×
  /// (rings + 1) vertices and 6 × segments × (rings − 1) indices.
  static Mesh Sphere(float radius = 0.5f, int segments = 24, int rings = 16);
  /// A capped cylinder of `height` along y: 4 × segments + 4 vertices, 12 × segments indices.
  static Mesh Cylinder(float radius = 0.5f, float height = 1.0f, int segments = 24);
  /// A capsule of total `height` along y (at least 2 × radius: shorter gives a sphere);
  /// `capRings` (>= 1) rings per half sphere. (segments + 1) × (2 × capRings + 2) vertices,
  /// 12 × segments × capRings indices.
  static Mesh Capsule(float radius = 0.5f, float height = 2.0f, int segments = 16,
                      int capRings = 6);
  /// A hexagonal prism along y with a corner on +x; `radius` to the corners. 38 vertices,
  /// 72 indices.
  static Mesh HexagonPrism(float radius = 0.5f, float height = 1.0f);
  /// A flat rectangle in the x-y plane facing −z (towards a camera looking along +z): 4
  /// vertices, 6 indices, uvs (0, 0) to (1, 1) from the lower left.
  static Mesh Quad(const glm::vec2& size = {1.0f, 1.0f});

  /// A hand, skinned: a palm box and capsule segments for four fingers and a thumb, each
  /// segment moved rigidly by its own bone.
  ///
  /// The palm lies flat (back of the hand up, +y), fingers pointing along +z from the palm's
  /// front edge, index on −x, little on +x, the thumb from the −x side. Bones, parents first:
  ///   Palm (root, at the origin);
  ///   Thumb1, Thumb2, ThumbTip; Index1..3, IndexTip; Middle1..3, MiddleTip; Ring1..3, RingTip;
  ///   Little1..3, LittleTip.
  /// Each segment bone sits at its joint, its +z along the segment; the Tip bones sit at the
  /// fingertips and move no vertices (nails attach there). Turning a segment bone about its
  /// own x axis by a positive angle curls it towards the palm.
  static Mesh Hand(const HandShape& shape = {});
};

}  // namespace engine
