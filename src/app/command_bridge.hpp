#pragma once
// The route of every page call: the grant table decides first; then the shell's own module
// commands run against the shell, and the application's commands go to the application's handler
// (the command dispatcher), which answers "not found" by returning false.

#include <functional>

#include "platform/shell.hpp"

namespace ondrel::app {

using ApplicationCommands = std::function<bool(const platform::BridgeCall& call, platform::BridgeReply& reply)>;

// The shell must outlive the handler it is given.
platform::Shell::CommandHandler make_command_bridge(platform::Shell& shell, ApplicationCommands application);

}  // namespace ondrel::app
