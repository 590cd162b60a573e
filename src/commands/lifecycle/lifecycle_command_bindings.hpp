#pragma once
// The commands that end the application's life.

#include <array>

#include "commands/dispatch/command_binding.hpp"
#include "commands/lifecycle/close_application.hpp"

namespace ondrel::commands {

inline constexpr std::array kLifecycleCommandBindings{
    async_binding<kCloseApplicationParameters, close_application_command>("close_application"),
};

}  // namespace ondrel::commands
