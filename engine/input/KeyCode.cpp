/*
 * Turns key codes into names and back through one table built from the key list, where entry i
 * names the code with value i.
 */
#include "engine/input/KeyCode.h"

#include <array>

namespace engine {
namespace {
constexpr std::array<std::string_view, kKeyCodeCount> kKeyNames = {
#define ENGINE_KEY_NAME(name) #name,
    ENGINE_KEY_CODES(ENGINE_KEY_NAME)
#undef ENGINE_KEY_NAME
};
}  // namespace

std::string_view KeyName(KeyCode key) {
  const auto index = static_cast<std::size_t>(key);
  // Entry 0 is "None", the first key in the list.
  return index < kKeyNames.size() ? kKeyNames[index] : kKeyNames[0];
}

std::optional<KeyCode> KeyFromName(std::string_view name) {
  for (std::size_t i = 0; i < kKeyNames.size(); ++i) {
    if (kKeyNames[i] == name) return static_cast<KeyCode>(i);
  }
  return std::nullopt;
}

}  // namespace engine
