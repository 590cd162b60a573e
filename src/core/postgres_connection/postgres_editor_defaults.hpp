#pragma once
// The editor's choices as settings of its PostgreSQL session: the default schema as the search
// path and the time limit as the statement timeout. Each session remembers what it last applied,
// so an unchanged setting costs no exchange; a value applied inside a transaction is sent again
// on the first call outside one, since a rollback may have undone it.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <asio/awaitable.hpp>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "core/connections/postgres_session.hpp"
#include "core/connections/session_setting_state.hpp"
#include "core/connections/sql_transaction.hpp"

namespace ondrel::postgres_connection {

inline constexpr std::string_view kSchemaListSql =
    "\nSELECT namespace.nspname\nFROM pg_catalog.pg_namespace AS namespace\n"
    "WHERE namespace.nspname OPERATOR(pg_catalog.<>) 'pg_catalog'\n"
    "  AND namespace.nspname OPERATOR(pg_catalog.<>) 'information_schema'\n"
    "  AND namespace.nspname OPERATOR(pg_catalog.!~~) 'pg_toast%'\n"
    "  AND namespace.nspname OPERATOR(pg_catalog.!~~) 'pg_temp%'\nORDER BY namespace.nspname\n";
inline constexpr std::string_view kSearchPathResetSql = "SET search_path TO DEFAULT";
inline constexpr std::string_view kStatementTimeoutResetSql = "SET statement_timeout TO DEFAULT";

// How long the settings' own statements may take.
inline constexpr std::chrono::seconds kSettingStatementLimit{15};

// The statement to send now for one setting, or none: `requested` (none: the server default)
// against what the state holds, sent again when it was applied inside a transaction and the
// editor is now outside one.
std::optional<std::string> setting_statement_to_send(const connections::SessionSettingState& state,
                                                     const std::optional<std::string>& requested,
                                                     std::string_view reset, bool in_transaction);
// The state after `sent` was applied.
connections::SessionSettingState record_applied_setting(std::string sent, std::string_view reset,
                                                        bool in_transaction);

// "SET statement_timeout = n" with the limit in whole milliseconds, at least 1 and at most
// 2147483647 (the server's largest).
std::string statement_timeout_statement(std::chrono::nanoseconds limit);

// Sends the setting's statement when it is due and records it. A refused statement leaves the
// state as it was (the next call sends it again) and fails with the server's message: the editor
// must not run under a setting it did not get.
asio::awaitable<Expected<void, AppError>> apply_session_setting_if_changed(
    connections::DatabaseSession& session, connections::SessionSettingCell& cell,
    std::optional<std::string> requested, std::string_view reset, bool in_transaction);

// Applies the editor's default schema and time limit before its SQL runs. `transaction_status` is
// the editor's transaction status, none when it has no transaction record; in a failed
// transaction nothing can be set and nothing is sent. A default schema that no longer exists
// fails with sql_schema_not_found; a failed schema list or SET fails with the server's message.
asio::awaitable<Expected<void, AppError>> apply_postgres_editor_defaults(
    connections::DatabaseSession& session, std::optional<std::string> default_schema,
    std::optional<std::chrono::nanoseconds> statement_timeout,
    std::optional<connections::SqlTransactionStatus> transaction_status);

// True only when the session's side connection reads, within 3 seconds, that the session's
// backend holds no transaction id (it has written nothing in its current transaction).
asio::awaitable<bool> is_backend_transaction_idle(const connections::DatabaseSession& session);

}  // namespace ondrel::postgres_connection
