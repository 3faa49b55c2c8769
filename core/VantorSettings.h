#pragma once
// VantorSettings: the build's identity and the environment id of the remote settings, loaded
// from the built-in resources by the name "VantorSettings".
#include <string>

#include "engine/assets/Asset.h"
#include "engine/assets/Registry.h"

namespace Data {

class VantorSettings : public engine::Asset {
 public:
  static constexpr const char* kResourceName = "VantorSettings";

  std::string gameName;
  std::string bundleID;
  std::string bundleVersion = "0.0.01";
  int bundleVersionCode = 0;
  /// Given to the remote settings service before the fetch.
  std::string remoteConfigEnvironmentID;

  static void RegisterFields(engine::TypeBuilder<VantorSettings>& t) {
    t.Field("gameName", &VantorSettings::gameName)
        .Field("bundleID", &VantorSettings::bundleID)
        .Field("bundleVersion", &VantorSettings::bundleVersion)
        .Field("bundleVersionCode", &VantorSettings::bundleVersionCode)
        .Field("remoteConfigEnvironmentID", &VantorSettings::remoteConfigEnvironmentID);
  }
};

}  // namespace Data
