#pragma once
// AdaptivePerformance: the performance tier component. The game controller makes sure one
// exists at start-up; the tier logic arrives with the performance work.
#include "core/Singleton.h"

class AdaptivePerformance : public Core::Singleton<AdaptivePerformance> {};
