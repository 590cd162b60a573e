#pragma once
// The explicit-transaction commands: beginning, committing and rolling back a transaction of an
// editor, its mode and state, and what the page reports about the statements run inside it.

#include <array>

#include "commands/dispatch/command_binding.hpp"

namespace ondrel::commands {

inline constexpr std::array<CommandBinding, 0> kTransactionCommandBindings{};

}  // namespace ondrel::commands
