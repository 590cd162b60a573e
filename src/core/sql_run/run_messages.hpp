#pragma once
// The four messages a running SQL job sends to the page (a result batch, many times, and exactly
// one of complete, failed or cancelled) and their JSON payloads. Keys are written in a fixed order
// that the page relies on.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "base/expected.hpp"
#include "core/result_values/sql_column_metadata.hpp"
#include "core/result_values/sql_value.hpp"

namespace ondrel::sql_run {

inline constexpr std::uint16_t kSqlRunProtocolVersion = 2;

using result_values::SqlColumnMetadata;
using result_values::SqlValue;
using result_values::SqlValueKind;

using SqlRow = std::vector<SqlValue>;

struct SqlQueryBatch {
  std::string job_id;
  std::string generation;
  std::string statement_id;
  std::string result_set_id;  // see result_set_id()
  std::uint64_t sequence = 0;
  std::uint64_t row_offset = 0;
  std::uint64_t start_offset = 0;  // UTF-16 code units of the editor text
  std::uint64_t end_offset = 0;
  std::vector<std::string> columns;
  std::vector<SqlColumnMetadata> column_metadata;
  std::vector<SqlRow> values;
};

// Every field absent is written as null; the whole record is left out when there are no details.
struct SqlStatementError {
  std::optional<std::string> code;
  std::optional<std::string> severity;
  std::optional<std::string> detail;
  std::optional<std::string> hint;
  std::optional<std::string> context;
  std::optional<std::uint32_t> position;  // 1-based character within the statement
  std::optional<std::uint64_t> offset;    // UTF-16 code units of the editor text
  friend bool operator==(const SqlStatementError&, const SqlStatementError&) = default;
};

struct SqlResultSet {
  std::string result_set_id;
  std::vector<SqlColumnMetadata> columns;
};

inline constexpr std::uint8_t kStatementCompleted = 0;
inline constexpr std::uint8_t kStatementFailed = 1;
inline constexpr std::uint8_t kStatementSkipped = 2;  // and every higher status byte

struct SqlStatementResult {
  std::string statement_id;
  std::uint64_t start_offset = 0;
  std::uint64_t end_offset = 0;
  std::uint8_t status = kStatementCompleted;
  std::uint64_t elapsed_ms = 0;
  std::optional<std::uint64_t> rows_affected;
  std::vector<std::string> columns;
  std::vector<std::vector<std::optional<std::string>>> rows;
  std::vector<SqlResultSet> result_sets;
  std::vector<std::string> notices;
  std::optional<std::string> message;
  std::optional<SqlStatementError> error;
};

// Complete and cancelled.
struct SqlQueryCompletion {
  std::string job_id;
  std::string generation;
  std::uint64_t sequence = 0;
  std::uint64_t elapsed_ms = 0;
  std::vector<SqlStatementResult> statements;
  bool row_limit_reached = false;
  bool row_limit_stopped_on_server = false;
};

struct SqlQueryFailure {
  std::string job_id;
  std::string generation;
  std::uint64_t sequence = 0;
  std::uint64_t elapsed_ms = 0;
  std::string message;
  std::vector<SqlStatementResult> statements;
  bool row_limit_reached = false;
  bool row_limit_stopped_on_server = false;
};

enum class SqlQueryEventKind : std::uint8_t { batch, complete, failed, cancelled };

struct SqlQueryEvent {
  SqlQueryEventKind kind;
  std::variant<SqlQueryBatch, SqlQueryCompletion, SqlQueryFailure> payload;

  static SqlQueryEvent batch(SqlQueryBatch b) { return {SqlQueryEventKind::batch, std::move(b)}; }
  static SqlQueryEvent complete(SqlQueryCompletion c) { return {SqlQueryEventKind::complete, std::move(c)}; }
  static SqlQueryEvent failed(SqlQueryFailure f) { return {SqlQueryEventKind::failed, std::move(f)}; }
  static SqlQueryEvent cancelled(SqlQueryCompletion c) { return {SqlQueryEventKind::cancelled, std::move(c)}; }
};

// The statement id, ":result-" and the result set's 1-based number within the statement.
std::string result_set_id(std::string_view statement_id, std::uint64_t number);

// "sql-query-batch", "sql-query-complete", "sql-query-failed", "sql-query-cancelled".
std::string_view sql_query_event_name(SqlQueryEventKind kind) noexcept;
// "batch", "complete", "failed", "cancelled": the "event" of a channel message.
std::string_view sql_run_message_event(SqlQueryEventKind kind) noexcept;

struct PayloadError {
  std::string message;
};

// The payload object of the event transport (batches with their values as SqlValue objects).
Expected<std::string, PayloadError> event_payload_text(const SqlQueryEvent& event);
// {"event":...,"payload":...} for the page channel; a batch uses its compact form there.
Expected<std::string, PayloadError> sql_run_message_text(const SqlQueryEvent& event);

// The compact payload of a batch: "kinds" and "cells" in place of "values".
Expected<std::string, PayloadError> compact_batch_payload_text(const SqlQueryBatch& batch);

// One letter per column: the kind of the first text, number or json value in that column
// ("t", "n", "j"); "t" where the column holds none.
std::string compact_column_kinds(std::size_t column_count, const std::vector<SqlRow>& rows);

}  // namespace ondrel::sql_run
