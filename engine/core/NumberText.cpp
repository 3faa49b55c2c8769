#include "engine/core/NumberText.h"

#include <charconv>

namespace engine {
namespace {

template <class T>
std::string Shortest(T value) {
  char text[32];  // the longest shortest double, "-2.2250738585072014e-308", fits
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc() ? std::string(text, end) : std::string("?");
}

}  // namespace

std::string NumberText(float value) {
  return Shortest(value);
}

std::string NumberText(double value) {
  return Shortest(value);
}

std::string NumberText(const glm::vec3& value) {
  return "(" + NumberText(value.x) + ", " + NumberText(value.y) + ", " + NumberText(value.z) + ")";
}

}  // namespace engine
