/*
 * Pins down how typed values and arrays are stored as preferences and how damaged data is refused.
 * PreferencesX takes no world, yet its values show up in the fixture's preferences, so that world
 * must be alive during the calls. Tests write through one side and read through the other: exact
 * stored text guards data already saved, round trips guard the values, and hand-made bad text goes
 * through the readers with a log capture in place.
 */
#include "core/PreferencesX.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/core/Preferences.h"
#include "engine/scene/World.h"

using engine::LogLevel;
using Helpers::PreferencesX;

namespace {

class PreferencesXTest : public ::testing::Test {
 protected:
  engine::World world;
  engine::Preferences& prefs() { return world.preferences(); }
};

// Changing any of these texts would make arrays saved earlier unreadable. Numbers follow a leading
// type byte with their low byte first. Bools are packed eight to a byte from the lowest bit, so
// true, false, true, true gives 0b1101. Strings keep their lengths in the encoded part and their
// joined characters after the "|".
TEST_F(PreferencesXTest, KnownArraysHaveTheirExactStoredText) {
  PreferencesX::SetFloatArray("f", {1.0f, -2.0f});
  PreferencesX::SetIntArray("i", {-1, 7});
  PreferencesX::SetBoolArray("b", {true, false, true, true, false, false, false, false, true});
  PreferencesX::SetStringArray("s", std::vector<std::string>{"ab", "", "xyz"});
  PreferencesX::SetVector3Array("v", {});

  EXPECT_EQ(prefs().GetString("f"), "AAAAgD8AAADA");  // 00 | 0000803F | 000000C0
  EXPECT_EQ(prefs().GetString("i"), "Af////8HAAAA");
  EXPECT_EQ(prefs().GetString("b"), "AgkAAAANAQ==");  // count 9, bits 0b1101 then bit 8
  EXPECT_EQ(prefs().GetString("s"), "AwIAAw==|abxyz");
  EXPECT_EQ(prefs().GetString("v"), "BQ==");
}

TEST_F(PreferencesXTest, EveryArrayTypeRoundTrips) {
  const std::vector<float> floats{0.0f, -0.5f, 3.25e7f};
  const std::vector<std::int32_t> ints{INT32_MIN, 0, INT32_MAX};
  const std::vector<glm::vec2> v2{{1, 2}, {-3, 4}};
  const std::vector<glm::vec3> v3{{1, 2, 3}};
  const std::vector<glm::quat> quats{glm::quat(0.5f, 0.1f, 0.2f, 0.3f)};
  const std::vector<glm::vec4> colours{{1, 0.5f, 0.25f, 0}, {0, 0, 0, 1}};
  // The 255-character entry is the longest that is accepted; 256 is refused in a later test.
  std::vector<std::string> strings{"", "longest", std::string(255, 'x'), "ünï"};

  PreferencesX::SetFloatArray("f", floats);
  PreferencesX::SetIntArray("i", ints);
  PreferencesX::SetVector2Array("v2", v2);
  PreferencesX::SetVector3Array("v3", v3);
  PreferencesX::SetQuaternionArray("q", quats);
  PreferencesX::SetColorArray("c", colours);
  PreferencesX::SetStringArray("s", strings);

  EXPECT_EQ(PreferencesX::GetFloatArray("f"), floats);
  EXPECT_EQ(PreferencesX::GetIntArray("i"), ints);
  EXPECT_EQ(PreferencesX::GetVector2Array("v2"), v2);
  EXPECT_EQ(PreferencesX::GetVector3Array("v3"), v3);
  EXPECT_EQ(PreferencesX::GetQuaternionArray("q"), quats);
  EXPECT_EQ(PreferencesX::GetColorArray("c"), colours);
  EXPECT_EQ(PreferencesX::GetStringArray("s"), strings);

  // The sizes lie around byte edges: 8 bools fill one byte, 9 need a second and 17 a third. The
  // pattern is true at every third index, starting at 0.
  for (std::size_t n : {0u, 1u, 7u, 8u, 9u, 17u}) {
    std::vector<bool> bools(n);
    for (std::size_t i = 0; i < n; ++i)
      bools[i] = (i * 7 + 3) % 3 == 0;
    PreferencesX::SetBoolArray("b", bools);
    EXPECT_EQ(PreferencesX::GetBoolArray("b"), bools) << n << " bools";
  }
}

TEST_F(PreferencesXTest, ValueTypesUseFloatArraysAndHalves) {
  PreferencesX::SetBool("flag", true);
  EXPECT_EQ(prefs().GetInt("flag"), 1);
  EXPECT_TRUE(PreferencesX::GetBool("flag"));
  EXPECT_TRUE(PreferencesX::GetBool("absent", true));

  // The low half of this negative number is 2^32 - 0x3456789A = 0xCBA98766, and the borrow makes
  // the high half -0x13. The low half is negative as an int, so it must be joined without sign
  // extension, or it would overwrite the high half with ones.
  PreferencesX::SetLong("big", -0x123456789ALL);
  EXPECT_EQ(prefs().GetInt("big_lowBits"), static_cast<std::int32_t>(0xCBA98766u));
  EXPECT_EQ(prefs().GetInt("big_highBits"), -0x13);
  EXPECT_EQ(PreferencesX::GetLong("big"), -0x123456789ALL);
  EXPECT_EQ(PreferencesX::GetLong("absent", 5), 5);

  PreferencesX::SetQuaternion("q", glm::quat(0.4f, 0.1f, 0.2f, 0.3f));  // w first in glm
  // The stored order is x, y, z, w, unlike the order of glm's constructor.
  EXPECT_EQ(PreferencesX::GetFloatArray("q"), (std::vector<float>{0.1f, 0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(PreferencesX::GetQuaternion("q"), glm::quat(0.4f, 0.1f, 0.2f, 0.3f));
  PreferencesX::SetVector3("v", {1, 2, 3});
  EXPECT_EQ(PreferencesX::GetVector3("v"), glm::vec3(1, 2, 3));
  EXPECT_EQ(PreferencesX::GetVector2("v", {9, 9}), glm::vec2(9, 9));  // three floats, not two
  PreferencesX::SetColor("c", {1, 0, 0.5f, 1});
  EXPECT_EQ(PreferencesX::GetColor("c"), glm::vec4(1, 0, 0.5f, 1));
}

// An absent key is a normal case and stays silent, unlike a key whose value can't be read.
TEST_F(PreferencesXTest, AbsentKeysGiveEmptyArraysWithoutALine) {
  engine::LogCapture log;
  EXPECT_TRUE(PreferencesX::GetFloatArray("none").empty());
  EXPECT_TRUE(PreferencesX::GetBoolArray("none").empty());
  EXPECT_TRUE(PreferencesX::GetStringArray("none").empty());
  EXPECT_EQ(log.Count(), 0u);
}

// A refused write returns false and leaves the earlier value as it was, which the last check
// confirms.
TEST_F(PreferencesXTest, StringArraysWithMissingOrLongEntriesAreRefused) {
  PreferencesX::SetStringArray("s", std::vector<std::string>{"kept"});
  engine::LogCapture log;
  EXPECT_FALSE(PreferencesX::SetStringArray("s", {std::string("a"), std::nullopt}));
  EXPECT_TRUE(
      log.Has(LogLevel::Error, "Can't save null entries in the string array when setting s"));
  EXPECT_FALSE(PreferencesX::SetStringArray("s", std::vector<std::string>{std::string(256, 'x')}));
  EXPECT_TRUE(
      log.Has(LogLevel::Error, "Strings cannot be longer than 255 characters when setting s"));
  EXPECT_EQ(PreferencesX::GetStringArray("s"), std::vector<std::string>{"kept"});
}

struct StoredCase {
  const char* stored;
  const char* line;  // after the key "k"; nullptr for "Corrupt preference file for k"
};

TEST_F(PreferencesXTest, DamagedOrMistypedTextIsRefusedByEveryReader) {
  const std::string corrupt = "Corrupt preference file for k";
  // Float reader.
  for (const char* stored :
       {"", "not base64!", "AAAAgD8", "AAAAgD8A", "AQEAAAA=", "A===", "=AAA"}) {
    // A new log capture for each text keeps an earlier error from satisfying a later check.
    // "AAAAgD8A" is well-formed base64 but holds 6 bytes: after the type byte 5 remain, which is
    // not a whole number of 4-byte floats.
    prefs().SetString("k", stored);
    engine::LogCapture log;
    EXPECT_TRUE(PreferencesX::GetFloatArray("k").empty()) << stored;
    EXPECT_TRUE(log.Has(LogLevel::Error, corrupt)) << stored;
  }
  // A vector3 array holding one float is short of a whole element.
  prefs().SetString("k", "BQAAgD8=");
  {
    engine::LogCapture log;
    EXPECT_TRUE(PreferencesX::GetVector3Array("k").empty());
    EXPECT_TRUE(log.Has(LogLevel::Error, corrupt));
  }

  // The number of bytes must match the count exactly. Nine bools take two bytes, so one is too few
  // and three are too many. A huge count is refused instead of being used to size the result. Text
  // of another array type gets its own message.
  const std::vector<StoredCase> bools{
      {"AAAAgD8AAADA", " is not a boolean array"},  // a float array
      {"Av////8B", nullptr},                        // count 2^32-1 with one byte of bits
      {"AgkAAAANAQ", nullptr},                      // padding dropped
      {"AgkAAAAN", nullptr},                        // 9 bools in one byte
      {"AgkAAAANAQA=", nullptr},                    // a byte past the bits
      {"AgkA", nullptr},                            // no room for the count
  };
  for (const StoredCase& c : bools) {
    prefs().SetString("k", c.stored);
    engine::LogCapture log;
    EXPECT_TRUE(PreferencesX::GetBoolArray("k").empty()) << c.stored;
    EXPECT_TRUE(log.Has(LogLevel::Error, c.line ? std::string("k") + c.line : corrupt)) << c.stored;
  }

  // The characters after "|" must add up to the stored lengths: 2 and 3 require five, so "abxyzz"
  // with six is refused. The type is told apart even without a "|", which is why the float block
  // is reported as the wrong type and not as corrupt.
  const std::vector<StoredCase> strings{
      {"AAAAgD8AAADA", " is not a string array"},  // no "|", but a float block
      {"AQEAAAA=|", " is not a string array"},
      {"AwU=|abc", nullptr},         // says 5 characters, holds 3
      {"AwIAAw==|abxyzz", nullptr},  // one character too many
      {"AwIAAw==", nullptr},         // no "|" at all
      {"A?==|ab", nullptr},
  };
  for (const StoredCase& c : strings) {
    prefs().SetString("k", c.stored);
    engine::LogCapture log;
    EXPECT_TRUE(PreferencesX::GetStringArray("k").empty()) << c.stored;
    EXPECT_TRUE(log.Has(LogLevel::Error, c.line ? std::string("k") + c.line : corrupt)) << c.stored;
  }

  // A non-string value under an array key is as damaged as bad text.
  prefs().SetInt("k", 3);
  engine::LogCapture log;
  EXPECT_TRUE(PreferencesX::GetIntArray("k").empty());
  EXPECT_TRUE(log.Has(LogLevel::Error, corrupt));
}

// Four bytes make two groups of four characters, the last with two padding signs. The first two
// bytes are 0xFB and 0xFF so that both "+" and "/" occur. Among the bad texts just the first has a
// wrong length; the others are whole groups and fail on misplaced or excess padding or on the line
// break. Failure gives no value, which differs from an empty result.
TEST_F(PreferencesXTest, Base64DecodesOnlyWholePaddedText) {
  const std::vector<std::uint8_t> bytes{0xFB, 0xFF, 0x00, 0x10};
  EXPECT_EQ(PreferencesX::EncodeBase64(bytes), "+/8AEA==");
  EXPECT_EQ(PreferencesX::DecodeBase64("+/8AEA=="), bytes);
  EXPECT_EQ(PreferencesX::DecodeBase64(""), std::vector<std::uint8_t>{});
  for (const char* bad : {"+/8AEA=", "+/8A=A==", "+/8AE===", "+/8AEA\n=", "===="})
    EXPECT_FALSE(PreferencesX::DecodeBase64(bad).has_value()) << bad;
}

}  // namespace
