/*
 * Checks that type names come out with dots between namespaces, in full or cut to the last part.
 */
#include <gtest/gtest.h>

#include "engine/scene/TypeName.h"

namespace Core::Managers {
struct CoreManager {};
template <class T>
struct Pool {};
}  // namespace Core::Managers

struct AdaptivePerformance {};

namespace engine {
namespace {

TEST(TypeName, QualifiedNameJoinsNamespacesWithDots) {
  EXPECT_EQ(QualifiedTypeName<Core::Managers::CoreManager>(), "Core.Managers.CoreManager");
  EXPECT_EQ(QualifiedTypeName<AdaptivePerformance>(), "AdaptivePerformance");
  EXPECT_EQ(QualifiedTypeName<int>(), "int");
}

TEST(TypeName, SimpleNameIsTheLastPart) {
  EXPECT_EQ(SimpleTypeName<Core::Managers::CoreManager>(), "CoreManager");
  EXPECT_EQ(SimpleTypeName<AdaptivePerformance>(), "AdaptivePerformance");
}

TEST(TypeName, SimpleNameOfTemplateKeepsItsArguments) {
  using PoolOfManagers = Core::Managers::Pool<Core::Managers::CoreManager>;
  EXPECT_EQ(QualifiedTypeName<PoolOfManagers>(), "Core.Managers.Pool<Core.Managers.CoreManager>");
  // The cut must ignore dots inside the angle brackets; cutting at the very last dot would leave
  // "CoreManager>".
  EXPECT_EQ(SimpleTypeName<PoolOfManagers>(), "Pool<Core.Managers.CoreManager>");
}

TEST(TypeName, ParsesClangAndGccSignatures) {
  // Fixed texts test both signature styles whichever compiler builds this. The name ends at the
  // closing bracket in one and at the semicolon in the other.
  EXPECT_EQ(detail::QualifiedFromPretty("auto PrettyName() [T = a::B]"), "a.B");
  EXPECT_EQ(detail::QualifiedFromPretty("PrettyName() [with T = a::b::C; X = y]"), "a.b.C");
}

}  // namespace
}  // namespace engine
