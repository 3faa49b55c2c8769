/*
 * Keeps booleans, 64-bit integers, vectors, quaternions, colours and arrays in a preferences store
 * through its int and string entries. An array becomes a byte block that starts with its ArrayType
 * tag, and the block is saved as Base64 text; readers decode it, check tag and size, and only then
 * unpack. Single vectors, quaternions and colours travel as short float arrays, while booleans and
 * 64-bit integers use int entries directly. Everything goes through the active world's store:
 * without a world, setters return false and getters return their default or an empty array.
 */
#include "core/PreferencesX.h"

#include <array>

#include "engine/core/Log.h"
#include "engine/core/Portability.h"
#include "engine/core/Preferences.h"
#include "engine/scene/World.h"

namespace Helpers {

namespace {

using Bytes = std::vector<std::uint8_t>;

// The position of a character is its six-bit value. The ranges in DecodeBase64 repeat this order
// by hand, so the two must change together.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// The one place that finds the store. It logs the missing world itself, so callers only turn
// nullptr into false or a fallback value.
engine::Preferences* Store() {
  engine::World* world = engine::World::Active();
  if (world == nullptr) {
    engine::Log::Error("PreferencesX needs a world for its preferences store");
    return nullptr;
  }
  return &world->preferences();
}

// Only reports: the stored text stays as it is, and the caller still has to return its own
// fallback.
void Corrupt(std::string_view key) {
  engine::Log::Error("Corrupt preference file for " + std::string(key));
}

// Appends the lowest byte first, whatever the machine's byte order: 258 is written as 2, 1, 0, 0.
// WordAt reads the same order.
void PutWord(Bytes& block, std::uint32_t word) {
  for (int shift = 0; shift < 32; shift += 8)
    block.push_back(static_cast<std::uint8_t>(word >> shift));
}

// Needs four bytes from `at` on; callers check the block size first. Each byte is widened to 32
// unsigned bits before the shift, since a byte of 128 or more moved up by 24 would not fit a
// signed int.
std::uint32_t WordAt(const Bytes& block, std::size_t at) {
  return static_cast<std::uint32_t>(block[at]) | static_cast<std::uint32_t>(block[at + 1]) << 8 |
         static_cast<std::uint32_t>(block[at + 2]) << 16 |
         static_cast<std::uint32_t>(block[at + 3]) << 24;
}

// Common end of the setters for number arrays: one tag byte, then four bytes per word. Two floats
// give 1 + 8 = 9 bytes, which become 12 Base64 characters. An empty array still stores its tag, so
// it differs from a damaged entry.
bool SetWords(std::string_view key, PreferencesX::ArrayType type,
              const std::vector<std::uint32_t>& words) {
  engine::Preferences* store = Store();
  if (store == nullptr) return false;
  Bytes block;
  block.reserve(1 + words.size() * 4);
  block.push_back(static_cast<std::uint8_t>(type));
  for (std::uint32_t word : words)
    PutWord(block, word);
  store->SetString(key, PreferencesX::EncodeBase64(block));
  return true;
}

/// The decoded block under `key`: nullopt when absent (no line), an empty block when the stored
/// value is not Base64 text (the caller reports it as corrupt). With `tail`, the text is a string
/// array's: Base64 never holds "|", so the first one ends the block and the rest goes to `tail`.
std::optional<Bytes> ReadBlock(std::string_view key, std::string* tail = nullptr,
                               bool* sawBar = nullptr) {
  engine::Preferences* store = Store();
  if (store == nullptr || !store->HasKey(key)) return std::nullopt;
  const std::string text = store->GetString(key, "");
  std::string_view base = text;
  if (tail != nullptr) {
    // Only the first bar separates block and text, so the strings themselves may contain bars.
    const std::size_t bar = base.find('|');
    if (bar != std::string_view::npos) {
      *tail = std::string(base.substr(bar + 1));
      base = base.substr(0, bar);
    }
    // Lets the caller tell a missing bar from a bar with nothing after it; both leave `tail`
    // empty.
    if (sawBar != nullptr) *sawBar = bar != std::string_view::npos;
  }
  std::optional<Bytes> block = PreferencesX::DecodeBase64(base);
  return block ? *block : Bytes{};
}

/// The words of a number array of `components` words per element; nullopt when refused.
std::optional<std::vector<std::uint32_t>> GetWords(std::string_view key,
                                                   PreferencesX::ArrayType type,
                                                   std::size_t components) {
  std::optional<Bytes> block = ReadBlock(key);
  // An absent key counts as an empty array, not as an error; nullopt is kept for blocks that were
  // refused.
  if (!block) return std::vector<std::uint32_t>{};
  // The empty test must come first, because the next one reads byte 0. The size test wants whole
  // elements: with two components, 12 bytes after the tag are refused, as 12 is not a multiple of
  // 8.
  if (block->empty() || (*block)[0] != static_cast<std::uint8_t>(type) ||
      (block->size() - 1) % (4 * components) != 0) {
    Corrupt(key);
    return std::nullopt;
  }
  std::vector<std::uint32_t> words;
  words.reserve((block->size() - 1) / 4);
  for (std::size_t at = 1; at < block->size(); at += 4)
    words.push_back(WordAt(*block, at));
  return words;
}

// Flattens the elements into one run of words, component by component, and keeps each float's bit
// pattern, so no digits are lost through text.
template <std::size_t N>
bool SetFloats(std::string_view key, PreferencesX::ArrayType type,
               const std::vector<std::array<float, N>>& values) {
  std::vector<std::uint32_t> words;
  words.reserve(values.size() * N);
  for (const auto& element : values)
    for (float f : element)
      words.push_back(engine::BitCast<std::uint32_t>(f));
  return SetWords(key, type, words);
}

// Undoes SetFloats. A refused block and an absent key both come back as an empty array; only the
// refused one is logged.
template <std::size_t N>
std::vector<std::array<float, N>> GetFloats(std::string_view key, PreferencesX::ArrayType type) {
  std::vector<std::array<float, N>> out;
  std::optional<std::vector<std::uint32_t>> words = GetWords(key, type, N);
  if (!words) return out;
  out.resize(words->size() / N);
  // The flat index gives element and component: with N = 3, word 7 is component 1 of element 2.
  // GetWords has made sure that the last element is complete.
  for (std::size_t i = 0; i < words->size(); ++i)
    out[i / N][i % N] = engine::BitCast<float>((*words)[i]);
  return out;
}

}  // namespace

// Turns each three bytes into four characters and fills a short last group with "=". A single byte
// 1 gives the group 65536, whose sextets are 0, 16, 0, 0, hence "AQ==".
std::string PreferencesX::EncodeBase64(const std::vector<std::uint8_t>& bytes) {
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    std::uint32_t group = static_cast<std::uint32_t>(bytes[i]) << 16;
    if (left > 1) group |= static_cast<std::uint32_t>(bytes[i + 1]) << 8;
    if (left > 2) group |= bytes[i + 2];
    out.push_back(kBase64[(group >> 18) & 63]);
    out.push_back(kBase64[(group >> 12) & 63]);
    out.push_back(left > 1 ? kBase64[(group >> 6) & 63] : '=');
    out.push_back(left > 2 ? kBase64[group & 63] : '=');
  }
  return out;
}

