#pragma once
// Numbers as the camera module's error lines print them: "60", "0.3", "nan".
#include <string>

namespace engine::detail {

inline std::string NumberText(float value) {
  std::string text = std::to_string(value);
  if (text.find('.') != std::string::npos) {
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.') text.pop_back();
  }
  return text;
}

}  // namespace engine::detail
