#include "core/sql_run/sql_event_sink.hpp"

namespace ondrel::sql_run {

Expected<void, std::string> SqlEventSink::send(const SqlQueryEvent& event) const {
  if (channel_) {
    auto text = sql_run_message_text(event);
    if (!text) return Unexpected("the SQL run message could not be written: " + text.error().message);
    return channel_(std::move(*text));
  }
  auto payload = event_payload_text(event);
  if (!payload) return Unexpected("the SQL run message could not be written: " + payload.error().message);
  if (!emit_) return Unexpected(std::string("the SQL run has no way to reach the page"));
  return emit_(sql_query_event_name(event.kind), *payload);
}

Expected<void, std::string> SqlEventSink::send_batch(SqlQueryBatch batch) const {
  return send(SqlQueryEvent::batch(std::move(batch)));
}

Expected<void, std::string> SqlEventSink::send_complete(SqlQueryCompletion completion) const {
  return send(SqlQueryEvent::complete(std::move(completion)));
}

Expected<void, std::string> SqlEventSink::send_failed(SqlQueryFailure failure) const {
  return send(SqlQueryEvent::failed(std::move(failure)));
}

Expected<void, std::string> SqlEventSink::send_cancelled(SqlQueryCompletion completion) const {
  return send(SqlQueryEvent::cancelled(std::move(completion)));
}

}  // namespace ondrel::sql_run
