#include "triggers/PostProcessHeightFog.h"

#include "engine/core/Log.h"
#include "engine/fx/PostProcess.h"
#include "engine/scene/World.h"

namespace Helpers {

void PostProcessHeightFog::RegisterFields(engine::TypeBuilder<PostProcessHeightFog>& t) {
  t.Field("camera", &PostProcessHeightFog::camera)
      .Field("material", &PostProcessHeightFog::material);
}

engine::Camera* PostProcessHeightFog::ActiveCamera() const {
  if (engine::Camera* c = camera.Get()) return c;
  return engine::Camera::main(world());
}

void PostProcessHeightFog::OnEnable() {
  SyncPass();
}

void PostProcessHeightFog::Start() {
  SyncPass();
  engine::Camera* c = ActiveCamera();
  // Without a camera or material the pass has nothing to feed: say so once, keep the frame.
  if (c == nullptr || material == nullptr) {
    engine::Log::Error("PostProcessHeightFog: camera or material missing on " + name());
    return;
  }
  c->depthTextureMode |= engine::Camera::kDepthTextureDepth;
  UpdateMatrix();
}

void PostProcessHeightFog::LateUpdate() {
  // Code may set or swap the material after the component woke.
  SyncPass();
  UpdateMatrix();
}

void PostProcessHeightFog::OnDisable() {
  RemovePass();
}

void PostProcessHeightFog::SyncPass() {
  if (material == _passMaterial && (_passId != 0) == (material != nullptr)) return;
  RemovePass();
  if (material == nullptr) return;
  _passMaterial = material;
  _passId = world().Service<engine::PostProcess>().Add(*material, [this] { UpdateMatrix(); });
}

void PostProcessHeightFog::RemovePass() {
  if (_passId != 0) {
    if (auto* passes = world().FindService<engine::PostProcess>()) passes->Remove(_passId);
  }
  _passId = 0;
  _passMaterial = nullptr;
}

void PostProcessHeightFog::UpdateMatrix() {
  engine::Camera* c = ActiveCamera();
  if (c == nullptr || material == nullptr) return;
  // The pass renders into a texture, so the y-flipped GPU projection is the one to invert.
  static const int kInvVP = engine::Material::PropertyToID("_Matrix_Inv_VP");
  material->SetMatrix(kInvVP, c->GetInverseViewProjectionMatrix(true));
}

}  // namespace Helpers
