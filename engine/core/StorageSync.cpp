#include "engine/core/StorageSync.h"

#include <atomic>

namespace engine {
namespace {
// Atomic: the stores commit from worker threads too (the analytics sender, the flusher).
std::atomic<StorageCommitListener> gListener{nullptr};
}  // namespace

void SetStorageCommitListener(StorageCommitListener listener) {
  gListener.store(listener);
}

namespace detail {
void NotifyStorageCommitted() {
  if (const StorageCommitListener listener = gListener.load()) listener();
}
}  // namespace detail

}  // namespace engine
