#include "commands/window/native_menu_commands.hpp"

namespace ondrel::commands {

void set_native_menu_command(CommandCall& call, const NativeMenuModel& /*model*/, AppHandle* /*app*/) {
  call.resolve(Json(nullptr));
}

}  // namespace ondrel::commands
