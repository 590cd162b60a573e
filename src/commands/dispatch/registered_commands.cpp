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

// One list per command family, in the family's folder. Each binding is checked against the
// catalogue as it is compiled, and the table when it is built (lengths, duplicates, kinds).
constexpr auto kTable = make_dispatch_table(join_bindings(kConnectionCommandBindings, kSqlCommandBindings,
                                                          kTransactionCommandBindings, kStoreCommandBindings,
                                                          kWindowCommandBindings, kLifecycleCommandBindings));

}  // namespace

DispatchView registered_commands() noexcept { return kTable.view(); }

}  // namespace ondrel::commands
