/*
 * Turns a float into label text through one of three conversions, picked by whether the value is
 * whole and by its size.
 */
#include "ui/NumberFormat.h"

#include <charconv>
#include <cmath>

#include "engine/core/Portability.h"

namespace UI {

namespace {
constexpr float kPlainAbove = 1e-5f;
constexpr float kPlainBelow = 1e15f;
}  // namespace

std::string FormatGeneral(float value) {
  char buffer[64];
  std::to_chars_result result{};
  const float size = std::fabs(value);
  if (std::isfinite(value) && size < kPlainBelow && value == std::trunc(value)) {
    // Below 1e15 a whole float fits a long long exactly, so 120.0f gives "120" and -0.0f gives
    // "0".
    result = std::to_chars(buffer, buffer + sizeof buffer, static_cast<long long>(value));
  } else if (std::isfinite(value) && size >= kPlainAbove && size < kPlainBelow) {
    // Fixed notation keeps a small value such as 0.00002 from being written as 2e-05.
    result = engine::ToChars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed);
  } else {
    result = engine::ToChars(buffer, buffer + sizeof buffer, value, std::chars_format::general);
  }
  // to_chars writes no terminating zero; result.ptr marks the end of the text.
  return std::string(buffer, result.ptr);
}

}  // namespace UI
