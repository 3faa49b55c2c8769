#include "engine/services/RemoteDocument.h"

#include <algorithm>

namespace engine::detail {
namespace {

// Deepest nesting of arrays and objects, counted without parsing (brackets inside strings do not
// count). Stops counting once past `limit`.
int NestingDepth(std::string_view text, int limit) {
  int depth = 0;
  int deepest = 0;
  bool inString = false;
  bool escaped = false;
  for (const char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      deepest = std::max(deepest, ++depth);
      if (deepest > limit) return deepest;
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return deepest;
}

// C0 controls, DEL and the C1 controls (U+0080 to U+009F, in UTF-8 0xC2 0x80..0x9F): a key is
// printed raw in the statistics overlay, where any of them could forge or hide lines.
bool HasControlCharacter(std::string_view key) {
  for (std::size_t i = 0; i < key.size(); ++i) {
    const auto c = static_cast<unsigned char>(key[i]);
    if (c < 0x20 || c == 0x7f) return true;
    if (c == 0xc2 && i + 1 < key.size()) {
      const auto next = static_cast<unsigned char>(key[i + 1]);
      if (next >= 0x80 && next <= 0x9f) return true;
    }
  }
  return false;
}

// A string value may hold a JSON document of its own (GetJson hands it out as one, and the game
// parses it and may print it, both recursively): it gets the same depth limit. The document has
// passed that limit already, so this walk is bounded too.
bool HasDeepString(const nlohmann::ordered_json& value, int limit) {
  if (value.is_string()) {
    return NestingDepth(value.get_ref<const std::string&>(), limit) > limit;
  }
  for (const auto& item : value) {
    if (item.is_structured() || item.is_string()) {
      if (HasDeepString(item, limit)) return true;
    }
  }
  return false;
}

}  // namespace

std::optional<nlohmann::ordered_json> ParseRemoteDocument(std::string_view text,
                                                          std::string& error) {
  if (NestingDepth(text, kMaxRemoteDocumentDepth) > kMaxRemoteDocumentDepth) {
    error = "nests deeper than " + std::to_string(kMaxRemoteDocumentDepth) + " levels";
    return std::nullopt;
  }
  nlohmann::ordered_json document;
  try {
    document = nlohmann::ordered_json::parse(text.begin(), text.end());
  } catch (const nlohmann::ordered_json::parse_error& e) {
    // The byte offset, not the library's message: that quotes the payload into our log.
    error = "is not valid JSON (error at byte " + std::to_string(e.byte) + ")";
    return std::nullopt;
  } catch (const nlohmann::ordered_json::out_of_range&) {
    error = "holds a number out of range";
    return std::nullopt;
  } catch (const nlohmann::ordered_json::exception&) {
    error = "is not valid JSON";
    return std::nullopt;
  }
  if (!document.is_object()) {
    error = "is not a JSON object";
    return std::nullopt;
  }
  for (auto it = document.begin(); it != document.end(); ++it) {
    // Refuse the whole document rather than drop a key: never a half-applied configuration.
    if (HasControlCharacter(it.key())) {
      error = "has a key with a control character";
      return std::nullopt;
    }
  }
  if (HasDeepString(document, kMaxRemoteDocumentDepth)) {
    error = "has a string that nests deeper than " + std::to_string(kMaxRemoteDocumentDepth) +
            " levels";
    return std::nullopt;
  }
  return document;
}

}  // namespace engine::detail
