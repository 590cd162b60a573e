#pragma once
// The page's own menu model: checked, then left without effect (the built-in menu stays).

#include "commands/dispatch/command_call.hpp"

namespace ondrel::commands {

void set_native_menu_command(CommandCall& call);

}  // namespace ondrel::commands
