#include "commands/window/native_menu_commands.hpp"

#include <utility>

#include "commands/dispatch/command_parameters.hpp"
#include "commands/window/native_menu_model.hpp"

namespace ondrel::commands {

void set_native_menu_command(CommandCall& call) {
  auto decoded = decode_parameters(call, json_arg<NativeMenuModel>("model"), app_arg());
  if (!decoded) return call.reject_text(std::move(decoded).error());
  call.resolve(Json(nullptr));
}

}  // namespace ondrel::commands
