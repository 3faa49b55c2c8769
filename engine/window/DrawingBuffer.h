#pragma once
// How many pixels a page draws: its canvas's CSS size times the device pixel ratio, up to a
// budget. A phone at ratio 3 would otherwise fill nine pixels for every CSS pixel, and the scene
// is drawn per pixel (in software WebGL at a few hundred nanoseconds each). Past the budget the
// ratio shrinks, the aspect stays, and the browser scales the drawing up to the canvas.
#include <algorithm>
#include <cmath>

#include <glm/glm.hpp>

namespace engine {

/// The page's pixel budget: the desktop window's 540x960. A 360x640 phone at ratio 2 draws at
/// 1.5 (sharper than ratio 1, at the desktop's cost per frame); smooth comes before the last
/// bit of sharpness on a small screen.
inline constexpr double kMaxDrawingBufferPixels = 540.0 * 960.0;

/// The drawing buffer for a canvas of `cssSize` at `pixelRatio`: the canvas's device pixels, or
/// the largest size of the same aspect within `maxPixels`. Sizes round to the nearest pixel, down
/// where the budget binds so the result never exceeds it; nothing is smaller than one pixel
/// unless the canvas is empty (a canvas laid out to nothing stays {0, 0}).
inline glm::ivec2 DrawingBufferSize(glm::dvec2 cssSize, double pixelRatio,
                                    double maxPixels = kMaxDrawingBufferPixels) {
  if (!(cssSize.x > 0.0) || !(cssSize.y > 0.0)) return {0, 0};
  const double area = cssSize.x * cssSize.y;
  const double ratio = pixelRatio > 0.0 ? pixelRatio : 1.0;
  if (!(maxPixels > 0.0) || area * ratio * ratio <= maxPixels) {
    return {std::max(1, static_cast<int>(std::lround(cssSize.x * ratio))),
            std::max(1, static_cast<int>(std::lround(cssSize.y * ratio)))};
  }
  const double scale = std::sqrt(maxPixels / area);
  return {std::max(1, static_cast<int>(std::floor(cssSize.x * scale + 1e-9))),
          std::max(1, static_cast<int>(std::floor(cssSize.y * scale + 1e-9)))};
}

}  // namespace engine
