#pragma once
// The SQL Server client: one connection, its requests and the result streams they return.

#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <asio/awaitable.hpp>

#include "base/limits.hpp"
#include "quorvane/client/tds_connection.hpp"
#include "quorvane/tds/result_set.hpp"

namespace quorvane {

// The response to one request, read as result sets. It uses its client's connection until it is
// dropped or consumed; the client must outlive it.
class TdsResultStream {
 public:
  explicit TdsResultStream(TdsConnection& conn) : conn_(&conn), tokens_(std::make_unique<TdsDeadlineStream>(conn)) {}

  // Each read takes the caller's limits; one that stops at its deadline or is cancelled leaves the
  // connection out of sync, and it refuses every later request.

  // Reads until the next token is a COLMETADATA or the response has ended.
  asio::awaitable<TdsStatus> forward_to_metadata(ondrel::Limits limits);
  // The next item; nullopt at the end of the response.
  asio::awaitable<TdsResult<std::optional<TdsResultItem>>> next_row(ondrel::Limits limits);
  asio::awaitable<TdsResult<std::vector<std::vector<TdsRow>>>> into_result_sets(ondrel::Limits limits);
  asio::awaitable<TdsResult<std::vector<TdsRow>>> into_first_result(ondrel::Limits limits);

  std::optional<std::uint64_t> rows_affected() const { return assembler_.rows_affected(); }
  std::vector<std::string> take_messages() { return assembler_.take_messages(); }

 private:
  struct Taken {
    bool end = false;
    std::optional<TdsError> error;
    TdsReceivedToken token;
  };
  asio::awaitable<Taken> take_token(ondrel::Limits limits);

  TdsConnection* conn_;
  std::unique_ptr<TdsDeadlineStream> tokens_;
  std::optional<Taken> lookahead_;
  bool source_ended_ = false;
  TdsResultAssembler assembler_;
};

class TdsClient {
 public:
  explicit TdsClient(std::unique_ptr<TdsConnection> conn) : conn_(std::move(conn)) {}
  TdsConnection& connection() { return *conn_; }

  // The limits bound sending the request and reading up to its first result set.
  asio::awaitable<TdsResult<TdsResultStream>> batch_query(std::string text, ondrel::Limits limits);
  // sp_executesql with @P1, @P2, ... bound to `params` in order.
  asio::awaitable<TdsResult<TdsResultStream>> execute_sql(std::string text, std::span<const TdsColumnData> params,
                                                          ondrel::Limits limits);
  // Sends an attention signal and reads responses until the server acknowledges it.
  asio::awaitable<TdsStatus> cancel_running_request(ondrel::Limits limits);

 private:
  asio::awaitable<TdsResult<TdsResultStream>> start_stream(ondrel::Limits limits);
  std::unique_ptr<TdsConnection> conn_;
};

}  // namespace quorvane
