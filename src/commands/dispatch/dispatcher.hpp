#pragma once
// The one entry for every page command: finds the command by its exact name and runs it, on the
// calling thread when synchronous, as one spawned task when asynchronous. It keeps no state
// between calls and decides nothing for any feature.

#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/dispatch_table.hpp"

namespace ondrel::commands {

// The binding for exactly `name` (byte for byte, no trimming), or null. Allocates nothing.
const CommandBinding* find_command(const DispatchView& table, std::string_view name) noexcept;

// True when the name is registered: the call has been answered (synchronous) or will be answered
// by its task (asynchronous). False when it is unknown: the call is released unanswered and the
// shell answers "Command NAME not found".
bool dispatch_command(const DispatchView& table, CommandCall&& call);

// The same over the application's registered commands.
bool dispatch_command(CommandCall&& call);

// The text with which a task's call is rejected when its body faults instead of answering.
std::string command_fault_text(std::string_view command);

}  // namespace ondrel::commands
