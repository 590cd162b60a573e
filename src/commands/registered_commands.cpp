#include "commands/registered_commands.hpp"

namespace ondrel::commands {
namespace {

// One line per command whose body exists: sync_binding(name, handler) or
// async_binding(name, handler). The table is checked when it is built (lengths, duplicates, kinds);
// the command tests check every line against the catalogue.
constexpr std::array<CommandBinding, 0> kBindings{};

constexpr auto kTable = make_dispatch_table(kBindings);

}  // namespace

DispatchView registered_commands() noexcept { return kTable.view(); }

}  // namespace ondrel::commands