// Strict reader: a length that is not a multiple of four, or a character outside the alphabet,
// spaces and line breaks included, refuses the whole text. "AQ==" gives back the single byte 1.
std::optional<std::vector<std::uint8_t>> PreferencesX::DecodeBase64(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  auto sextet = [](char c) -> int {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
  };
  Bytes out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int pad = 0;
    // Padding counts only at the end of the last group. Elsewhere "=" reaches `sextet` and is
    // refused.
    if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
    std::uint32_t group = 0;
    for (int k = 0; k < 4; ++k) {
      // Padded places count as zero bits, so the group keeps its full 24 bits and the shifts below
      // fit every case.
      const int v = k >= 4 - pad ? 0 : sextet(text[i + k]);
      if (v < 0) return std::nullopt;  // also "=" anywhere but the padding
      group = group << 6 | static_cast<std::uint32_t>(v);
    }
    out.push_back(static_cast<std::uint8_t>(group >> 16));
    if (pad < 2) out.push_back(static_cast<std::uint8_t>(group >> 8));
    if (pad < 1) out.push_back(static_cast<std::uint8_t>(group));
  }
  return out;
}

bool PreferencesX::SetBool(std::string_view key, bool value) {
  engine::Preferences* store = Store();
  if (store == nullptr) return false;
  store->SetInt(key, value ? 1 : 0);
  return true;
}

