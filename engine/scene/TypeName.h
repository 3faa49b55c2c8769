#pragma once
// Names of C++ types as the game shows them: namespace-qualified with dots
// ("Core.Managers.CoreManager") or simple ("CoreManager").
#include <string>
#include <string_view>

namespace engine {

namespace detail {
template <class T>
constexpr std::string_view PrettyName() {
  return __PRETTY_FUNCTION__;
}
std::string QualifiedFromPretty(std::string_view pretty);
}  // namespace detail

/// "Core.Managers.CoreManager" for Core::Managers::CoreManager; "AdaptivePerformance" without one.
template <class T>
std::string QualifiedTypeName() {
  return detail::QualifiedFromPretty(detail::PrettyName<T>());
}

/// The last part of the qualified name: "CoreManager".
template <class T>
std::string SimpleTypeName() {
  std::string name = QualifiedTypeName<T>();
  // Dots inside template arguments are not ours: "Pool<Core.Item>" stays whole.
  const auto dot = name.rfind('.', name.find('<'));
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

}  // namespace engine
