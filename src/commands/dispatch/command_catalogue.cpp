#include "commands/dispatch/command_catalogue.hpp"

#include "commands/dispatch/command_catalogue_entries.hpp"

namespace ondrel::commands {

std::span<const CommandSpec> command_catalogue() noexcept { return catalogue_entries::kCatalogue; }

}  // namespace ondrel::commands
