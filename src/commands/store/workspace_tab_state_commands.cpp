#include "commands/store/workspace_tab_state_commands.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <utility>

#include "commands/dispatch/command_answer.hpp"
#include "commands/store/store_work_answer.hpp"
#include "commands/store/workspace_save_slots.hpp"
#include "core/profiles/workspace_tab_state.hpp"
#include "core/runtime/offload.hpp"
#include "core/runtime/work_locks.hpp"

namespace ondrel::commands {
namespace {

using store::ProfileStore;
using store::ProfileStoreState;

struct SaveTurn {
  bool overtaken = false;
  Expected<void, AppError> outcome;
};

}  // namespace

asio::awaitable<void> save_workspace_tab_state_command(CommandCall& call, std::string& workspace_id,
                                                       std::uint32_t& version, std::string& payload_json,
                                                       ProfileStoreState* state) {
  auto& slots = WorkspaceSaveSlots::process();
  const std::uint64_t sequence = slots.next_sequence();

  // The check runs outside the store-work lock; a refused save never becomes the newest.
  // Bodies own copies: a body may outlive a task that is dropped while it waits.
  auto check = [workspace_id = workspace_id, version = version, payload_json = payload_json] {
    return profiles::validate_workspace_tab_state(workspace_id, version, payload_json);
  };
  auto checked = co_await runtime::run_blocking(std::move(check));
  if (!checked) co_return answer(call, std::move(checked));

  auto slot = slots.slot_for(workspace_id);
  slot->raise_latest(sequence);
  auto receiver = slot->subscribe();
  PendingWorkspaceSave pending(slot, sequence);

  auto write = [state, slot, sequence, workspace_id = workspace_id, version = version,
                payload_json = std::move(payload_json)](std::uint64_t) {
    if (slot->latest() > sequence) return SaveTurn{true, {}};
    auto outcome = state->with_store([&](ProfileStore& store) {
      return profiles::save_workspace_tab_state(store, workspace_id, version, payload_json);
    });
    slot->complete(sequence, outcome);
    return SaveTurn{false, std::move(outcome)};
  };
  auto turn = co_await runtime::run_workspace_save(std::move(write));
  pending.disarm();
  if (!turn.overtaken) co_return answer(call, std::move(turn.outcome));
  auto newer = co_await WorkspaceSaveSlot::outcome_of(sequence, receiver);
  answer(call, std::move(newer));
}

asio::awaitable<void> load_workspace_tab_state_command(CommandCall& call, std::string& workspace_id,
                                                       ProfileStoreState* state) {
  auto operation = [workspace_id = std::move(workspace_id)](ProfileStore& store) -> Expected<Json, AppError> {
    auto stored = profiles::load_workspace_tab_state(store, workspace_id);
    if (!stored) return Unexpected(std::move(stored).error());
    if (!*stored) return Json(nullptr);
    return Json{{"version", (*stored)->version}, {"payloadJson", std::move((*stored)->payload_json)}};
  };
  co_await answer_store_work(call, *state, std::move(operation));
}

}  // namespace ondrel::commands
