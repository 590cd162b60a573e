#include "commands/dispatch/registered_commands.hpp"

#include "commands/connections/connection_command_bindings.hpp"
#include "commands/dispatch/binding_lists.hpp"
#include "commands/lifecycle/lifecycle_command_bindings.hpp"
#include "commands/sql/sql_command_bindings.hpp"
#include "commands/store/store_command_bindings.hpp"
#include "commands/transactions/transaction_command_bindings.hpp"
#include "commands/window/window_command_bindings.hpp"

namespace ondrel::commands {
namespace {

// One list per command family, in the family's folder. The table is checked when it is built
// (lengths, duplicates, kinds); the command tests check every binding against the catalogue.
constexpr auto kTable = make_dispatch_table(join_bindings(kConnectionCommandBindings, kSqlCommandBindings,
                                                          kTransactionCommandBindings, kStoreCommandBindings,
                                                          kWindowCommandBindings, kLifecycleCommandBindings));

}  // namespace

DispatchView registered_commands() noexcept { return kTable.view(); }

}  // namespace ondrel::commands
