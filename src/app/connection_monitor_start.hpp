#pragma once
// Starts the connection monitor once, for the life of the process, over the application's
// connection manager, its profile store and its page events.

#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/state_registry.hpp"

namespace ondrel::app {

// Does nothing when the registry has no connection manager or no profile store.
void start_connection_monitor(const commands::CommandContext& context, const commands::StateRegistry& states);

}  // namespace ondrel::app
