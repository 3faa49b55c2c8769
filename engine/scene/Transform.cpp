/*
 * Keeps a tree of local positions, rotations and scales and derives world values from it on
 * demand. Local setters store their value and call MarkDirty, which flags the whole subtree; the
 * next read of a world matrix or rotation goes through UpdateWorld, which brings stale ancestors
 * up to date first and caches the result. World-space setters convert into the parent's space and
 * end in the local setters. Reordering and re-parenting edit the parent's child list or the
 * scene's roots, then tell the world that the order changed.
 */
#include "engine/scene/Transform.h"

#include <algorithm>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/core/Log.h"
#include "engine/scene/Rotation.h"
#include "engine/scene/World.h"

namespace engine {

std::atomic<std::uint64_t> Transform::s_parentStamps{0};

// Does not stop at a child that is already dirty: versions below must rise with each change, and
// paused components there must wake.
void Transform::MarkDirty() {
  // Every descendant moves too; its version must tell the physics so.
  ++_worldVersion;
  _dirty = true;
  if (_pausedComponents != 0) _owner.world().WakePaused(_owner);
  // The _movedAt test keeps a move that is already noted from being noted again.
  if (_watchers != 0 && _movedAt < 0) _owner.world().NoteMoved(*this);
  for (Transform* child : _children)
    child->MarkDirty();
}

void Transform::RemoveWatcher() {
  // A surplus call is ignored instead of taking the count below zero.
  if (_watchers == 0) return;
  if (--_watchers == 0 && _movedAt >= 0) _owner.world().ForgetMoved(*this);
}

void Transform::UpdateWorld() const {
  if (!_dirty) return;
  // Scale acts first, then rotation, then translation: unrotated, with scale 2 and position (5, 0,
  // 0), the local point (1, 0, 0) lands at (7, 0, 0).
  glm::mat4 local = glm::translate(glm::mat4(1.0f), _localPosition) *
                    glm::mat4_cast(_localRotation) * glm::scale(glm::mat4(1.0f), _localScale);
  if (_parent != nullptr) {
    _localToWorld = _parent->localToWorldMatrix() * local;
    // Kept apart from the matrix, whose columns also carry scale and so are not a plain rotation.
    _worldRotation = _parent->rotation() * _localRotation;
  } else {
    _localToWorld = local;
    _worldRotation = _localRotation;
  }
  _dirty = false;
}

void Transform::SetLocalPosition(const glm::vec3& position) {
  _localPosition = position;
  MarkDirty();
}

void Transform::SetLocalRotation(const glm::quat& rotation) {
  // Repeated turns multiply quaternions and let rounding pull them off unit length, which the
  // matrix conversion relies on.
  _localRotation = glm::normalize(rotation);
  MarkDirty();
}

void Transform::SetLocalScale(const glm::vec3& scale) {
  _localScale = scale;
  MarkDirty();
}

glm::vec3 Transform::localEulerAngles() const {
  return EulerAngles(_localRotation);
}

void Transform::SetLocalEulerAngles(const glm::vec3& degrees) {
  SetLocalRotation(Euler(degrees));
}

glm::vec3 Transform::position() const {
  return glm::vec3(localToWorldMatrix()[3]);
}

void Transform::SetPosition(const glm::vec3& position) {
  SetLocalPosition(_parent != nullptr ? _parent->InverseTransformPoint(position) : position);
}

glm::quat Transform::rotation() const {
  UpdateWorld();
  return _worldRotation;
}

void Transform::SetRotation(const glm::quat& rotation) {
  // World rotation is parent * local, so the parent's inverse has to stand on the left.
  SetLocalRotation(_parent != nullptr ? glm::inverse(_parent->rotation()) * rotation : rotation);
}

glm::vec3 Transform::eulerAngles() const {
  return EulerAngles(rotation());
}

void Transform::SetEulerAngles(const glm::vec3& degrees) {
  SetRotation(Euler(degrees));
}

glm::vec3 Transform::lossyScale() const {
  // A per-axis product up the chain: 2 under a parent of 3 gives 6. It leaves out the skew that a
  // rotated child gets from an unevenly scaled parent.
  return _parent != nullptr ? _parent->lossyScale() * _localScale : _localScale;
}

void Transform::SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation) {
  SetPosition(position);
  SetRotation(rotation);
}

