#pragma once
// "get_secure_storage_status", "activate_secure_storage" and "reset_secure_storage": where the
// store key lives, moving it into the credential store, and starting fresh when the local data
// cannot be unlocked or read.

#include <asio/awaitable.hpp>

#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/command_parameters.hpp"
#include "core/store/profile_store_state.hpp"
#include "core/store/secure_storage_manager.hpp"

namespace ondrel::commands {

inline constexpr auto kGetSecureStorageStatusParameters = parameters(state_arg<store::SecureStorageManager>());
asio::awaitable<void> get_secure_storage_status_command(CommandCall& call, store::SecureStorageManager* manager);

inline constexpr auto kActivateSecureStorageParameters =
    parameters(state_arg<store::SecureStorageManager>(), state_arg<store::ProfileStoreState>());
asio::awaitable<void> activate_secure_storage_command(CommandCall& call, store::SecureStorageManager* manager,
                                                      store::ProfileStoreState* state);

inline constexpr auto kResetSecureStorageParameters =
    parameters(state_arg<store::SecureStorageManager>(), state_arg<store::ProfileStoreState>());
asio::awaitable<void> reset_secure_storage_command(CommandCall& call, store::SecureStorageManager* manager,
                                                   store::ProfileStoreState* state);

}  // namespace ondrel::commands
