#pragma once
// The checks every remote settings document passes before the game may read it, whether it came
// from the server, the cache or the shipped defaults. Internal to engine/services.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace engine::detail {

/// JSON nested deeper than this is refused before parsing: the JSON library copies and frees
/// values recursively, so depth is stack.
inline constexpr int kMaxRemoteDocumentDepth = 64;

/// `text` as a settings document: a JSON object (keys in their order in the text) at most
/// kMaxRemoteDocumentDepth deep, strings included (one may hold a JSON document), whose keys hold
/// no control characters. On refusal nullopt, and `error` says why ("is not valid JSON (error at
/// byte 12)").
std::optional<nlohmann::ordered_json> ParseRemoteDocument(std::string_view text,
                                                          std::string& error);

}  // namespace engine::detail
