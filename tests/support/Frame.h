#pragma once
// One frame at 60 frames per second: the step most tests advance the world by. Shared so that test
// files built together (unity builds) do not each define their own.

namespace testsupport {

inline constexpr float kFrame = 1.0f / 60.0f;

}  // namespace testsupport
