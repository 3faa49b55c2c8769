#pragma once
// Utils: class-wide helpers for game code and designer tools: saving a serializable record as a
// file, random points, vectors and colours, angle clamping, remapping, a tagged-child search,
// switching a material to opaque and a marker cube.
//
// Files: <data folder>/<fileName>.txt. The data folder is the one set with SetDataFolder, else
// the folder of the active world's preferences file; an in-memory store without a set folder
// has none, and saving or loading is refused with an error line.
//
// Record encoding: the file holds one JSON string literal (quoted, escaped, UTF-8) whose value
// is the record's JSON text, the engine's field form of T (FieldCodec<T>). T is a registered
// record type or any type with a FieldCodec.
//
// The random helpers draw from World::Active()->random(); without a world they log an error
// and answer the low end (min, black).
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include <glm/glm.hpp>
#include <nlohmann/json.hpp>

#include "engine/assets/Registry.h"
#include "engine/core/Bounds.h"
#include "engine/core/Log.h"
#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class Material;
class SceneObject;
class Transform;
}  // namespace engine

namespace Helpers {

class Utils : public engine::Component {
 public:
  /// The registered instance; with none, makes a scene object "vantor_miscellaneous" with a
  /// Utils on it and registers that. nullptr only without an active world.
  static Utils* Request();

  /// Folder for SaveSerializable/LoadSerializable; an empty path returns to the default (the
  /// preferences file's folder).
  static void SetDataFolder(std::filesystem::path folder);
  /// The folder files go to; empty when there is none.
  static std::filesystem::path DataFolder();
  /// Data folder + "/" + fileName + ".txt"; nullopt with an error line when the name is empty or
  /// would leave the folder (a slash, a backslash, "..", a NUL) or there is no data folder.
  static std::optional<std::filesystem::path> FilePath(std::string_view fileName);

  /// Writes `objectToSerialize`'s JSON text as one string record to fileName + ".txt",
  /// replacing any old file. False (with an error line) when refused or unwritable.
  template <class T>
  static bool SaveSerializable(std::string_view fileName, const T& objectToSerialize) {
    return WriteRecord(fileName, engine::FieldCodec<T>::Write(objectToSerialize).dump());
  }

  /// Reads fileName + ".txt" back into a T. A missing file gives "File not found in <path>" and
  /// nullopt; a damaged record or JSON that does not fit T gives an error line and nullopt.
  template <class T>
  static std::optional<T> LoadSerializable(std::string_view fileName) {
    std::optional<nlohmann::json> json = ReadRecord(fileName);
    if (!json) return std::nullopt;
    T out{};
    engine::ReadContext ctx;
    ctx.location = std::string(fileName) + ".txt";
    if (!engine::FieldCodec<T>::Read(*json, out, ctx)) {
      engine::Log::Error("Cannot load " + ctx.error());
      return std::nullopt;
    }
    return out;
  }

  /// Depth first over `parent`'s descendants in child order: a child carrying `tag`, else the
  /// first match below it. `parent` itself is not tested; nullptr when nothing matches.
  static engine::SceneObject* FindObjectInChildWithTag(const engine::Transform& parent,
                                                       std::string_view tag);

  /// "_SrcBlend" 1, "_DstBlend" 0, "_ZWrite" 1, the alpha keywords off, the shader's own queue.
  static void ChangeMaterialToOpaque(engine::Material& mat);

  /// A cube named "TestObject" at the world `position` (in the active world); nullptr without one.
  static engine::SceneObject* TestPosition(const glm::vec3& position);

  /// Each coordinate uniform between the box's minimum and maximum on that axis.
  static glm::vec3 RandomPointInBounds(const engine::Bounds& bounds);
  /// Red, green and blue uniform in [0, 1]; alpha 1.
  static glm::vec4 RandomColor();
  /// One correction per direction (+360 below -360, then -360 above 360), then clamped.
  static float ClampAngle(float angle, float min, float max);
  /// Linear remap of `value` from [from1, to1] onto [from2, to2], unclamped; from1 == to1
  /// follows float rules.
  static float Remap(float value, float from1, float to1, float from2, float to2);
  /// min + (max - min) * r with one r for all axes: a point on the segment.
  static glm::vec3 GetRandomVector3Between(const glm::vec3& min, const glm::vec3& max);
  /// The same on the segment narrowed by `minPadding` at the min end and `maxPadding` at the max
  /// end (fractions of the segment).
  static glm::vec3 GetRandomVector3Between(const glm::vec3& min, const glm::vec3& max,
                                           float minPadding, float maxPadding);

 protected:
  void Awake() override;

 private:
  static bool WriteRecord(std::string_view fileName, const std::string& jsonText);
  static std::optional<nlohmann::json> ReadRecord(std::string_view fileName);

  static inline engine::Ref<Utils> _instance;
  static inline std::filesystem::path _dataFolder;
};

}  // namespace Helpers
