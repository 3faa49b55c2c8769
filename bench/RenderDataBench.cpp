// Costs of the render data on the renderer's per-frame paths: flattening the live renderers into a
// sorted draw list, and material writes by property id (tweens and lerps do one per frame).
// Each benchmark also reports heap allocations per iteration; the target is 0.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/AllocationCounter.h"
#include "engine/fx/Material.h"
#include "engine/fx/MeshLibrary.h"
#include "engine/fx/MeshRenderer.h"
#include "engine/fx/RendererRegistry.h"
#include "engine/scene/World.h"

namespace {

void BM_CollectDrawItems(benchmark::State& state) {
  engine::World world;
  auto& meshes = world.Service<engine::MeshLibrary>();
  const engine::Mesh* shapes[] = {meshes.Builtin("cube"), meshes.Builtin("sphere"),
                                  meshes.Builtin("hexagon")};
  engine::Material materials[4];
  for (int i = 0; i < state.range(0); ++i) {
    auto* r = world.CreateObject("balloon").AddComponent<engine::MeshRenderer>();
    r->mesh = shapes[i % 3];
    r->SetSharedMaterial(&materials[i % 4]);
    if (i % 10 == 0) r->material().SetColor({1, 0, 0, 1});  // some with their own copy
  }
  auto& registry = world.Service<engine::RendererRegistry>();
  std::vector<engine::DrawItem> items;
  registry.CollectDrawItems(items);  // warm: the list has grown
  const long long before = bench::AllocationCount();
  for (auto _ : state) {
    registry.CollectDrawItems(items);
    benchmark::DoNotOptimize(items.data());
  }
  bench::ReportAllocations(state, before);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_CollectDrawItems)->Arg(100)->Arg(1000);

void BM_MaterialSetById(benchmark::State& state) {
  engine::Material nail("Nail");
  const int alpha = engine::Material::PropertyToID("_BlendAlpha");
  const int colour = engine::Material::PropertyToID("_Color");
  nail.SetFloat(alpha, 0.0f);
  nail.SetColor(colour, glm::vec4(1.0f));
  float t = 0.0f;
  const long long before = bench::AllocationCount();
  for (auto _ : state) {
    t += 0.001f;
    nail.SetFloat(alpha, t);
    nail.SetColor(colour, glm::vec4(t, 1.0f, 1.0f, 1.0f));
    benchmark::DoNotOptimize(nail.GetFloat(alpha));
  }
  bench::ReportAllocations(state, before);
}
BENCHMARK(BM_MaterialSetById);

}  // namespace
