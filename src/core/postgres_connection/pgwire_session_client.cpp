#include "core/postgres_connection/pgwire_session_client.hpp"

#include <utility>

#include <asio/co_spawn.hpp>
#include <asio/detached.hpp>
#include <asio/post.hpp>
#include <asio/redirect_error.hpp>
#include <asio/steady_timer.hpp>
#include <asio/use_awaitable.hpp>

#include "core/runtime/async_mutex.hpp"

namespace ondrel::postgres_connection {

// Everything below is shared with the watch and the running operations; they may outlive the
// client object by the time it takes them to notice the abort.
struct PgwireSessionClient::State {
  State(std::unique_ptr<pgwire::Connection> connection, asio::any_io_executor strand)
      : connection(std::move(connection)), strand(std::move(strand)), watch_timer(this->strand) {}

  std::unique_ptr<pgwire::Connection> connection;  // touched only on `strand`, holding `operation`
  asio::any_io_executor strand;
  runtime::AsyncMutex operation;
  asio::steady_timer watch_timer;  // touched only on `strand`
  CancelToken life;
  std::atomic<bool> closed{false};

  void note_state() {
    if (connection->broken()) closed.store(true);
  }
};

namespace {

using Shared = std::shared_ptr<PgwireSessionClient::State>;

// Runs until abort(): every period, when no operation runs, takes in what the server sent.
asio::awaitable<void> watch_idle_connection(Shared state) {
  for (;;) {
    state->watch_timer.expires_after(kIdleWatchPeriod);
    std::error_code ignored;
    co_await state->watch_timer.async_wait(asio::redirect_error(asio::use_awaitable, ignored));
    if (state->life.is_cancelled()) break;
    auto held = state->operation.try_lock();
    if (!held) continue;  // an operation runs: it sees a failure itself
    if (!state->connection->poll()) {
      state->closed.store(true);
      break;
    }
  }
  // Any running operation was stopped by the life token; close once it has let go.
  auto held = co_await state->operation.lock();
  state->closed.store(true);
  state->connection->abort();
}

pgwire::Error closed_error() { return pgwire::Error{pgwire::ErrorKind::broken, "the connection is closed", {}, {}}; }

}  // namespace

std::shared_ptr<PgwireSessionClient> PgwireSessionClient::start(std::unique_ptr<pgwire::Connection> connection,
                                                                asio::any_io_executor strand) {
  auto state = std::make_shared<State>(std::move(connection), strand);
  asio::co_spawn(strand, watch_idle_connection(state), asio::detached);
  return std::shared_ptr<PgwireSessionClient>(new PgwireSessionClient(std::move(state)));
}

PgwireSessionClient::~PgwireSessionClient() { abort(); }

bool PgwireSessionClient::is_closed() const noexcept { return state_->closed.load(); }

void PgwireSessionClient::abort() noexcept {
  state_->closed.store(true);
  state_->life.cancel();
  asio::post(state_->strand, [state = state_] { state->watch_timer.cancel(); });
}

asio::awaitable<pgwire::Result<pgwire::QueryResult>> PgwireSessionClient::run(Work work, Limits limits) {
  auto body = [state = state_, work = std::move(work), limits]() -> asio::awaitable<pgwire::Result<pgwire::QueryResult>> {
    auto held = co_await state->operation.lock();
    if (state->closed.load() || state->connection->broken()) co_return pgwire::Result<pgwire::QueryResult>(
        Unexpected(closed_error()));
    // The operation ends on the caller's token and on abort(), whichever comes first.
    const CancelToken stop = state->life.child();
    struct Forwarding {
      CancelToken from;
      CancelToken::SubscriptionId id;
      ~Forwarding() { from.unsubscribe(id); }
    } forwarding{limits.cancel, limits.cancel.subscribe([stop] { stop.cancel(); })};
    const Limits bounded{limits.deadline, stop};
    auto result = co_await work(*state->connection, bounded);
    state->note_state();
    // Stopped by abort(): the caller learns that the connection went away, not that it cancelled.
    if (!result && state->life.is_cancelled()) co_return pgwire::Result<pgwire::QueryResult>(Unexpected(closed_error()));
    co_return result;
  };
  co_return co_await asio::co_spawn(state_->strand, std::move(body), asio::use_awaitable);
}

asio::awaitable<pgwire::Result<pgwire::QueryResult>> PgwireSessionClient::query(std::string sql, Limits limits) {
  Work work = [sql = std::move(sql)](pgwire::Connection& connection,
                                     Limits bounded) -> asio::awaitable<pgwire::Result<pgwire::QueryResult>> {
    co_return co_await connection.simple_query(sql, bounded);
  };
  co_return co_await run(std::move(work), std::move(limits));
}

asio::awaitable<pgwire::Result<pgwire::QueryResult>> PgwireSessionClient::execute(pgwire::Request request,
                                                                                 Limits limits) {
  Work work = [request = std::move(request)](pgwire::Connection& connection,
                                             Limits bounded) -> asio::awaitable<pgwire::Result<pgwire::QueryResult>> {
    pgwire::Request copy = request;
    co_return co_await connection.execute(std::move(copy), bounded);
  };
  co_return co_await run(std::move(work), std::move(limits));
}

asio::awaitable<connections::StatementOutcome> PgwireSessionClient::simple_query(std::string sql, Limits limits) {
  auto result = co_await query(std::move(sql), std::move(limits));
  if (!result) co_return Unexpected(statement_failure_of(result.error()));
  co_return connections::StatementOutcome();
}

connections::StatementFailure statement_failure_of(const pgwire::Error& error) {
  using Kind = connections::StatementFailure::Kind;
  switch (error.kind) {
    case pgwire::ErrorKind::server: {
      const std::string_view message = error.server ? error.server->message() : std::string_view(error.text);
      if (message.empty()) return {Kind::database, std::string(typical_message(ErrorCode::sql_execution_failed))};
      return {Kind::database, std::string(message)};
    }
    case pgwire::ErrorKind::timeout: return {Kind::timed_out, "The statement did not finish in time."};
    case pgwire::ErrorKind::cancelled: return {Kind::cancelled, "The statement was cancelled."};
    default: return {Kind::connection, "The database connection was lost."};
  }
}

}  // namespace ondrel::postgres_connection
