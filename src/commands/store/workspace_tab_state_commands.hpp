#pragma once
// "save_workspace_tab_state" and "load_workspace_tab_state": the page's tab state per workspace.

#include <asio/awaitable.hpp>

#include <cstdint>
#include <string>

#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/command_parameters.hpp"
#include "core/store/profile_store_state.hpp"

namespace ondrel::commands {

inline constexpr auto kSaveWorkspaceTabStateParameters =
    parameters(json_arg<std::string>("workspaceId"), json_arg<std::uint32_t>("version"),
               json_arg<std::string>("payloadJson"), state_arg<store::ProfileStoreState>());
asio::awaitable<void> save_workspace_tab_state_command(CommandCall& call, std::string& workspace_id,
                                                       std::uint32_t& version, std::string& payload_json,
                                                       store::ProfileStoreState* state);

inline constexpr auto kLoadWorkspaceTabStateParameters =
    parameters(json_arg<std::string>("workspaceId"), state_arg<store::ProfileStoreState>());
asio::awaitable<void> load_workspace_tab_state_command(CommandCall& call, std::string& workspace_id,
                                                       store::ProfileStoreState* state);

}  // namespace ondrel::commands
