#pragma once
// The window and application commands: title, zoom, folders, the native menu, the window reveal
// and closing the application.

#include <array>

#include "commands/dispatch_table.hpp"

namespace ondrel::commands {

inline constexpr std::array<CommandBinding, 0> kWindowCommandBindings{};

}  // namespace ondrel::commands
