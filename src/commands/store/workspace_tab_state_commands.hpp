#pragma once
// "save_workspace_tab_state" and "load_workspace_tab_state": the page's tab state per workspace.

#include <asio/awaitable.hpp>

#include "commands/dispatch/command_call.hpp"

namespace ondrel::commands {

asio::awaitable<void> save_workspace_tab_state_command(CommandCall& call);
asio::awaitable<void> load_workspace_tab_state_command(CommandCall& call);

}  // namespace ondrel::commands
