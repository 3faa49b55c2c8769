#include "engine/core/Portability.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <system_error>

namespace engine::detail {
namespace {

// The shortest decimal digits that read back to `value`, and the power of ten of the first.
struct Digits {
  std::string digits;  // no sign, no point; "0" for zero
  int exponent = 0;
};

Digits ShortestDigits(double value, bool isFloat) {
  const int most = isFloat ? 9 : 17;  // enough digits for any float / double to round-trip
  char text[40];
  for (int count = 1;; ++count) {
    std::snprintf(text, sizeof text, "%.*e", count - 1, value);
    const bool same = isFloat ? std::strtof(text, nullptr) == static_cast<float>(value)
                              : std::strtod(text, nullptr) == value;
    if (same || count == most) break;
  }
  // text is "d.ddde[+-]xx" (sign stripped by the caller).
  Digits out;
  const char* p = text;
  for (; *p != 'e'; ++p) {
    if (*p != '.') out.digits += *p;
  }
  out.exponent = std::atoi(p + 1);
  return out;
}

std::string Scientific(const Digits& d) {
  std::string out(1, d.digits[0]);
  if (d.digits.size() > 1) out += "." + d.digits.substr(1);
  const int e = std::abs(d.exponent);
  out += d.exponent < 0 ? "e-" : "e+";
  if (e < 10) out += '0';
  return out + std::to_string(e);
}

// Fixed notation: the shortest digits, except that a whole number shows all of its digits as
// printf's %.0f does (1e23 is 99999999999999991611392).
std::string Fixed(const Digits& d, double value) {
  const int count = static_cast<int>(d.digits.size());
  if (d.exponent >= count - 1) {
    char text[320];  // DBL_MAX has 309 digits
    std::snprintf(text, sizeof text, "%.0f", value);
    return text;
  }
  if (d.exponent < 0) {
    return "0." + std::string(static_cast<std::size_t>(-d.exponent - 1), '0') + d.digits;
  }
  const auto point = static_cast<std::size_t>(d.exponent + 1);
  return d.digits.substr(0, point) + "." + d.digits.substr(point);
}

}  // namespace

std::to_chars_result FloatToChars(char* first, char* last, double value, bool isFloat,
                                  const std::chars_format* format) {
  std::string text = std::signbit(value) ? "-" : "";
  if (std::isnan(value)) {
    text += "nan";
  } else if (std::isinf(value)) {
    text += "inf";
  } else {
    const double size = std::fabs(value);
    const Digits d = ShortestDigits(size, isFloat);
    if (format == nullptr) {
      // The shorter of the two, fixed on a tie.
      std::string fixed = Fixed(d, size);
      std::string scientific = Scientific(d);
      text += scientific.size() < fixed.size() ? scientific : fixed;
    } else if (*format == std::chars_format::fixed) {
      text += Fixed(d, size);
    } else if (*format == std::chars_format::scientific) {
      text += Scientific(d);
    } else if (*format == std::chars_format::general) {
      // printf's %g choice at its default precision (6), with the shortest digits.
      constexpr int kGeneralPrecision = 6;
      const bool fixed = d.exponent >= -4 && d.exponent < kGeneralPrecision;
      text += fixed ? Fixed(d, size) : Scientific(d);
    } else {
      return {last, std::errc::invalid_argument};  // hex is not used here
    }
  }
  if (static_cast<std::ptrdiff_t>(text.size()) > last - first)
    return {last, std::errc::value_too_large};
  std::memcpy(first, text.data(), text.size());
  return {first + text.size(), std::errc()};
}

}  // namespace engine::detail
