#include "commands/store/workspace_save_slots.hpp"

namespace ondrel::commands {

void WorkspaceSaveSlot::raise_latest(std::uint64_t sequence) noexcept {
  auto current = latest_.load();
  while (current < sequence && !latest_.compare_exchange_weak(current, sequence)) {
  }
}

void WorkspaceSaveSlot::complete(std::uint64_t sequence, const Expected<void, AppError>& outcome) {
  std::lock_guard lock(mutex_);
  if (completed_ >= sequence) return;
  completed_ = sequence;
  sender_.send({sequence, outcome ? std::nullopt : std::optional<AppError>(outcome.error())});
}

asio::awaitable<Expected<void, AppError>> WorkspaceSaveSlot::outcome_of(std::uint64_t sequence, Receiver& receiver) {
  for (;;) {
    auto [completed, error] = receiver.borrow_and_update();
    if (completed >= sequence) {
      if (error) co_return Unexpected(std::move(*error));
      co_return Expected<void, AppError>();
    }
    auto changed = co_await receiver.changed();
    if (!changed) co_return Unexpected(AppError::of(ErrorCode::workspace_state_unavailable));
  }
}

WorkspaceSaveSlots& WorkspaceSaveSlots::process() {
  // Never destroyed: a save may still finish while the process ends.
  static auto* slots = new WorkspaceSaveSlots();
  return *slots;
}

std::shared_ptr<WorkspaceSaveSlot> WorkspaceSaveSlots::slot_for(const std::string& workspace_id) {
  std::lock_guard lock(mutex_);
  auto found = slots_.find(workspace_id);
  if (found == slots_.end()) found = slots_.emplace(workspace_id, std::make_shared<WorkspaceSaveSlot>()).first;
  return found->second;
}

PendingWorkspaceSave::~PendingWorkspaceSave() {
  if (slot_) slot_->complete(sequence_, Unexpected(AppError::of(ErrorCode::workspace_state_unavailable)));
}

}  // namespace ondrel::commands