glm::vec3 Transform::forward() const {
  return rotation() * glm::vec3(0, 0, 1);
}
glm::vec3 Transform::right() const {
  return rotation() * glm::vec3(1, 0, 0);
}
glm::vec3 Transform::up() const {
  return rotation() * glm::vec3(0, 1, 0);
}

const glm::mat4& Transform::localToWorldMatrix() const {
  UpdateWorld();
  return _localToWorld;
}

glm::mat4 Transform::worldToLocalMatrix() const {
  return glm::inverse(localToWorldMatrix());
}

glm::vec3 Transform::TransformPoint(const glm::vec3& point) const {
  return glm::vec3(localToWorldMatrix() * glm::vec4(point, 1.0f));
}

glm::vec3 Transform::InverseTransformPoint(const glm::vec3& point) const {
  return glm::vec3(worldToLocalMatrix() * glm::vec4(point, 1.0f));
}

glm::vec3 Transform::TransformDirection(const glm::vec3& direction) const {
  return rotation() * direction;
}

glm::vec3 Transform::InverseTransformDirection(const glm::vec3& direction) const {
  return glm::inverse(rotation()) * direction;
}

void Transform::Translate(const glm::vec3& offset, Space relativeTo) {
  // A Self offset is turned but not scaled: (0, 0, 2) moves an object of scale 3 by 2 units, not
  // 6.
  SetPosition(position() + (relativeTo == Space::Self ? TransformDirection(offset) : offset));
}

void Transform::Rotate(const glm::vec3& eulerDegrees, Space relativeTo) {
  const glm::quat turn = Euler(eulerDegrees);
  if (relativeTo == Space::Self) {
    // The right-hand factor acts first, so here the turn is about the object's own axes; in the
    // other branch it is about the world's.
    SetLocalRotation(_localRotation * turn);
  } else {
    SetRotation(turn * rotation());
  }
}

void Transform::LookAt(const glm::vec3& target, const glm::vec3& worldUp) {
  const glm::vec3 direction = target - position();
  // A target at its own position gives no direction, so the rotation stays as it is.
  if (glm::length(direction) < 1e-6f) return;
  SetRotation(LookRotation(direction, worldUp));
}

Transform* Transform::GetChild(int index) const {
  if (index < 0 || index >= childCount()) return nullptr;
  return _children[static_cast<std::size_t>(index)];
}

int Transform::GetSiblingIndex() const {
  if (_parent != nullptr) {
    auto it = std::find(_parent->_children.begin(), _parent->_children.end(), this);
    return static_cast<int>(it - _parent->_children.begin());
  }
  const auto& roots = _owner.scene().roots();
  auto it = std::find(roots.begin(), roots.end(), &_owner);
  return static_cast<int>(it - roots.begin());
}

namespace {
// Room left between neighbours: 20 successive halvings fit into one gap before the siblings must
// be renumbered.
constexpr std::uint64_t kSiblingGap = std::uint64_t{1} << 20;

// The two overloads let MoveWithin serve both child lists and scene roots.
Transform& TransformOf(Transform* t) {
  return *t;
}
Transform& TransformOf(SceneObject* o) {
  return o->transform();
}
}  // namespace

void Transform::TakeOrderAfter(const Transform* previous) {
  // The first sibling gets kSiblingGap rather than 0, which leaves room to insert in front of it.
  _siblingOrder = (previous != nullptr ? previous->_siblingOrder : 0) + kSiblingGap;
}

template <class T>
void Transform::MoveWithin(std::vector<T*>& list, T* item, int index) {
  auto it = std::find(list.begin(), list.end(), item);
  if (it == list.end()) return;
  list.erase(it);
  // The index counts with the item already taken out: moving A to 2 in A B C gives B C A. Values
  // out of range go to the nearest end.
  const auto at = static_cast<std::size_t>(std::clamp(index, 0, static_cast<int>(list.size())));
  list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), item);
  // Halfway between the new neighbours; when they leave no room, every sibling anew.
  const std::uint64_t before = at > 0 ? TransformOf(list[at - 1])._siblingOrder : 0;
  // With no right-hand neighbour the midpoint falls one full gap after the last sibling, the same
  // step TakeOrderAfter uses.
  const std::uint64_t after =
      at + 1 < list.size() ? TransformOf(list[at + 1])._siblingOrder : before + 2 * kSiblingGap;
  // A difference of at least 2 is needed for a whole number strictly between the neighbours.
  if (after - before >= 2) {
    TransformOf(item)._siblingOrder = before + (after - before) / 2;
  } else {
    for (std::size_t i = 0; i < list.size(); ++i)
      TransformOf(list[i])._siblingOrder = (i + 1) * kSiblingGap;
  }
}

