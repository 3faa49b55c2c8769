/*
 * Gives an object a random identifier while its level is edited: Awake leaves a filled one alone,
 * Regenerate feeds words from the world's random source to MakeGuid, and IsWellFormed checks text
 * that was written elsewhere.
 */
#include "tools/GUIDGenerator.h"

#include <cctype>
#include <cstdio>

#include "engine/scene/World.h"
#include "tools/EditMode.h"

namespace Tools {

void GUIDGenerator::RegisterFields(engine::TypeBuilder<GUIDGenerator>& t) {
  t.Field("_guid", &GUIDGenerator::_guid);
}

void GUIDGenerator::Awake() {
  if (_guid.empty() && !EditMode::IsPlaying(world())) Regenerate();
}

void GUIDGenerator::Regenerate() {
  engine::Random& random = world().random();
  _guid = MakeGuid([&random] { return random.NextUInt(); });
}

std::string GUIDGenerator::MakeGuid(const std::function<std::uint32_t()>& nextWord) {
  std::uint32_t w[4];
  for (auto& word : w)
    word = nextWord();
  // Version 4 layout: the version nibble 4 and the variant bits 10.
  w[1] = (w[1] & 0xFFFF0FFFu) | 0x00004000u;
  // Setting the top two bits to 10 makes the fourth group begin with 8, 9, a or b: 0xFFFFFFFF
  // becomes 0xBFFFFFFF.
  w[2] = (w[2] & 0x3FFFFFFFu) | 0x80000000u;
  // Room for 32 digits, four hyphens and the terminating zero.
  char text[37];
  std::snprintf(text, sizeof text, "%08x-%04x-%04x-%04x-%04x%08x", w[0], w[1] >> 16, w[1] & 0xFFFFu,
                w[2] >> 16, w[2] & 0xFFFFu, w[3]);
  return text;
}

bool GUIDGenerator::IsWellFormed(std::string_view guid) {
  constexpr std::string_view kLayout = "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx";
  if (guid.size() != kLayout.size()) return false;
  for (std::size_t i = 0; i < guid.size(); ++i) {
    // The cast is needed because isxdigit is undefined for the negative values a plain char can
    // hold.
    const bool hex = std::isxdigit(static_cast<unsigned char>(guid[i])) != 0;
    if (kLayout[i] == '-' ? guid[i] != '-' : !hex) return false;
  }
  return true;
}

}  // namespace Tools
