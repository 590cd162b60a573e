#pragma once
// The shape of every command that runs one store operation: wait for the store-work lock, reach
// the store on the blocking pool (waiting while it is still opening), run the operation there and
// answer its result or error.

#include <utility>

#include <asio/awaitable.hpp>

#include "commands/dispatch/command_answer.hpp"
#include "commands/dispatch/command_call.hpp"
#include "core/runtime/work_locks.hpp"
#include "core/store/profile_store_state.hpp"

namespace ondrel::commands {

// `operation(store::ProfileStore&)` returns an Expected with AppError; the state outlives the call.
template <class Operation>
asio::awaitable<void> answer_store_work(CommandCall& call, const store::ProfileStoreState& state, Operation operation) {
  auto body = [&state, operation = std::move(operation)]() mutable { return state.with_store(operation); };
  auto outcome = co_await runtime::run_store_work(std::move(body));
  answer(call, std::move(outcome));
}

}  // namespace ondrel::commands
