#pragma once
// Engine settings that the game sets and the app obeys (window orientation, frame pacing,
// render quality, version text).
#include <array>
#include <string>

namespace engine {

enum class ScreenOrientation {
  Portrait,
  PortraitUpsideDown,
  LandscapeLeft,
  LandscapeRight,
  AutoRotation
};

struct EngineSettings {
  ScreenOrientation orientation = ScreenOrientation::AutoRotation;
  /// 0: no vertical sync; n: present every n-th vertical blank.
  int vSyncCount = 1;
  /// Frames per second the loop aims at; -1 lets the platform choose.
  int targetFrameRate = -1;
  static constexpr std::array<const char*, 3> kQualityNames = {"Low", "Mid", "High"};
  /// Index into kQualityNames.
  int qualityLevel = 2;
  /// The screen (window) size in pixels; the app keeps it current.
  int screenWidth = 540;
  int screenHeight = 960;
  /// The application's version text (the build sets it).
  std::string version = "0.0.0";
};

}  // namespace engine
