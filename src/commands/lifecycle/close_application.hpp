#pragma once
// Closing the application from the page once the user has confirmed it: the shutdown gate is
// closed first, so no running SQL work is cut off and none starts afterwards.

#include <asio/awaitable.hpp>

#include "commands/dispatch/command_call.hpp"

namespace ondrel::commands {

asio::awaitable<void> close_application(CommandCall& call);

}  // namespace ondrel::commands
