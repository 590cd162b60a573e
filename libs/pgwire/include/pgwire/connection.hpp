#pragma once
// A PostgreSQL connection driven by C++20 coroutines on Asio. One connection serves one caller at
// a time: an operation started while another (or an open row stream or COPY) is running is
// refused. Requests given together to pipeline() go out in one write and are answered in order.
// Every operation takes Limits; a deadline or cancellation that cuts an exchange short, a
// transport failure or a protocol violation marks the connection broken, and a broken connection
// refuses every further request with ErrorKind::broken.
// A connection, its streams and its executor are used from one thread at a time (a
// single-threaded io_context or a strand); only a CancelToken (ondrel::CancelToken) may be triggered from elsewhere.
// Row streams and copies must not outlive their connection.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/limits.hpp"
#include "pgwire/backend.hpp"
#include "pgwire/byte_stream.hpp"
#include "pgwire/error.hpp"
#include "pgwire/exchange.hpp"
#include "pgwire/result.hpp"
#include "pgwire/tls.hpp"

namespace pgwire {

struct ConnectOptions {
  std::string host;      // the TLS server name; also the name to connect to when `address` is empty
  std::string address;   // a literal IP address to connect to instead of resolving `host`
  std::uint16_t port = 5432;
  std::string unix_socket;  // a socket path to use instead of TCP (never TLS)
  std::string user;
  std::string database;
  std::string application_name;
  std::optional<std::string> options;
  std::optional<std::string> password;  // wiped after authentication
  TlsNegotiation tls = TlsNegotiation::prefer;
  std::shared_ptr<const TlsConnector> tls_connector;  // required unless tls is disable
  std::chrono::milliseconds connect_timeout{0};       // per TCP connect; zero: only the limits
  Keepalive keepalive;
  std::size_t max_message = default_max_message;
};

// What a cancel request for a session needs. A session over a caller's stream has no address.
struct CancelTarget {
  std::string host;
  std::string address;
  std::uint16_t port = 0;
  std::string unix_socket;
  bool reachable = false;
  bool tls = false;  // the session runs TLS, so the cancel request does too
  std::shared_ptr<const TlsConnector> tls_connector;
  std::chrono::milliseconds connect_timeout{0};
  Keepalive keepalive;
  BackendKey key;
};

// Opens a new connection to the target, sends the CancelRequest and closes it. Success means
// the request was delivered, not that anything was running.
asio::awaitable<Result<void>> send_cancel_request(asio::any_io_executor executor, CancelTarget target, ondrel::Limits limits);

struct Request {
  RequestKind kind = RequestKind::simple_query;
  std::string sql;
  std::vector<ParamValue> params;
  std::vector<std::uint32_t> param_types;  // 0 or missing entries: the server infers the type
  Format result_format = Format::text;

  static Request simple(std::string sql);
  static Request extended(std::string sql, std::vector<ParamValue> params = {}, Format results = Format::text,
                          std::vector<std::uint32_t> types = {});
  static Request describe(std::string sql, std::vector<std::uint32_t> types = {});
};

class Connection;
namespace detail {
class OpScope;
class BusyGuard;
}

// Rows of one request, pulled in batches: the server is read only as fast as batches are taken,
// so memory stays bounded by one batch plus one read buffer.
class RowStream {
 public:
  RowStream(RowStream&& other) noexcept;
  RowStream& operator=(RowStream&&) = delete;
  ~RowStream();  // a stream dropped before its end leaves the connection broken

  // The columns of the rows in the last batch.
  const std::vector<Column>& columns() const { return columns_; }
  // Clears `batch` and fills it with up to `max_rows` rows. False once every row was delivered;
  // the batch may still hold the last rows then. A server error ends the stream with that error.
  asio::awaitable<Result<bool>> next(RowBatch& batch, std::size_t max_rows, ondrel::Limits limits);
  const std::string& command_tag() const { return tag_; }

 private:
  friend class Connection;
  explicit RowStream(Connection* connection, RequestKind kind) : connection_(connection), exchange_(kind) {}

  Connection* connection_;
  Exchange exchange_;
  std::vector<Column> columns_;
  std::optional<std::vector<Column>> next_columns_;  // a later statement's columns, for the next batch
  std::string tag_;
  std::optional<ServerMessage> error_;
  bool finished_ = false;
};

// COPY ... TO STDOUT: data chunks as the server sends them (usually one row each).
class CopyOut {
 public:
  CopyOut(CopyOut&& other) noexcept;
  CopyOut& operator=(CopyOut&&) = delete;
  ~CopyOut();

  // Appends the next chunk to `out`; false at the end.
  asio::awaitable<Result<bool>> next(std::string& out, ondrel::Limits limits);
  const std::string& command_tag() const { return tag_; }

 private:
  friend class Connection;
  explicit CopyOut(Connection* connection) : connection_(connection), exchange_(RequestKind::simple_query) {}
  Connection* connection_;
  Exchange exchange_;
  std::string tag_;
  bool finished_ = false;
};

// COPY ... FROM STDIN: the caller writes data, then finishes or aborts.
class CopyIn {
 public:
  CopyIn(CopyIn&& other) noexcept;
  CopyIn& operator=(CopyIn&&) = delete;
  ~CopyIn();

