/*
 * Picks a suggestion for a misspelt name by measuring a case-blind edit distance to the known
 * names and wording the nearest one as the tail of an error message.
 */
#include "engine/assets/NameHint.h"

#include <algorithm>
#include <cctype>

namespace engine {

std::size_t NameDistance(std::string_view a, std::string_view b) {
  auto lower = [](char c) { return std::tolower(static_cast<unsigned char>(c)); };
  // Optimal string alignment: three rows of the distance table are enough.
  const std::size_t n = b.size();
  std::vector<std::size_t> before(n + 1), previous(n + 1), current(n + 1);
  for (std::size_t j = 0; j <= n; ++j)
    previous[j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i) {
    current[0] = i;
    for (std::size_t j = 1; j <= n; ++j) {
      const std::size_t cost = lower(a[i - 1]) == lower(b[j - 1]) ? 0 : 1;
      current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + cost});
      if (i > 1 && j > 1 && lower(a[i - 1]) == lower(b[j - 2]) &&
          lower(a[i - 2]) == lower(b[j - 1])) {
        current[j] = std::min(current[j], before[j - 2] + 1);
      }
    }
    // Rotates the rows: the finished row becomes previous, the old previous becomes before, and
    // the oldest is overwritten next round. This is why the result is read from previous.
    std::swap(before, previous);
    std::swap(previous, current);
  }
  return previous[n];
}

std::string ClosestName(std::string_view name, const std::vector<std::string>& known) {
  // Seven letters give a reach of 2, so bestDistance starts at 3 and a distance of 2 still counts;
  // names under six letters allow one edit.
  const std::size_t reach = std::max<std::size_t>(1, name.size() / 3);
  const std::string* best = nullptr;
  std::size_t bestDistance = reach + 1;
  for (const std::string& candidate : known) {
    if (candidate == name) continue;  // the name itself was refused for another reason
    const std::size_t d = NameDistance(name, candidate);
    // Strictly less, so the earlier of two equally near names stays.
    if (d < bestDistance) {
      best = &candidate;
      bestDistance = d;
    }
  }
  return best != nullptr ? *best : std::string();
}

std::string DidYouMean(std::string_view name, const std::vector<std::string>& known) {
  const std::string closest = ClosestName(name, known);
  return closest.empty() ? std::string() : "; did you mean '" + closest + "'?";
}

}  // namespace engine
