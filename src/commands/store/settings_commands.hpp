#pragma once
// "load_settings", "update_settings" and "reset_settings": the settings document in the store, made
// current for the whole process whenever it is read or written.

#include <asio/awaitable.hpp>

#include "commands/dispatch/command_call.hpp"

namespace ondrel::commands {

asio::awaitable<void> load_settings_command(CommandCall& call);
asio::awaitable<void> update_settings_command(CommandCall& call);
asio::awaitable<void> reset_settings_command(CommandCall& call);

}  // namespace ondrel::commands
