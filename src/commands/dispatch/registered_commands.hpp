#pragma once
// The commands whose bodies exist, as the dispatcher matches them. A catalogue command missing
// here is answered like an unknown name.

#include "commands/dispatch/dispatch_table.hpp"

namespace ondrel::commands {

DispatchView registered_commands() noexcept;

}  // namespace ondrel::commands