bool PreferencesX::GetBool(std::string_view key, bool defaultValue) {
  engine::Preferences* store = Store();
  if (store == nullptr || !store->HasKey(key)) return defaultValue;
  return store->GetInt(key, defaultValue ? 1 : 0) != 0;
}

// Splits the value over two int entries, whose keys are `key` plus a suffix; nothing is stored
// under `key` itself. The split works on unsigned bits, so negative values need no special case:
// -1 stores -1 in both halves.
bool PreferencesX::SetLong(std::string_view key, std::int64_t value) {
  engine::Preferences* store = Store();
  if (store == nullptr) return false;
  const auto bits = static_cast<std::uint64_t>(value);
  store->SetInt(std::string(key) + "_lowBits", static_cast<std::int32_t>(bits & 0xFFFFFFFFu));
  store->SetInt(std::string(key) + "_highBits", static_cast<std::int32_t>(bits >> 32));
  return true;
}

std::int64_t PreferencesX::GetLong(std::string_view key, std::int64_t defaultValue) {
  engine::Preferences* store = Store();
  const std::string low = std::string(key) + "_lowBits";
  const std::string high = std::string(key) + "_highBits";
  // Both halves must be there; one alone would give a number that was never saved.
  if (store == nullptr || !store->HasKey(low) || !store->HasKey(high)) return defaultValue;
  // Goes through unsigned 32 bits so that a negative low half does not spread its sign over the
  // high half. 4294967295 is stored as low -1 and high 0, and reads back as itself.
  const auto lowBits = static_cast<std::uint32_t>(store->GetInt(low));
  const auto highBits = static_cast<std::uint32_t>(store->GetInt(high));
  return static_cast<std::int64_t>(static_cast<std::uint64_t>(highBits) << 32 | lowBits);
}

bool PreferencesX::SetVector2(std::string_view key, const glm::vec2& value) {
  return SetFloatArray(key, {value.x, value.y});
}

// Relies on the length alone: an absent or refused entry reads as an empty array and so gives the
// default. The tag is that of a plain float array, so any stored array of two floats is accepted
// too.
glm::vec2 PreferencesX::GetVector2(std::string_view key, const glm::vec2& defaultValue) {
  const std::vector<float> f = GetFloatArray(key);
  return f.size() == 2 ? glm::vec2(f[0], f[1]) : defaultValue;
}

bool PreferencesX::SetVector3(std::string_view key, const glm::vec3& value) {
  return SetFloatArray(key, {value.x, value.y, value.z});
}

glm::vec3 PreferencesX::GetVector3(std::string_view key, const glm::vec3& defaultValue) {
  const std::vector<float> f = GetFloatArray(key);
  return f.size() == 3 ? glm::vec3(f[0], f[1], f[2]) : defaultValue;
}

// Stored as x, y, z, w. The block looks exactly like that of a colour, so the key alone decides
// which getter fits.
bool PreferencesX::SetQuaternion(std::string_view key, const glm::quat& value) {
  return SetFloatArray(key, {value.x, value.y, value.z, value.w});
}

glm::quat PreferencesX::GetQuaternion(std::string_view key, const glm::quat& defaultValue) {
  const std::vector<float> f = GetFloatArray(key);
  return f.size() == 4 ? glm::quat(f[3], f[0], f[1], f[2]) : defaultValue;  // glm takes w first
}

bool PreferencesX::SetColor(std::string_view key, const glm::vec4& value) {
  return SetFloatArray(key, {value.r, value.g, value.b, value.a});
}

glm::vec4 PreferencesX::GetColor(std::string_view key, const glm::vec4& defaultValue) {
  const std::vector<float> f = GetFloatArray(key);
  return f.size() == 4 ? glm::vec4(f[0], f[1], f[2], f[3]) : defaultValue;
}

