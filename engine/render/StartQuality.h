#pragma once
// The quality level a run starts at, from what the machine is: the GL renderer's name and the
// processor cores this process may use. The adaptive tiers move it from there.
#include <string_view>

namespace engine::render {

/// True for a renderer that draws on the processor (Mesa's llvmpipe, softpipe, swrast and
/// the like): every pixel of shading then costs processor time.
bool IsSoftwareRenderer(std::string_view glRenderer);
/// Index into EngineSettings::kQualityNames: Low (0) on software GL or with two cores or fewer,
/// else High (2). A count of 0 or less means unknown and does not count against the machine.
int StartQualityLevel(std::string_view glRenderer, int cores);
/// Cores this process may run on (its affinity mask, so `taskset` counts); 0 when unknown.
int UsableCpuCount();

}  // namespace engine::render
