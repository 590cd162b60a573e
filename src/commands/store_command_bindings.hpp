#pragma once
// The metadata-store commands: settings, workspace tab state, SQL files and documents, catalog
// snapshots and secure storage.

#include <array>

#include "commands/dispatch_table.hpp"

namespace ondrel::commands {

inline constexpr std::array<CommandBinding, 0> kStoreCommandBindings{};

}  // namespace ondrel::commands