bool PreferencesX::SetFloatArray(std::string_view key, const std::vector<float>& values) {
  std::vector<std::uint32_t> words;
  words.reserve(values.size());
  for (float f : values)
    words.push_back(engine::BitCast<std::uint32_t>(f));
  return SetWords(key, ArrayType::Float, words);
}

std::vector<float> PreferencesX::GetFloatArray(std::string_view key) {
  std::vector<float> out;
  for (const auto& e : GetFloats<1>(key, ArrayType::Float))
    out.push_back(e[0]);
  return out;
}

// Negative numbers wrap into unsigned words and GetIntArray wraps them back: -1 travels as
// 4294967295.
bool PreferencesX::SetIntArray(std::string_view key, const std::vector<std::int32_t>& values) {
  std::vector<std::uint32_t> words(values.begin(), values.end());
  return SetWords(key, ArrayType::Int32, words);
}

std::vector<std::int32_t> PreferencesX::GetIntArray(std::string_view key) {
  std::optional<std::vector<std::uint32_t>> words = GetWords(key, ArrayType::Int32, 1);
  if (!words) return {};
  return std::vector<std::int32_t>(words->begin(), words->end());
}

// Packs eight values into a byte, lowest bit first, after the tag and a four-byte count. Ten
// values take 5 + 2 = 7 bytes, and value 9 is bit 1 of byte 6. The count is needed because two
// data bytes could mean anything from 9 to 16 values.
bool PreferencesX::SetBoolArray(std::string_view key, const std::vector<bool>& values) {
  engine::Preferences* store = Store();
  if (store == nullptr) return false;
  Bytes block;
  block.push_back(static_cast<std::uint8_t>(ArrayType::Bool));
  PutWord(block, static_cast<std::uint32_t>(values.size()));
  block.resize(5 + (values.size() + 7) / 8, 0);
  for (std::size_t i = 0; i < values.size(); ++i)
    if (values[i]) block[5 + i / 8] |= static_cast<std::uint8_t>(1u << (i % 8));
  store->SetString(key, EncodeBase64(block));
  return true;
}

std::vector<bool> PreferencesX::GetBoolArray(std::string_view key) {
  std::optional<Bytes> block = ReadBlock(key);
  if (!block) return {};
  // An empty block passes here and is reported as corrupt by the size check below.
  if (!block->empty() && (*block)[0] != static_cast<std::uint8_t>(ArrayType::Bool)) {
    engine::Log::Error(std::string(key) + " is not a boolean array");
    return {};
  }
  // 64-bit sum: a stored count near 2^32 must not wrap around and pass the size check.
  const std::uint64_t count = block->size() >= 5 ? WordAt(*block, 1) : 0;
  // The size must match the count exactly. This must precede the allocation, so a damaged count
  // can't ask for more values than the stored bytes hold.
  if (block->size() < 5 || block->size() != 5 + (count + 7) / 8) {
    Corrupt(key);
    return {};
  }
  std::vector<bool> out(count);
  for (std::size_t i = 0; i < count; ++i)
    out[i] = ((*block)[5 + i / 8] >> (i % 8) & 1u) != 0;
  return out;
}

// Stores the tag and one length byte per string as Base64, then a bar and all strings joined: "ab"
// and "c" give the lengths 2 and 1 and the tail "|abc". The store is written only at the end, so a
// refused entry leaves the old value in place.
bool PreferencesX::SetStringArray(std::string_view key,
                                  const std::vector<std::optional<std::string>>& values) {
  engine::Preferences* store = Store();
  if (store == nullptr) return false;
  Bytes block;
  block.push_back(static_cast<std::uint8_t>(ArrayType::String));
  std::string joined;
  for (const auto& value : values) {
    if (!value) {
      engine::Log::Error("Can't save null entries in the string array when setting " +
                         std::string(key));
      return false;
    }
    // A length has one byte in the block. It counts bytes, so text with multi-byte characters
    // reaches the limit sooner.
    if (value->size() > 255) {
      engine::Log::Error("Strings cannot be longer than 255 characters when setting " +
                         std::string(key));
      return false;
    }
    block.push_back(static_cast<std::uint8_t>(value->size()));
    joined += *value;
  }
  store->SetString(key, EncodeBase64(block) + "|" + joined);
  return true;
}

