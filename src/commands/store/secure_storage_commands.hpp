#pragma once
// "get_secure_storage_status", "activate_secure_storage" and "reset_secure_storage": where the
// store key lives, moving it into the credential store, and starting fresh when the local data
// cannot be unlocked or read.

#include <asio/awaitable.hpp>

#include "commands/dispatch/command_call.hpp"

namespace ondrel::commands {

asio::awaitable<void> get_secure_storage_status_command(CommandCall& call);
asio::awaitable<void> activate_secure_storage_command(CommandCall& call);
asio::awaitable<void> reset_secure_storage_command(CommandCall& call);

}  // namespace ondrel::commands
