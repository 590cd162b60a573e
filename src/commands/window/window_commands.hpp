#pragma once
// Commands the page calls for its own window: the title, the title-bar zoom and the first reveal.

#include "commands/dispatch/command_call.hpp"

namespace ondrel::commands {

void set_title_bar_zoom_command(CommandCall& call);
void set_window_title_command(CommandCall& call);
void reveal_main_window_command(CommandCall& call);

}  // namespace ondrel::commands
