#pragma once
// What one SQLite editor run takes and answers: the plan's statements with their bound
// parameters, the result batches it streams, the result of each statement and the failure of a run.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/result_values/sql_column_metadata.hpp"
#include "core/result_values/sql_value.hpp"
#include "core/sql_parameters/sql_parameter_types.hpp"

namespace ondrel::sqlite {

using result_values::SqlColumnMetadata;
using result_values::SqlValue;
using SqlRow = std::vector<SqlValue>;

struct SqliteRunStatement {
  std::string statement_id;
  std::string sql;
  std::vector<sql_parameters::SqlParameterReference> parameters;  // with the values bound to them
  std::uint64_t start_offset = 0;  // UTF-16 code units of the editor text
  std::uint64_t end_offset = 0;
};

// One batch of rows of one result set. The job's id and generation are the sink's to add.
struct SqliteResultBatch {
  std::string statement_id;
  std::string result_set_id;
  std::uint64_t sequence = 0;    // 1 for the run's first batch
  std::uint64_t row_offset = 0;  // rows of this result set sent before this batch
  std::uint64_t start_offset = 0;
  std::uint64_t end_offset = 0;
  std::vector<SqlColumnMetadata> columns;  // name and declared type
  std::vector<SqlRow> rows;
};

// Where a run's batches go: the page's run channel, a callback or a queue. Called on the run's
// blocking worker.
class SqliteResultSink {
 public:
  virtual ~SqliteResultSink() = default;
  // False when the receiver has gone: the batch was not delivered.
  virtual bool send(SqliteResultBatch batch) = 0;
};

struct SqliteResultSet {
  std::string result_set_id;  // the statement id and ":result-1"
  std::vector<SqlColumnMetadata> columns;
};

enum class SqliteStatementStatus : std::uint8_t { completed, failed, skipped };

// Where SQLite placed an error inside the statement: its text and the 1-based character position.
struct SqliteErrorDetail {
  std::string message;
  std::uint64_t position = 0;
};

struct SqliteStatementResult {
  SqliteStatementStatus status = SqliteStatementStatus::completed;
  std::string statement_id;
  std::uint64_t start_offset = 0;
  std::uint64_t end_offset = 0;
  std::uint64_t elapsed_ms = 0;
  std::uint64_t rows_affected = 0;
  std::vector<std::string> columns;
  std::vector<SqliteResultSet> result_sets;
  std::optional<std::string> message;  // failed and skipped statements
  std::optional<SqliteErrorDetail> detail;
};

struct SqliteRunSuccess {
  std::vector<SqliteStatementResult> statements;
  std::uint64_t last_sequence = 0;
  bool row_limit_reached = false;
};

struct EditorRunFailure {
  static EditorRunFailure with_message(std::string text) {
    EditorRunFailure failure;
    failure.message = std::move(text);
    return failure;
  }

  std::string message;
  std::vector<SqliteStatementResult> statements;
  std::optional<SqliteErrorDetail> detail;
  bool cancelled = false;
  bool discard_connection = false;
  std::uint64_t last_sequence = 0;
  bool row_limit_reached = false;
};

// The texts of a run's own failures.
inline constexpr const char* kEditorConnectionExpired = "Editor connection expired. Reconnect before running another query.";
inline constexpr const char* kConnectionLockedRun = "Connection is locked.";
inline constexpr const char* kSinkClosed = "Query output could not reach the editor. Reconnect and verify any write outcome.";
inline constexpr const char* kCancelRollbackFailed = "Cancellation rollback failed. Reconnect and verify the write outcome.";
inline constexpr const char* kSkippedAfterFailure = "Skipped after a previous statement failed.";

}  // namespace ondrel::sqlite
