#pragma once
// PreferencesX: typed arrays and a few value types on top of the preferences store's strings,
// ints and floats (the store of World::Active()).
//
// Stored format, every value under the caller's key:
//   bool          int 1 or 0
//   int64         low 32 bits under key + "_lowBits", high 32 bits under key + "_highBits"
//   vec2/3/4, quat, colour   a float array of the components (x y z w; r g b a)
//   arrays        Base64 of a byte block whose byte 0 is the element type (ArrayType):
//     numbers  every component as 4 bytes little-endian (floats IEEE 754), in array order
//     Bool     bytes 1..4 the count (32-bit LE), then bits packed LSB first from byte 5
//     String   type byte then one length byte per string; stored as Base64(block) + "|" + the
//              strings joined without separator
// Readers refuse damaged or mistyped text with an error line and give an empty array (or the
// caller's default); they never read past the decoded block.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace Helpers {

class PreferencesX {
 public:
  enum class ArrayType : std::uint8_t {
    Float = 0,
    Int32 = 1,
    Bool = 2,
    String = 3,
    Vector2 = 4,
    Vector3 = 5,
    Quaternion = 6,
    Color = 7,
  };

  /// Stores 1 or 0 under `key`.
  static bool SetBool(std::string_view key, bool value);
  /// True when `key` holds a non-zero int; `defaultValue` when absent.
  static bool GetBool(std::string_view key, bool defaultValue = false);

  /// Stores the two 32-bit halves under key + "_lowBits" and key + "_highBits".
  static bool SetLong(std::string_view key, std::int64_t value);
  /// The value joined from both halves; `defaultValue` when either half is absent.
  static std::int64_t GetLong(std::string_view key, std::int64_t defaultValue = 0);

  // Value types, stored as float arrays of their components. A stored array of another length
  // (or a refused one) gives `defaultValue`.
  static bool SetVector2(std::string_view key, const glm::vec2& value);
  static glm::vec2 GetVector2(std::string_view key, const glm::vec2& defaultValue = glm::vec2(0));
  static bool SetVector3(std::string_view key, const glm::vec3& value);
  static glm::vec3 GetVector3(std::string_view key, const glm::vec3& defaultValue = glm::vec3(0));
  static bool SetQuaternion(std::string_view key, const glm::quat& value);
  static glm::quat GetQuaternion(std::string_view key,
                                 const glm::quat& defaultValue = glm::quat(1, 0, 0, 0));
  static bool SetColor(std::string_view key, const glm::vec4& value);
  static glm::vec4 GetColor(std::string_view key, const glm::vec4& defaultValue = glm::vec4(0));

  // Arrays. Setters answer false when refused (or when there is no world). Getters give an empty
  // array for an absent key (no line) and for refused text (an error line).
  static bool SetFloatArray(std::string_view key, const std::vector<float>& values);
  static std::vector<float> GetFloatArray(std::string_view key);
  static bool SetIntArray(std::string_view key, const std::vector<std::int32_t>& values);
  static std::vector<std::int32_t> GetIntArray(std::string_view key);
  static bool SetBoolArray(std::string_view key, const std::vector<bool>& values);
  static std::vector<bool> GetBoolArray(std::string_view key);
  /// A missing entry (nullopt) or a string of 256 bytes or more refuses the whole array.
  static bool SetStringArray(std::string_view key,
                             const std::vector<std::optional<std::string>>& values);
  static bool SetStringArray(std::string_view key, const std::vector<std::string>& values);
  static std::vector<std::string> GetStringArray(std::string_view key);
  static bool SetVector2Array(std::string_view key, const std::vector<glm::vec2>& values);
  static std::vector<glm::vec2> GetVector2Array(std::string_view key);
  static bool SetVector3Array(std::string_view key, const std::vector<glm::vec3>& values);
  static std::vector<glm::vec3> GetVector3Array(std::string_view key);
  static bool SetQuaternionArray(std::string_view key, const std::vector<glm::quat>& values);
  static std::vector<glm::quat> GetQuaternionArray(std::string_view key);
  static bool SetColorArray(std::string_view key, const std::vector<glm::vec4>& values);
  static std::vector<glm::vec4> GetColorArray(std::string_view key);

  /// Standard Base64 with "=" padding.
  static std::string EncodeBase64(const std::vector<std::uint8_t>& bytes);
  /// nullopt for text that is not whole, padded standard Base64.
  static std::optional<std::vector<std::uint8_t>> DecodeBase64(std::string_view text);
};

}  // namespace Helpers