void Transform::SetSiblingIndex(int index) {
  if (_parent != nullptr) {
    MoveWithin(_parent->_children, this, index);
  } else {
    MoveWithin(_owner.scene()._roots, &_owner, index);
  }
  _owner.world().MarkOrderChanged(_owner);
}

Transform& Transform::root() {
  Transform* t = this;
  while (t->_parent != nullptr)
    t = t->_parent;
  return *t;
}

bool Transform::IsChildOf(const Transform& ancestor) const {
  for (const Transform* t = this; t != nullptr; t = t->_parent) {
    // A transform counts as its own child here, which is how SetParent also refuses to parent one
    // to itself.
    if (t == &ancestor) return true;
  }
  return false;
}

Transform* Transform::Find(std::string_view path) const {
  const Transform* current = this;
  while (!path.empty()) {
    const auto slash = path.find('/');
    const std::string_view part = path.substr(0, slash);
    const Transform* next = nullptr;
    // The first child with the name wins and there is no backtracking: if two are called "arm" and
    // only the second has a "hand", "arm/hand" finds nothing.
    for (const Transform* child : current->_children) {
      if (child->_owner.name() == part) {
        next = child;
        break;
      }
    }
    if (next == nullptr) return nullptr;
    current = next;
    path = slash == std::string_view::npos ? std::string_view{} : path.substr(slash + 1);
  }
  // An empty path never leaves this transform and gives nullptr.
  return current == this ? nullptr : const_cast<Transform*>(current);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays) {
  if (parent == _parent) return;
  if (parent != nullptr && parent->IsChildOf(*this)) {
    Log::Error("Cannot make '" + parent->_owner.name() + "' the parent of its ancestor '" +
               _owner.name() + "'");
    return;
  }
  // Read before _parent changes, since all three are worked out through the old parent.
  const glm::vec3 worldPosition = position();
  const glm::quat worldRotation = rotation();
  const glm::vec3 worldScale = lossyScale();

  World& world = _owner.world();
  world.DetachFromParent(_owner);
  _parent = parent;
  // fetch_add returns the old value, so adding 1 gives this change a stamp of its own, starting
  // from 1.
  _parentStamp = s_parentStamps.fetch_add(1, std::memory_order_relaxed) + 1;
  if (parent != nullptr) {
    auto& siblings = parent->_children;
    TakeOrderAfter(siblings.empty() ? nullptr : siblings.back());
    siblings.push_back(this);
    if (&parent->_owner.scene() != &_owner.scene()) {
      world.SetSceneRecursive(_owner, parent->_owner.scene());
    }
  } else {
    auto& roots = _owner.scene()._roots;
    TakeOrderAfter(roots.empty() ? nullptr : &roots.back()->_transform);
    roots.push_back(&_owner);
  }
  world.MarkOrderChanged(_owner);

  if (worldPositionStays) {
    SetPosition(worldPosition);
    SetRotation(worldRotation);
    const glm::vec3 parentScale = parent != nullptr ? parent->lossyScale() : glm::vec3(1.0f);
    // Divides out the new parent's scale: world 6 under a parent of 2 becomes local 3. An axis the
    // parent scales to 0 gets 0, avoiding a division by zero.
    SetLocalScale({parentScale.x != 0.0f ? worldScale.x / parentScale.x : 0.0f,
                   parentScale.y != 0.0f ? worldScale.y / parentScale.y : 0.0f,
                   parentScale.z != 0.0f ? worldScale.z / parentScale.z : 0.0f});
  } else {
    // The local values are untouched, but they now sit under another parent, so the cached world
    // values are stale.
    MarkDirty();
  }
  // A root has no ancestor that could be inactive, so it counts as having an active parent.
  world.RefreshActive(_owner, parent == nullptr || parent->_owner.activeInHierarchy());
}

}  // namespace engine