// Wraps each string in an optional for the overload above, so the null check there can't fail but
// the length limit still applies.
bool PreferencesX::SetStringArray(std::string_view key, const std::vector<std::string>& values) {
  return SetStringArray(key, std::vector<std::optional<std::string>>(values.begin(), values.end()));
}

std::vector<std::string> PreferencesX::GetStringArray(std::string_view key) {
  std::string joined;
  bool sawBar = false;
  std::optional<Bytes> block = ReadBlock(key, &joined, &sawBar);
  if (!block) return {};
  if (!block->empty() && (*block)[0] != static_cast<std::uint8_t>(ArrayType::String)) {
    engine::Log::Error(std::string(key) + " is not a string array");
    return {};
  }
  // The lengths must add up to exactly the joined text, which keeps every cut below inside it. An
  // empty array is valid: a tag, a bar and a total of 0.
  std::size_t total = 0;
  for (std::size_t i = 1; i < block->size(); ++i)
    total += (*block)[i];
  if (!sawBar || block->empty() || total != joined.size()) {
    Corrupt(key);
    return {};
  }
  std::vector<std::string> out;
  out.reserve(block->size() - 1);
  std::size_t at = 0;
  for (std::size_t i = 1; i < block->size(); ++i) {
    out.emplace_back(joined.substr(at, (*block)[i]));
    at += (*block)[i];
  }
  return out;
}

// Unlike a single vector, the array has a tag of its own, so GetFloatArray refuses it although
// both hold plain floats.
bool PreferencesX::SetVector2Array(std::string_view key, const std::vector<glm::vec2>& values) {
  std::vector<std::array<float, 2>> e;
  for (const auto& v : values)
    e.push_back({v.x, v.y});
  return SetFloats(key, ArrayType::Vector2, e);
}

std::vector<glm::vec2> PreferencesX::GetVector2Array(std::string_view key) {
  std::vector<glm::vec2> out;
  for (const auto& e : GetFloats<2>(key, ArrayType::Vector2))
    out.emplace_back(e[0], e[1]);
  return out;
}

bool PreferencesX::SetVector3Array(std::string_view key, const std::vector<glm::vec3>& values) {
  std::vector<std::array<float, 3>> e;
  for (const auto& v : values)
    e.push_back({v.x, v.y, v.z});
  return SetFloats(key, ArrayType::Vector3, e);
}

std::vector<glm::vec3> PreferencesX::GetVector3Array(std::string_view key) {
  std::vector<glm::vec3> out;
  for (const auto& e : GetFloats<3>(key, ArrayType::Vector3))
    out.emplace_back(e[0], e[1], e[2]);
  return out;
}

// Uses the order x, y, z, w, like SetQuaternion. The tag is what sets this block apart from a
// colour array, which also has four floats per element.
bool PreferencesX::SetQuaternionArray(std::string_view key, const std::vector<glm::quat>& values) {
  std::vector<std::array<float, 4>> e;
  for (const auto& q : values)
    e.push_back({q.x, q.y, q.z, q.w});
  return SetFloats(key, ArrayType::Quaternion, e);
}

std::vector<glm::quat> PreferencesX::GetQuaternionArray(std::string_view key) {
  std::vector<glm::quat> out;
  for (const auto& e : GetFloats<4>(key, ArrayType::Quaternion))
    out.emplace_back(e[3], e[0], e[1], e[2]);  // glm takes w first
  return out;
}

bool PreferencesX::SetColorArray(std::string_view key, const std::vector<glm::vec4>& values) {
  std::vector<std::array<float, 4>> e;
  for (const auto& c : values)
    e.push_back({c.r, c.g, c.b, c.a});
  return SetFloats(key, ArrayType::Color, e);
}

// GetFloats has already refused other tags and incomplete elements, so the four components can be
// read unchecked.
std::vector<glm::vec4> PreferencesX::GetColorArray(std::string_view key) {
  std::vector<glm::vec4> out;
  for (const auto& e : GetFloats<4>(key, ArrayType::Color))
    out.emplace_back(e[0], e[1], e[2], e[3]);
  return out;
}

}  // namespace Helpers
