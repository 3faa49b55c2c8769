#pragma once
// Transform: where a scene object is, relative to its parent, and its children in order.
// World matrices are cached and recomputed lazily; changing a transform marks its subtree.
#include <atomic>
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace engine {

class SceneObject;

enum class Space { World, Self };

class Transform {
 public:
  explicit Transform(SceneObject& owner) : _owner(owner) {}
  Transform(const Transform&) = delete;
  Transform& operator=(const Transform&) = delete;

  SceneObject& sceneObject() const { return _owner; }

  // Local (relative to the parent).
  const glm::vec3& localPosition() const { return _localPosition; }
  const glm::quat& localRotation() const { return _localRotation; }
  const glm::vec3& localScale() const { return _localScale; }
  void SetLocalPosition(const glm::vec3& position);
  void SetLocalRotation(const glm::quat& rotation);
  void SetLocalScale(const glm::vec3& scale);
  /// Degrees, each in [0, 360).
  glm::vec3 localEulerAngles() const;
  void SetLocalEulerAngles(const glm::vec3& degrees);

  // World.
  glm::vec3 position() const;
  void SetPosition(const glm::vec3& position);
  glm::quat rotation() const;
  void SetRotation(const glm::quat& rotation);
  glm::vec3 eulerAngles() const;
  void SetEulerAngles(const glm::vec3& degrees);
  /// The world scale as far as a vector can say it (exact without skew).
  glm::vec3 lossyScale() const;
  void SetPositionAndRotation(const glm::vec3& position, const glm::quat& rotation);

  glm::vec3 forward() const;
  glm::vec3 right() const;
  glm::vec3 up() const;

  const glm::mat4& localToWorldMatrix() const;
  glm::mat4 worldToLocalMatrix() const;
  glm::vec3 TransformPoint(const glm::vec3& point) const;
  glm::vec3 InverseTransformPoint(const glm::vec3& point) const;
  /// Rotates a direction into world space (no scale).
  glm::vec3 TransformDirection(const glm::vec3& direction) const;
  glm::vec3 InverseTransformDirection(const glm::vec3& direction) const;

  void Translate(const glm::vec3& offset, Space relativeTo = Space::Self);
  void Rotate(const glm::vec3& eulerDegrees, Space relativeTo = Space::Self);
  /// Turns +z towards `target` (world point).
  void LookAt(const glm::vec3& target, const glm::vec3& worldUp = glm::vec3(0, 1, 0));

  // Hierarchy.
  Transform* parent() const { return _parent; }
  /// Moves under `parent` (nullptr: a root of the object's scene). With `worldPositionStays` the
  /// world position, rotation and scale are kept. A parent inside this subtree is refused with an
  /// error line.
  void SetParent(Transform* parent, bool worldPositionStays = true);
  int childCount() const { return static_cast<int>(_children.size()); }
  /// The child at `index`, or nullptr outside [0, childCount).
  Transform* GetChild(int index) const;
  const std::vector<Transform*>& children() const { return _children; }
  int GetSiblingIndex() const;
  /// Moves among its siblings (roots: among the scene's roots); clamped to the valid range.
  void SetSiblingIndex(int index);
  void SetAsFirstSibling() { SetSiblingIndex(0); }
  void SetAsLastSibling() { SetSiblingIndex(1 << 30); }
  Transform& root();
  bool IsChildOf(const Transform& ancestor) const;
  /// A direct child by name, or a path of names "a/b/c"; nullptr when absent.
  Transform* Find(std::string_view path) const;

  /// Bumped whenever the world matrix may have changed (the physics uses it to skip still objects).
  std::uint32_t worldVersion() const { return _worldVersion; }
  /// Stamped from one process-wide counter whenever this transform's parent changes. A chain
  /// whose stamps are all at most a value the counter once read has kept its shape since then.
  std::uint64_t parentStamp() const { return _parentStamp; }
  /// The counter's latest stamp (0 until some transform changes parent).
  static std::uint64_t latestParentStamp() {
    return s_parentStamps.load(std::memory_order_relaxed);
  }

  /// Watchers of this transform's moves (the physics counts one per collider in play on it).
  /// While it has any, its first change after World::TakeMovedTransforms lists it there, so a
  /// watcher looks only at what moved instead of at everything it watches.
  void AddWatcher() { ++_watchers; }
  void RemoveWatcher();
  /// Room for the watchers' own bookkeeping (the physics keeps its first collider in play on this
  /// transform here), so that a moved transform leads straight to what watches it. -1 until set.
  std::int32_t watcherTag() const { return _watcherTag; }
  void SetWatcherTag(std::int32_t tag) { _watcherTag = tag; }

 private:
  friend class SceneObject;
  friend class World;
  void MarkDirty();
  void UpdateWorld() const;
  /// Gives this transform, just added at the end of its siblings (or of its scene's roots), a
  /// sibling order after `previous` (the one before it there; nullptr when it is the only one).
  void TakeOrderAfter(const Transform* previous);
  template <class T>
  static void MoveWithin(std::vector<T*>& list, T* item, int index);

  SceneObject& _owner;
  Transform* _parent = nullptr;
  std::uint16_t _pausedComponents = 0;  // its object's components paused until it changes
  std::uint16_t _watchers = 0;
  std::int32_t _movedAt = -1;  // its place in the world's moved list, -1: not listed
  std::int32_t _watcherTag = -1;
  std::vector<Transform*> _children;
  // Rises along the siblings (or the roots) but need not be their index, so that taking one out
  // renumbers nothing: the lookups by type sort by it.
  std::uint64_t _siblingOrder = 0;

  glm::vec3 _localPosition{0.0f};
  glm::quat _localRotation{1.0f, 0.0f, 0.0f, 0.0f};
  glm::vec3 _localScale{1.0f};

  mutable glm::mat4 _localToWorld{1.0f};
  mutable glm::quat _worldRotation{1.0f, 0.0f, 0.0f, 0.0f};
  mutable bool _dirty = false;
  std::uint32_t _worldVersion = 0;
  std::uint64_t _parentStamp = 0;
  static std::atomic<std::uint64_t> s_parentStamps;
};

}  // namespace engine
