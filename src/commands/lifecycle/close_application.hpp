#pragma once
// Closing the application from the page once the user has confirmed it: the shutdown gate is
// closed first, so no running SQL work is cut off and none starts afterwards.

#include <asio/awaitable.hpp>

#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/command_parameters.hpp"
#include "core/connections/connection_manager.hpp"

namespace ondrel::commands {

inline constexpr auto kCloseApplicationParameters = parameters(state_arg<connections::ConnectionManager>(), app_arg());
asio::awaitable<void> close_application_command(CommandCall& call, connections::ConnectionManager* connections,
                                                AppHandle* app);

}  // namespace ondrel::commands
