/*
 * Cuts the type's name out of a compiler's function signature and joins its namespaces with dots,
 * for the templates that name types.
 */
#include "engine/scene/TypeName.h"

namespace engine::detail {

std::string QualifiedFromPretty(std::string_view pretty) {
  // GCC: "... [with T = A::B; ...]"; Clang: "... [T = A::B]".
  std::string_view name = pretty;
  // Without this marker the whole input is taken as the name.
  const auto at = name.find("T = ");
  if (at != std::string_view::npos) {
    name.remove_prefix(at + 4);
    const auto end = name.find_first_of(";]");
    if (end != std::string_view::npos) name = name.substr(0, end);
  }
  for (std::string_view prefix : {"class ", "struct "}) {
    if (name.substr(0, prefix.size()) == prefix) name.remove_prefix(prefix.size());
  }
  std::string out;
  out.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    // "A::B" gives "A.B"; a lone ':' is copied unchanged.
    if (name[i] == ':' && i + 1 < name.size() && name[i + 1] == ':') {
      out.push_back('.');
      ++i;
    } else {
      out.push_back(name[i]);
    }
  }
  return out;
}

}  // namespace engine::detail
