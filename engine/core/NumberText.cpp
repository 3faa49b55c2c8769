#include "engine/core/NumberText.h"
#include "engine/core/Portability.h"

#include <charconv>
#include <cmath>

namespace engine {
namespace {

template <class T>
std::string Shortest(T value) {
  // Plain digits wherever a person reads them at a glance ("money 100000", not "1e+05");
  // exponents only for the very large and the very small.
  const T magnitude = std::abs(value);
  const bool plain = magnitude == T(0) || (magnitude >= T(1e-4) && magnitude < T(1e15));
  char text[48];  // the longest fixed text below 1e15, and the longest shortest double, fit
  const auto [end, ec] = plain ? ToChars(text, text + sizeof text, value, std::chars_format::fixed)
                               : ToChars(text, text + sizeof text, value);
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
