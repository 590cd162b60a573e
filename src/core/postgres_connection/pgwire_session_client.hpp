#pragma once
// A live PostgreSQL connection as the connection manager holds it, over our wire client. The wire
// connection serves one operation at a time from one strand, so every operation here runs on the
// connection's own strand behind a lock, whichever task asks. Between operations a watch on that
// strand takes in what the server sent meanwhile, so a connection the server ended (an
// administrator's pg_terminate_backend, a restart, a dropped link) reads as closed without anyone
// sending a statement. abort() stops the watch and closes the connection.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include "base/limits.hpp"
#include "core/connections/postgres_session.hpp"
#include "pgwire/connection.hpp"

namespace ondrel::postgres_connection {

// How often an idle connection is looked at. Reading what has arrived costs no round trip.
inline constexpr std::chrono::milliseconds kIdleWatchPeriod{500};

class PgwireSessionClient final : public connections::PostgresClient {
 public:
  // `connection` must have been opened on `strand` (a strand of its own: its I/O runs there).
  static std::shared_ptr<PgwireSessionClient> start(std::unique_ptr<pgwire::Connection> connection,
                                                    asio::any_io_executor strand);
  ~PgwireSessionClient() override;
  PgwireSessionClient(const PgwireSessionClient&) = delete;
  PgwireSessionClient& operator=(const PgwireSessionClient&) = delete;

  bool is_closed() const noexcept override;
  void abort() noexcept override;
  asio::awaitable<connections::StatementOutcome> simple_query(std::string sql, Limits limits) override;
  asio::awaitable<pgwire::Result<pgwire::QueryResult>> query(std::string sql, Limits limits) override;
  // One request (a parameterised query among them) and its result.
  asio::awaitable<pgwire::Result<pgwire::QueryResult>> execute(pgwire::Request request, Limits limits);

  using Work = std::function<asio::awaitable<pgwire::Result<pgwire::QueryResult>>(pgwire::Connection&, Limits)>;
  // Runs `work` on the connection alone, on its strand. The limits given to `work` end it at the
  // caller's deadline, on the caller's cancellation and on abort(). A connection that the work left
  // broken reads as closed from then on.
  asio::awaitable<pgwire::Result<pgwire::QueryResult>> run(Work work, Limits limits);

  struct State;

 private:
  explicit PgwireSessionClient(std::shared_ptr<State> state) : state_(std::move(state)) {}
  std::shared_ptr<State> state_;
};

// The failure of a statement as the manager's callers read it: the server's message for a server
// error (the connection stays in step); otherwise the kind of the failure with a fixed text.
connections::StatementFailure statement_failure_of(const pgwire::Error& error);

}  // namespace ondrel::postgres_connection
