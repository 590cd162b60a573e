#pragma once
// The commands that end the application's life.

#include <array>

#include "commands/dispatch/dispatch_table.hpp"
#include "commands/lifecycle/close_application.hpp"

namespace ondrel::commands {

inline constexpr std::array<CommandBinding, 1> kLifecycleCommandBindings{
    async_binding("close_application", close_application),
};

}  // namespace ondrel::commands
