#pragma once
// Reading an editor's transaction status from its engine while its run permit is held. A lost or
// failing connection shows up as a status (disconnected or uncertain), never as an error; a probe
// that loses the connection or runs out of time retires it.

#include <asio/awaitable.hpp>

#include "core/connections/editor_run_permit.hpp"
#include "core/connections/sql_transaction.hpp"

namespace ondrel::connections {

// The MySQL status as the connection reports it; when that reads uncertain and a connection is
// there, "DO 0" (3 seconds) refreshes the server's report and the status is read again.
asio::awaitable<SqlTransactionStatus> ping_mysql_editor(EditorRunPermit& permit);

// "SELECT @@TRANCOUNT, XACT_STATE()" (3 seconds): XACT_STATE -1 failed transaction, else
// @@TRANCOUNT 0 idle, 1 or more in transaction. No client: disconnected, nothing stored. A time-out
// resynchronises the client (retired when that fails); a lost connection retires it. The answer
// is stored as the editor's tracked status.
asio::awaitable<SqlTransactionStatus> query_sqlserver_transaction_state(EditorRunPermit& permit);

}  // namespace ondrel::connections
