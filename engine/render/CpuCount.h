#pragma once
// The processor cores this process may use, for reports of how fast a machine draws.
namespace engine::render {

/// Cores this process may run on (its affinity mask, so `taskset` counts); 0 when unknown.
int UsableCpuCount();

}  // namespace engine::render