  asio::awaitable<Result<void>> write(std::string_view data, ondrel::Limits limits);
  // Ends the copy and returns the number of rows the server took.
  asio::awaitable<Result<std::uint64_t>> finish(ondrel::Limits limits);
  // Aborts the copy; the server rolls it back and answers with an error that is consumed here.
  asio::awaitable<Result<void>> abort(std::string reason, ondrel::Limits limits);

 private:
  friend class Connection;
  explicit CopyIn(Connection* connection) : connection_(connection), exchange_(RequestKind::simple_query) {}
  asio::awaitable<Result<std::uint64_t>> end(ondrel::Limits limits);
  Connection* connection_;
  Exchange exchange_;
  std::string pending_;
  bool finished_ = false;
};

class Connection {
 public:
  static asio::awaitable<Result<std::unique_ptr<Connection>>> connect(asio::any_io_executor executor,
                                                                      ConnectOptions options, ondrel::Limits limits);
  // Runs start-up over a stream the caller opened (an SSH channel): no address, no resolution;
  // TLS, when asked for, is negotiated on that stream with `options.host` as the server name.
  static asio::awaitable<Result<std::unique_ptr<Connection>>> connect_over(std::unique_ptr<ByteStream> stream,
                                                                           ConnectOptions options, ondrel::Limits limits);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  asio::awaitable<Result<QueryResult>> simple_query(std::string_view sql, ondrel::Limits limits);
  asio::awaitable<Result<QueryResult>> execute(Request request, ondrel::Limits limits);
  asio::awaitable<Result<StatementDescription>> describe(std::string sql, std::vector<std::uint32_t> types,
                                                         ondrel::Limits limits);
  // The outer error is the connection's; each request has its own result.
  asio::awaitable<Result<std::vector<Result<QueryResult>>>> pipeline(std::vector<Request> requests, ondrel::Limits limits);
  asio::awaitable<Result<RowStream>> stream(Request request, ondrel::Limits limits);
  asio::awaitable<Result<CopyOut>> copy_out(std::string sql, ondrel::Limits limits);
  asio::awaitable<Result<CopyIn>> copy_in(std::string sql, ondrel::Limits limits);
  // Between requests: takes in whatever the server has sent meanwhile without waiting, hands
  // notices and notifications to their handlers, and notices a server that has closed the
  // connection. Returns false when the connection is broken (then or before). Does nothing while
  // an operation runs.
  bool poll();
  // Closes the connection at once, from any state; it is broken from then on. A running
  // operation ends with an error.
  void abort();
  // Says goodbye to the server and closes the stream.
  asio::awaitable<void> close();

  bool broken() const { return broken_; }
  bool busy() const { return busy_; }
  std::string_view parameter(std::string_view name) const;
  const BackendKey& backend_key() const { return key_; }
  char transaction_status() const { return status_; }
  const CancelTarget& cancel_target() const { return cancel_; }
  std::string tls_protocol() const;

  void set_notice_handler(std::function<void(const ServerMessage&)> handler) { on_notice_ = std::move(handler); }
  // Without a handler, notifications are dropped.
  void set_notification_handler(std::function<void(const Notification&)> handler) {
    on_notification_ = std::move(handler);
  }
  // Buffered bytes of the read side: a test's view of flat memory.
  std::size_t read_buffer_capacity() const { return buffer_.capacity(); }

 private:
  friend class RowStream;
  friend class CopyOut;
  friend class CopyIn;
  friend struct ConnectionAccess;
  friend class detail::OpScope;
  friend class detail::BusyGuard;

  Connection(std::unique_ptr<ByteStream> stream, std::size_t max_message);

  Result<void> check_usable() const;
  asio::awaitable<Result<Frame>> read_frame();
  asio::awaitable<Result<BackendMessage>> read_message();
  // Reads the next message into `message` and feeds it to `machine`: its event, a transport error
  // as it is, or the machine's refusal, which breaks the connection.
  template <class Machine>
  asio::awaitable<Result<Event>> next_event(Machine& machine, BackendMessage& message);
  asio::awaitable<Result<void>> flush();
  Error mark_broken(Error error);
  Result<void> encode_request(const Request& request);
  asio::awaitable<Result<QueryResult>> collect(RequestKind kind);
  // Sends a COPY statement and waits until the server starts the copy (`start`). An event for which
  // `other_statement` holds means the statement is not a `what` and breaks the connection.
  template <class Copy>
  asio::awaitable<Result<Copy>> start_copy(std::string sql, ondrel::Limits limits, Event start, bool (*other_statement)(Event),
                                           std::string_view what);
  void end_operation(bool finished);

  std::unique_ptr<ByteStream> stream_;
  ByteStream* transport_ = nullptr;  // the innermost stream; closing it stops any pending I/O
  std::size_t max_message_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::string out_;
  bool broken_ = false;
  bool busy_ = false;
  BackendKey key_;
  char status_ = 'I';
  std::vector<std::pair<std::string, std::string>> parameters_;
  CancelTarget cancel_;
  std::function<void(const ServerMessage&)> on_notice_;
  std::function<void(const Notification&)> on_notification_;
  struct Watch;
  Watch* watch_ = nullptr;  // the limits of the running operation
};

}  // namespace pgwire
