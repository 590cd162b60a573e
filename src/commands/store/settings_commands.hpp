#pragma once
// "load_settings", "update_settings" and "reset_settings": the settings document in the store, made
// current for the whole process whenever it is read or written.

#include <asio/awaitable.hpp>

#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/command_parameters.hpp"
#include "core/store/profile_store_state.hpp"

namespace ondrel::commands {

inline constexpr auto kLoadSettingsParameters = parameters(state_arg<store::ProfileStoreState>());
asio::awaitable<void> load_settings_command(CommandCall& call, store::ProfileStoreState* state);

inline constexpr auto kUpdateSettingsParameters =
    parameters(json_arg<Json>("settings"), state_arg<store::ProfileStoreState>());
asio::awaitable<void> update_settings_command(CommandCall& call, Json& settings, store::ProfileStoreState* state);

inline constexpr auto kResetSettingsParameters = parameters(state_arg<store::ProfileStoreState>());
asio::awaitable<void> reset_settings_command(CommandCall& call, store::ProfileStoreState* state);

}  // namespace ondrel::commands
