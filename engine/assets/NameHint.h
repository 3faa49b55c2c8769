#pragma once
// Hints for names a file got wrong: the known name a designer most likely meant.
#include <string>
#include <string_view>
#include <vector>

namespace engine {

/// Edit distance between `a` and `b` ignoring case: insertions, deletions, substitutions and
/// swaps of two neighbouring letters count one each.
std::size_t NameDistance(std::string_view a, std::string_view b);
/// The name in `known` that `name` most likely meant (at most one edit in three letters away),
/// the first of the closest; "" when none is that close.
std::string ClosestName(std::string_view name, const std::vector<std::string>& known);
/// "; did you mean 'X'?" for the closest known name, or "" when there is none.
std::string DidYouMean(std::string_view name, const std::vector<std::string>& known);

}  // namespace engine
