#pragma once
// The stores' word to the platform that a write of theirs is committed: preferences, the analytics
// queue and the remote settings cache announce each one here. A platform whose files live in
// memory until copied out (a browser's, where the folder is copied to the page's storage) listens
// to schedule that copy; on the desktop no one listens and the files are already on disk.
namespace engine {

/// Called after each committed store write, from the thread that committed it (a listener must
/// only mark the copy due). Null: no listener.
using StorageCommitListener = void (*)();

/// Sets the one listener (replacing any); null removes it.
void SetStorageCommitListener(StorageCommitListener listener);

namespace detail {
/// For the stores: a write of theirs is committed.
void NotifyStorageCommitted();
}  // namespace detail

}  // namespace engine
