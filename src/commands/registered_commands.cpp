#include "commands/registered_commands.hpp"

#include "commands/binding_lists.hpp"
#include "commands/lifecycle_command_bindings.hpp"
#include "commands/store_command_bindings.hpp"
#include "commands/window_command_bindings.hpp"

namespace ondrel::commands {
namespace {

// One list per command family. The table is checked when it is built (lengths, duplicates,
// kinds); the command tests check every binding against the catalogue.
constexpr auto kTable = make_dispatch_table(join_bindings(kStoreCommandBindings, kWindowCommandBindings, kLifecycleCommandBindings));

}  // namespace

DispatchView registered_commands() noexcept { return kTable.view(); }

}  // namespace ondrel::commands
