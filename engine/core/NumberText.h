#pragma once
// Numbers as log lines write them: the shortest text that reads back as the same value, so a
// line shows "0", "2.5" and "0.1" rather than "0.000000", and loses no digit of what it reports.
#include <string>

#include <glm/glm.hpp>

namespace engine {

/// The shortest decimal text that reads back as exactly `value`, in plain digits from 1e-4 up to
/// 1e15 ("0", "2.5", "100000") and with an exponent beyond ("1e+20", "1e-05"); "nan", "inf",
/// "-inf".
std::string NumberText(float value);
std::string NumberText(double value);
/// "(x, y, z)", each as NumberText writes it.
std::string NumberText(const glm::vec3& value);

}  // namespace engine
