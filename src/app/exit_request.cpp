#include "app/exit_request.hpp"

#include "app/app_config.hpp"
#include "commands/lifecycle/exit_steps.hpp"

namespace ondrel::app {

bool prevent_exit(platform::Shell& shell, const commands::CommandContext& context) {
  if (!shell.has_window(main_window_label)) return false;
  return commands::handle_exit_requested(context);
}

}  // namespace ondrel::app
