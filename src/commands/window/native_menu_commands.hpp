#pragma once
// The page's own menu model: checked, then left without effect (the built-in menu stays).

#include "commands/dispatch/command_call.hpp"
#include "commands/dispatch/command_parameters.hpp"
#include "commands/window/native_menu_model.hpp"

namespace ondrel::commands {

inline constexpr auto kSetNativeMenuParameters = parameters(json_arg<NativeMenuModel>("model"), app_arg());
void set_native_menu_command(CommandCall& call, const NativeMenuModel& model, AppHandle* app);

}  // namespace ondrel::commands
