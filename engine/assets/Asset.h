#pragma once
// Data assets: records with designer-set fields that live in their own files (a level's data,
// the settings asset) and are shared by every field that names them. The asset store owns them
// for the whole run.
#include <string>

namespace engine {

class Asset {
 public:
  virtual ~Asset() = default;
  /// The asset's own name: its file name without folder and extension.
  const std::string& name() const { return _name; }
  /// The content-relative path it was loaded from.
  const std::string& path() const { return _path; }

 private:
  friend class AssetStore;
  std::string _name;
  std::string _path;
};

}  // namespace engine
