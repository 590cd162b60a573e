#include "core/connections/editor_status_reads.hpp"

#include <chrono>
#include <string>

namespace ondrel::connections {

namespace {
constexpr auto kStatusProbeLimit = std::chrono::seconds(3);
}

asio::awaitable<SqlTransactionStatus> ping_mysql_editor(EditorRunPermit& permit) {
  auto& session = *permit.session().mysql();
  auto status = read_mysql_editor_status(session, permit.mysql());
  auto* connection = permit.mysql();
  if (status != SqlTransactionStatus::uncertain || connection == nullptr) co_return status;

  std::string probe = "DO 0";
  session.note_statement_verb(*connection, probe);
  permit.statement_sent();
  auto limits = Limits::within(kStatusProbeLimit);
  auto outcome = co_await connection->execute(probe, limits);
  if (outcome || outcome.error().answered()) {
    permit.statement_answered();
  } else {
    permit.retire();
  }
  co_return read_mysql_editor_status(session, permit.mysql());
}

asio::awaitable<SqlTransactionStatus> query_sqlserver_transaction_state(EditorRunPermit& permit) {
  auto& session = *permit.session().sqlserver();
  auto* client = permit.sqlserver();
  if (client == nullptr) co_return SqlTransactionStatus::disconnected;

  permit.statement_sent();
  auto limits = Limits::within(kStatusProbeLimit);
  auto counters = co_await client->read_transaction_counters(limits);
  auto status = SqlTransactionStatus::uncertain;
  if (counters) {
    permit.statement_answered();
    if (counters->xact_state == -1) {
      status = SqlTransactionStatus::failed_transaction;
    } else if (counters->trancount == 0) {
      status = SqlTransactionStatus::idle;
    } else if (counters->trancount && *counters->trancount >= 1) {
      status = SqlTransactionStatus::in_transaction;
    }
  } else if (counters.error().answered()) {
    permit.statement_answered();
  } else if (counters.error().kind == StatementFailure::Kind::timed_out && co_await client->resync()) {
    permit.statement_answered();
  } else {
    permit.retire();
    status = SqlTransactionStatus::disconnected;
  }
  session.set_tracked_status(status);
  co_return status;
}

}  // namespace ondrel::connections
