/*
 * Holds detail::FloatToChars to the text of std::to_chars. Each value is written by both in the
 * default form and in the fixed, scientific and general formats, and the strings must be equal. A
 * second test covers the end of the buffer: an error when the text does not fit, success when it
 * fits exactly.
 */
#include "engine/core/Portability.h"

#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <string>

namespace engine {
namespace {

// The browser build's to_chars stands in for the standard library's: the same text for each value
// and format, held here to the desktop's std::to_chars.
template <class T>
std::string Standard(T value, std::optional<std::chars_format> format) {
  // Fixed format needs the room: the largest double has 309 digits before the point, and the
  // smallest takes over 320 characters.
  char text[400];
  const auto result = format ? std::to_chars(text, text + sizeof text, value, *format)
                             : std::to_chars(text, text + sizeof text, value);
  // to_chars writes no terminator, so the returned pointer is what ends the text.
  return std::string(text, result.ptr);
}

template <class T>
std::string Fallback(T value, std::optional<std::chars_format> format) {
  char text[400];
  // The flag keeps a float's digits short: 0.1f needs just 0.1 to read back as a float, while the
  // same number as a double needs 0.10000000149011612. A null format asks for the default form.
  const auto result = detail::FloatToChars(text, text + sizeof text, value,
                                           std::is_same_v<T, float>, format ? &*format : nullptr);
  EXPECT_EQ(result.ec, std::errc());
  return std::string(text, result.ptr);
}

template <class T>
void ExpectSameTextAsStandard(T value) {
  const std::optional<std::chars_format> formats[] = {std::nullopt, std::chars_format::fixed,
                                                      std::chars_format::scientific,
                                                      std::chars_format::general};
  // With no format the shorter text wins, so 100000 becomes 1e+05 while 123456 stays as it is.
  for (const auto& format : formats) {
    EXPECT_EQ(Fallback(value, format), Standard(value, format))
        << "value " << Standard(value, std::nullopt) << ", format "
        << (format ? static_cast<int>(*format) : 0);
  }
}

TEST(PortabilityTest, FloatTextMatchesTheStandardLibrary) {
  // Covers signed zeros, the smallest and largest doubles, infinities, and values near the points
  // where plain and exponent forms change over.
  const double doubles[] = {0.0,
                            -0.0,
                            1.0,
                            -3.0,
                            0.1,
                            2.5,
                            1.0 / 3.0,
                            100000,
                            123456,
                            1e15,
                            1e16,
                            1e21,
                            1e22,
                            1e23,
                            1.5e300,
                            0.0001,
                            0.00001,
                            1.25e-7,
                            9.5e-5,
                            5e-324,
                            1.7976931348623157e308,
                            123456789012345678.0,
                            0.30000000000000004,
                            4.35,
                            1234.5678,
                            1234567.0,
                            999999.5,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity()};
  for (double value : doubles)
    ExpectSameTextAsStandard(value);
  const float floats[] = {0.0f,   0.1f,  -0.5f,    1.0166667f, 16777216.0f, 100000.0f,   1e20f,
                          1e-45f, 3e38f, 0.00001f, 0.2f,       123.456f,    33554432.0f, 7.0e-5f};
  for (float value : floats)
    ExpectSameTextAsStandard(value);
}

TEST(PortabilityTest, FloatTextRefusesABufferTooShort) {
  char text[4];
  const auto result = detail::FloatToChars(text, text + sizeof text, 12345.5, false, nullptr);
  // 12345.5 takes seven characters and the buffer has four. As with std::to_chars, the pointer
  // then is the end of the buffer.
  EXPECT_EQ(result.ec, std::errc::value_too_large);
  EXPECT_EQ(result.ptr, text + sizeof text);
  // Exactly long enough is fine.
  const auto fits = detail::FloatToChars(text, text + sizeof text, 1.25, false, nullptr);
  // The four characters of 1.25 fill the buffer, with no room needed for a terminator.
  EXPECT_EQ(fits.ec, std::errc());
  EXPECT_EQ(std::string(text, fits.ptr), "1.25");
}

}  // namespace
}  // namespace engine
