#pragma once
// The look of the nails: a shape index and a colour with up to three texture layers. The
// NailVisualController owns the one live record; everyone else reads it by reference.
#include <cstdint>

#include <glm/glm.hpp>

#include "engine/assets/Registry.h"
#include "engine/fx/Texture.h"

/// Which part of the look a pickup changes.
enum class VisualNailUpgrade : std::int32_t {
  color = 0,
  baseLayer = 1,
  layer1 = 2,
  layer2 = 3,
};

struct NailVisual {
  /// The shape shown: an index into each nail's `nailTypes`; 0 is the first shape.
  int index = 0;
  /// Base texture ("_MainTex"); nullptr for none.
  const engine::Texture* baseLayer = nullptr;
  /// First overlay ("_BlendTex"); nullptr for none.
  const engine::Texture* layer1 = nullptr;
  /// Second overlay ("_BlendTex2"); nullptr for none.
  const engine::Texture* layer2 = nullptr;
  /// Tint of the nail material (r, g, b, a).
  glm::vec4 color{0.0f};
};
