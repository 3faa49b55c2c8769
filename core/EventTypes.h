#pragma once

namespace Core::Enums {

/// The argument kind of a named event, as the hub's name lookup reports it (triggers store it).
enum class EventTypes { Void = 0, Int = 1, Float = 2, Bool = 3, String = 4 };

}  // namespace Core::Enums
