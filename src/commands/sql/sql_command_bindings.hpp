#pragma once
// The SQL run commands: preparing a statement, running it with its results streamed to the page,
// cancelling a run and acknowledging what the page has received.

#include <array>

#include "commands/dispatch/command_binding.hpp"

namespace ondrel::commands {

inline constexpr std::array<CommandBinding, 0> kSqlCommandBindings{};

}  // namespace ondrel::commands
