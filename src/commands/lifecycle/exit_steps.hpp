#pragma once
// The end of the process: the shell's exit request is refused until the page has approved quitting,
// and once the event loop has ended the last writes get a bounded time before the store is
// checkpointed.

#include <chrono>
#include <functional>
#include <vector>

#include <asio/awaitable.hpp>

#include "commands/dispatch/command_call.hpp"

namespace ondrel::commands {

inline constexpr std::chrono::milliseconds kExitStepsLimit{3500};
inline constexpr const char* kExitEventName = "request-application-quit";

// One exit step; it runs as its own task on the runtime and is abandoned at the limit.
using ExitStep = std::function<asio::awaitable<void>(const CommandContext& context)>;

// The shell's exit-requested event: true when the exit is prevented ("request-application-quit" emitted).
bool handle_exit_requested(const CommandContext& context);

// The exit steps of this build: waiting for the last workspace saves and the store work behind them.
std::vector<ExitStep> default_exit_steps();

// The exit event: the exit steps under 3.5 s, then the store checkpoint.
void run_exit_steps(const CommandContext& context);
// The same with another list of steps and limit (tests add a slow step).
void run_exit_steps(const CommandContext& context, std::vector<ExitStep> steps,
                    std::chrono::milliseconds limit = kExitStepsLimit);

}  // namespace ondrel::commands
