/*
 * Hands out the type ids and fills the answer table that ComponentTypes::Is reads. An id is the
 * index of the type's row; when a pair has no answer yet, Learn runs the query's cast test on the
 * sample and stores the result.
 */
#include "engine/scene/ComponentTypes.h"

#include <cassert>
#include <typeindex>
#include <unordered_map>

#include "engine/scene/Component.h"

namespace engine {
namespace {

struct Registered {
  std::unordered_map<std::type_index, ComponentTypeId> ids;
  std::vector<bool (*)(const Component&)> tests;  // by id; null for a type only seen attached
};

Registered& Types() {
  static Registered types;
  return types;
}

}  // namespace

ComponentTypeId ComponentTypes::Register(const std::type_info& type, Test test) {
  Registered& types = Types();
  const auto [it, added] =
      types.ids.try_emplace(std::type_index(type), static_cast<ComponentTypeId>(_answers.size()));
  if (added) {
    _answers.emplace_back();
    types.tests.push_back(test);
  } else if (test != nullptr) {
    // A type first met through OfInstance has a null test; a later Of<T>() supplies it under the
    // same id.
    types.tests[it->second] = test;
  }
  return it->second;
}

ComponentTypeId ComponentTypes::OfInstance(const Component& component) {
  return Register(typeid(component), nullptr);
}

bool ComponentTypes::Learn(ComponentTypeId type, ComponentTypeId query, const Component& sample) {
  const Test test = Types().tests[query];
  assert(test != nullptr && "query ids come from ComponentTypes::Of<T>()");
  assert(OfInstance(sample) == type && "the sample must be of the type asked about");
  const bool is = test(sample);
  std::vector<std::uint8_t>& row = _answers[type];
  // Rows grow only when asked, so a missing entry counts as unknown.
  if (row.size() <= query) row.resize(_answers.size(), kUnknown);
  row[query] = is ? kYes : kNo;
  return is;
}

}  // namespace engine
