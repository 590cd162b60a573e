#include "commands/store/secure_storage_commands.hpp"

#include <memory>
#include <string>
#include <utility>

#include "commands/dispatch/command_answer.hpp"
#include "core/runtime/offload.hpp"
#include "core/store/known_hosts_cache.hpp"
#include "core/store/secure_storage_actions.hpp"

namespace ondrel::commands {
namespace {

using store::ProfileStoreState;
using store::SecureStorageManager;
using store::SecureStorageStatus;

Expected<std::string, AppError> status_text(Expected<SecureStorageStatus, AppError> status) {
  if (!status) return Unexpected(std::move(status).error());
  return std::string(store::to_string(*status));
}

}  // namespace

// The key cell is waited for on the blocking pool: the store-open thread may still be loading it.
asio::awaitable<void> get_secure_storage_status_command(CommandCall& call, SecureStorageManager* manager) {
  auto body = [manager] { return std::string(store::to_string(manager->status())); };
  auto status = co_await runtime::run_blocking(std::move(body));
  call.resolve(Json(std::move(status)));
}

asio::awaitable<void> activate_secure_storage_command(CommandCall& call, SecureStorageManager* manager,
                                                      ProfileStoreState* state) {
  auto body = [manager, state] { return status_text(store::activate_secure_storage(*manager, *state)); };
  auto outcome = co_await runtime::run_blocking(std::move(body));
  answer(call, std::move(outcome));
}

asio::awaitable<void> reset_secure_storage_command(CommandCall& call, SecureStorageManager* manager,
                                                   ProfileStoreState* state) {
  auto body = [manager, state] {
    // The trusted SSH host keys are read again from the fresh store.
    auto reload_host_keys = [](const std::shared_ptr<store::ProfileStore>& fresh) { store::reload_known_hosts_cache(fresh); };
    return status_text(store::reset_secure_storage(*manager, *state, {}, reload_host_keys));
  };
  auto outcome = co_await runtime::run_blocking(std::move(body));
  answer(call, std::move(outcome));
}

}  // namespace ondrel::commands
