#include "core/sql_run/run_messages.hpp"

#include "core/result_values/json_text_writer.hpp"

namespace ondrel::sql_run {
namespace {

using result_values::JsonTextWriter;

void write_optional_unsigned(JsonTextWriter& out, const std::optional<std::uint64_t>& value) {
  if (value) {
    out.unsigned_number(*value);
  } else {
    out.null();
  }
}

void write_strings(JsonTextWriter& out, const std::vector<std::string>& texts) {
  out.begin_array();
  for (const std::string& text : texts) out.string(text);
  out.end_array();
}

// The keys a batch has in both forms, up to and including "columnMetadata".
void write_batch_head(JsonTextWriter& out, const SqlQueryBatch& batch) {
  out.key("protocolVersion");
  out.unsigned_number(kSqlRunProtocolVersion);
  out.key("jobId");
  out.string(batch.job_id);
  out.key("generation");
  out.string(batch.generation);
  out.key("statementId");
  out.string(batch.statement_id);
  out.key("resultSetId");
  out.string(batch.result_set_id);
  out.key("sequence");
  out.unsigned_number(batch.sequence);
  out.key("rowOffset");
  out.unsigned_number(batch.row_offset);
  out.key("startOffset");
  out.unsigned_number(batch.start_offset);
  out.key("endOffset");
  out.unsigned_number(batch.end_offset);
  out.key("columns");
  write_strings(out, batch.columns);
  out.key("columnMetadata");
  out.begin_array();
  for (const SqlColumnMetadata& column : batch.column_metadata) column.write_json(out);
  out.end_array();
}

void write_event_batch(JsonTextWriter& out, const SqlQueryBatch& batch) {
  out.begin_object();
  write_batch_head(out, batch);
  out.key("values");
  out.begin_array();
  for (const SqlRow& row : batch.values) {
    out.begin_array();
    for (const SqlValue& value : row) value.write_json(out);
    out.end_array();
  }
  out.end_array();
  out.end_object();
}

// A value whose kind differs from its column's letter carries its own letter.
void write_tagged(JsonTextWriter& out, std::string_view tag, const std::string& text) {
  out.begin_object();
  out.key(tag);
  out.string(text);
  out.end_object();
}

void write_compact_cell(JsonTextWriter& out, const SqlValue& value, char column_kind) {
  switch (value.kind()) {
    case SqlValueKind::null: return out.null();
    case SqlValueKind::boolean: return out.boolean(value.boolean_value());
    case SqlValueKind::text: return column_kind == 't' ? out.string(value.text()) : write_tagged(out, "t", value.text());
    case SqlValueKind::number: return column_kind == 'n' ? out.string(value.text()) : write_tagged(out, "n", value.text());
    case SqlValueKind::json: return column_kind == 'j' ? out.string(value.text()) : write_tagged(out, "j", value.text());
    case SqlValueKind::unavailable: return write_tagged(out, "u", value.text());
  }
}

void write_compact_batch(JsonTextWriter& out, const SqlQueryBatch& batch) {
  const std::string kinds = compact_column_kinds(batch.columns.size(), batch.values);
  out.begin_object();
  write_batch_head(out, batch);
  out.key("kinds");
  out.string(kinds);
  out.key("cells");
  out.begin_array();
  for (const SqlRow& row : batch.values) {
    out.begin_array();
    for (std::size_t i = 0; i < row.size(); ++i) write_compact_cell(out, row[i], i < kinds.size() ? kinds[i] : 't');
    out.end_array();
  }
  out.end_array();
  out.end_object();
}

void write_statement_error(JsonTextWriter& out, const SqlStatementError& error) {
  out.begin_object();
  out.key("code");
  out.optional_string(error.code);
  out.key("severity");
  out.optional_string(error.severity);
  out.key("detail");
  out.optional_string(error.detail);
  out.key("hint");
  out.optional_string(error.hint);
  out.key("context");
  out.optional_string(error.context);
  out.key("position");
  write_optional_unsigned(out, error.position ? std::optional<std::uint64_t>(*error.position) : std::nullopt);
  out.key("offset");
  write_optional_unsigned(out, error.offset);
  out.end_object();
}

std::string_view status_name(std::uint8_t status) {
  if (status == kStatementCompleted) return "completed";
  if (status == kStatementFailed) return "failed";
  return "skipped";
}

void write_statement_result(JsonTextWriter& out, const SqlStatementResult& result) {
  out.begin_object();
  out.key("statementId");
  out.string(result.statement_id);
  out.key("startOffset");
  out.unsigned_number(result.start_offset);
  out.key("endOffset");
  out.unsigned_number(result.end_offset);
  out.key("status");
  out.string(status_name(result.status));
  out.key("elapsedMs");
  out.unsigned_number(result.elapsed_ms);
  out.key("rowsAffected");
  write_optional_unsigned(out, result.rows_affected);
  out.key("columns");
  write_strings(out, result.columns);
  out.key("rows");
  out.begin_array();
  for (const auto& row : result.rows) {
    out.begin_array();
    for (const auto& cell : row) out.optional_string(cell);
    out.end_array();
  }
  out.end_array();
  out.key("resultSets");
  out.begin_array();
  for (const SqlResultSet& set : result.result_sets) {
    out.begin_object();
    out.key("resultSetId");
    out.string(set.result_set_id);
    out.key("columns");
    out.begin_array();
    for (const SqlColumnMetadata& column : set.columns) column.write_json(out);
    out.end_array();
    out.end_object();
  }
  out.end_array();
  out.key("notices");
  write_strings(out, result.notices);
  out.key("message");
  out.optional_string(result.message);
  if (result.error) {
    out.key("error");
    write_statement_error(out, *result.error);
  }
  out.end_object();
}

void write_end_head(JsonTextWriter& out, const std::string& job_id, const std::string& generation,
                    std::uint64_t sequence, std::uint64_t elapsed_ms) {
  out.key("protocolVersion");
  out.unsigned_number(kSqlRunProtocolVersion);
  out.key("jobId");
  out.string(job_id);
  out.key("generation");
  out.string(generation);
  out.key("sequence");
  out.unsigned_number(sequence);
  out.key("elapsedMs");
  out.unsigned_number(elapsed_ms);
}

void write_end_tail(JsonTextWriter& out, const std::vector<SqlStatementResult>& statements, bool row_limit_reached,
                    bool row_limit_stopped_on_server) {
  out.key("statements");
  out.begin_array();
  for (const SqlStatementResult& result : statements) write_statement_result(out, result);
  out.end_array();
  out.key("rowLimitReached");
  out.boolean(row_limit_reached);
  out.key("rowLimitStoppedOnServer");
  out.boolean(row_limit_stopped_on_server);
}

void write_completion(JsonTextWriter& out, const SqlQueryCompletion& completion) {
  out.begin_object();
  write_end_head(out, completion.job_id, completion.generation, completion.sequence, completion.elapsed_ms);
  write_end_tail(out, completion.statements, completion.row_limit_reached, completion.row_limit_stopped_on_server);
  out.end_object();
}

void write_failure(JsonTextWriter& out, const SqlQueryFailure& failure) {
  out.begin_object();
  write_end_head(out, failure.job_id, failure.generation, failure.sequence, failure.elapsed_ms);
  out.key("message");
  out.string(failure.message);
  write_end_tail(out, failure.statements, failure.row_limit_reached, failure.row_limit_stopped_on_server);
  out.end_object();
}

void write_payload(JsonTextWriter& out, const SqlQueryEvent& event, bool compact_batch) {
  if (const auto* batch = std::get_if<SqlQueryBatch>(&event.payload)) {
    if (compact_batch) {
      write_compact_batch(out, *batch);
    } else {
      write_event_batch(out, *batch);
    }
  } else if (const auto* completion = std::get_if<SqlQueryCompletion>(&event.payload)) {
    write_completion(out, *completion);
  } else {
    write_failure(out, std::get<SqlQueryFailure>(event.payload));
  }
}

std::size_t batch_reserve(const SqlQueryEvent& event) {
  // Most batches are cut near the cost limit; reserving up front saves regrowing a large buffer.
  return std::holds_alternative<SqlQueryBatch>(event.payload) ? 64 * 1024 : 512;
}

Expected<std::string, PayloadError> finish(JsonTextWriter&& out) {
  if (!out.ok()) return Unexpected(PayloadError{"the payload holds text that is not valid UTF-8"});
  return std::move(out).take();
}

}  // namespace

std::string result_set_id(std::string_view statement_id, std::uint64_t number) {
  return std::string(statement_id) + ":result-" + std::to_string(number);
}

std::string_view sql_query_event_name(SqlQueryEventKind kind) noexcept {
  switch (kind) {
    case SqlQueryEventKind::batch: return "sql-query-batch";
    case SqlQueryEventKind::complete: return "sql-query-complete";
    case SqlQueryEventKind::failed: return "sql-query-failed";
    case SqlQueryEventKind::cancelled: return "sql-query-cancelled";
  }
  return "sql-query-failed";
}

std::string_view sql_run_message_event(SqlQueryEventKind kind) noexcept {
  switch (kind) {
    case SqlQueryEventKind::batch: return "batch";
    case SqlQueryEventKind::complete: return "complete";
    case SqlQueryEventKind::failed: return "failed";
    case SqlQueryEventKind::cancelled: return "cancelled";
  }
  return "failed";
}

std::string compact_column_kinds(std::size_t column_count, const std::vector<SqlRow>& rows) {
  std::string kinds(column_count, '\0');
  std::size_t empty = column_count;
  for (const SqlRow& row : rows) {
    if (empty == 0) break;
    for (std::size_t i = 0; i < column_count && i < row.size(); ++i) {
      if (kinds[i] != '\0') continue;
      char letter = '\0';
      switch (row[i].kind()) {
        case SqlValueKind::text: letter = 't'; break;
        case SqlValueKind::number: letter = 'n'; break;
        case SqlValueKind::json: letter = 'j'; break;
        default: break;
      }
      if (letter != '\0') {
        kinds[i] = letter;
        --empty;
      }
    }
  }
  for (char& k : kinds) {
    if (k == '\0') k = 't';
  }
  return kinds;
}

Expected<std::string, PayloadError> compact_batch_payload_text(const SqlQueryBatch& batch) {
  JsonTextWriter out(64 * 1024);
  write_compact_batch(out, batch);
  return finish(std::move(out));
}

Expected<std::string, PayloadError> event_payload_text(const SqlQueryEvent& event) {
  JsonTextWriter out(batch_reserve(event));
  write_payload(out, event, false);
  return finish(std::move(out));
}

Expected<std::string, PayloadError> sql_run_message_text(const SqlQueryEvent& event) {
  JsonTextWriter out(batch_reserve(event));
  out.begin_object();
  out.key("event");
  out.string(sql_run_message_event(event.kind));
  out.key("payload");
  write_payload(out, event, true);
  out.end_object();
  return finish(std::move(out));
}

}  // namespace ondrel::sql_run
