#pragma once
// Counts the process's heap allocations (the benchmark binary replaces the global operator new).
#include <benchmark/benchmark.h>

namespace bench {

/// Allocations made so far by this process.
long long AllocationCount();

/// Reports "allocs/iter" for the allocations made since `before` (target: 0 in steady state).
inline void ReportAllocations(benchmark::State& state, long long before) {
  state.counters["allocs/iter"] = benchmark::Counter(static_cast<double>(AllocationCount() - before),
                                                     benchmark::Counter::kAvgIterations);
}

}  // namespace bench
