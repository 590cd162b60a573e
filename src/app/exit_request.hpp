#pragma once
// The shell's exit request: held back (and the page asked) until the page has approved quitting,
// except when window "main" is already gone. Then no page is left to ask, and holding the exit
// back would leave a process running that the user can neither see nor close.

#include "commands/dispatch/command_call.hpp"
#include "platform/shell.hpp"

namespace ondrel::app {

// True when the exit is prevented. Runs on the event loop.
bool prevent_exit(platform::Shell& shell, const commands::CommandContext& context);

}  // namespace ondrel::app
