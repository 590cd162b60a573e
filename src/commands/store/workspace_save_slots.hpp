#pragma once
// Ordering overlapping tab-state saves of one workspace: each save takes a rising sequence number,
// and a save that finds a newer checked save of the same workspace when its turn comes does not
// write; it answers the outcome of the newer one instead. So the page sees one outcome for the
// newest state it sent, and an older payload never overwrites a newer one.

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>

#include <asio/awaitable.hpp>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/runtime/watch.hpp"

namespace ondrel::commands {

class WorkspaceSaveSlot {
 public:
  // The highest sequence whose outcome is known, and that outcome (none for success).
  using Completion = std::pair<std::uint64_t, std::optional<AppError>>;
  using Receiver = runtime::WatchReceiver<Completion>;

  // Raises the newest checked save to `sequence`; never lowers it.
  void raise_latest(std::uint64_t sequence) noexcept;
  std::uint64_t latest() const noexcept { return latest_.load(); }

  // Subscribe before waiting for the turn, so that no outcome is missed.
  Receiver subscribe() const { return sender_.subscribe(); }
  // Records the outcome of `sequence`, unless a later outcome is already recorded.
  void complete(std::uint64_t sequence, const Expected<void, AppError>& outcome);
  // Waits until an outcome of `sequence` or later is recorded and answers it.
  static asio::awaitable<Expected<void, AppError>> outcome_of(std::uint64_t sequence, Receiver& receiver);

 private:
  std::atomic<std::uint64_t> latest_{0};
  std::mutex mutex_;
  std::uint64_t completed_ = 0;
  runtime::WatchSender<Completion> sender_ = runtime::make_watch<Completion>({0, std::nullopt}).first;
};

// One per process; slots are kept for the life of the process.
class WorkspaceSaveSlots {
 public:
  static WorkspaceSaveSlots& process();

  // The next sequence number, rising from 1.
  std::uint64_t next_sequence() noexcept { return next_.fetch_add(1) + 1; }
  // The slot of the workspace id exactly as the page sent it.
  std::shared_ptr<WorkspaceSaveSlot> slot_for(const std::string& workspace_id);

 private:
  std::atomic<std::uint64_t> next_{0};
  std::mutex mutex_;
  std::map<std::string, std::shared_ptr<WorkspaceSaveSlot>, std::less<>> slots_;
};

// Records a failure for a save that ends without recording an outcome (its task was dropped while
// it still had to write), so that the older saves waiting for it are released.
class PendingWorkspaceSave {
 public:
  PendingWorkspaceSave(std::shared_ptr<WorkspaceSaveSlot> slot, std::uint64_t sequence)
      : slot_(std::move(slot)), sequence_(sequence) {}
  PendingWorkspaceSave(const PendingWorkspaceSave&) = delete;
  PendingWorkspaceSave& operator=(const PendingWorkspaceSave&) = delete;
  ~PendingWorkspaceSave();
  void disarm() noexcept { slot_.reset(); }

 private:
  std::shared_ptr<WorkspaceSaveSlot> slot_;
  std::uint64_t sequence_;
};

}  // namespace ondrel::commands
