/*
 * Poses a skinned mesh from scene objects that stand for its bones. CreateBones can build those
 * objects from the mesh; after that their transforms are read afresh on each call, for the skin
 * matrices and for the world bounds. The bones list runs parallel to the mesh's bone list, and a
 * short list or an empty entry is taken as a bone at rest.
 */
#include "engine/fx/SkinnedMeshRenderer.h"

#include "engine/core/Log.h"
#include "engine/scene/World.h"

namespace engine {

bool SkinnedMeshRenderer::CreateBones() {
  if (mesh == nullptr || !mesh->hasSkin()) {
    Log::Error("SkinnedMeshRenderer on '" + name() + "': CreateBones needs a skinned mesh");
    return false;
  }
  if (!bones.empty()) {
    Log::Error("SkinnedMeshRenderer on '" + name() + "': CreateBones: it has bones already");
    return false;
  }
  const std::vector<Bone>& meshBones = mesh->bones();
  bones.reserve(meshBones.size());
  for (const Bone& bone : meshBones) {
    // The parent's object is looked up in the list being filled, so a parent must come before its
    // children in the mesh's bone order. A negative parent marks a root.
    Transform* parent =
        bone.parent < 0 ? &transform() : &bones[static_cast<std::size_t>(bone.parent)]->transform();
    SceneObject& object = world().CreateObject(bone.name, parent);
    object.transform().SetLocalPosition(bone.localPosition);
    object.transform().SetLocalRotation(bone.localRotation);
    bones.emplace_back(&object);
  }
  return true;
}

SceneObject* SkinnedMeshRenderer::FindBone(std::string_view boneName) const {
  if (mesh == nullptr) return nullptr;
  const int i = mesh->FindBone(boneName);
  // The mesh may know more bones than have objects here, so its index is checked against this list
  // as well.
  if (i < 0 || static_cast<std::size_t>(i) >= bones.size()) return nullptr;
  return bones[static_cast<std::size_t>(i)].Get();
}

void SkinnedMeshRenderer::GetSkinMatrices(std::vector<glm::mat4>& out) const {
  const std::size_t count = mesh != nullptr ? mesh->bones().size() : 0;
  out.resize(count);
  if (count == 0) return;
  const glm::mat4 worldToLocal = transform().worldToLocalMatrix();
  for (std::size_t i = 0; i < count; ++i) {
    SceneObject* bone = i < bones.size() ? bones[i].Get() : nullptr;
    // Read right to left: the bind pose takes a mesh-space vertex into the bone's space, the bone
    // carries it to the world, and worldToLocal brings it into this renderer's space.
    out[i] = bone != nullptr
                 ? worldToLocal * bone->transform().localToWorldMatrix() * mesh->bindPoses()[i]
                 : glm::mat4(1.0f);
  }
}

Bounds SkinnedMeshRenderer::bounds() const {
  const glm::mat4& toWorld = transform().localToWorldMatrix();
  if (mesh == nullptr || !mesh->hasSkin()) return TransformBounds(localBounds(), toWorld);
  Bounds out;
  bool any = false;
  for (std::size_t i = 0; i < mesh->bones().size(); ++i) {
    // A bone that moves no vertices would only stretch the result, so its box is left out.
    if (!mesh->boneHasVertices(static_cast<int>(i))) continue;
    SceneObject* bone = i < bones.size() ? bones[i].Get() : nullptr;
    // A blended vertex lies between its bones' carried positions, so the union of the carried
    // boxes holds it too.
    const glm::mat4 carry =
        bone != nullptr ? bone->transform().localToWorldMatrix() * mesh->bindPoses()[i] : toWorld;
    const Bounds box = TransformBounds(mesh->boneBounds()[i], carry);
    if (any) {
      out = BoundsUnion(out, box);
    } else {
      out = box;
      any = true;
    }
  }
  // If no bone has vertices there is no union to return, and the rest-pose box stands in.
  return any ? out : TransformBounds(localBounds(), toWorld);
}

}  // namespace engine
