#pragma once
// A PostgreSQL connection driven by C++20 coroutines on Asio. One connection serves one caller at
// a time: an operation started while another (or an open row stream or COPY) is running is
// refused. Requests given together to pipeline() go out in one write and are answered in order.
// Every operation takes Limits; a deadline or cancellation that cuts an exchange short, a
// transport failure or a protocol violation marks the connection broken, and a broken connection
// refuses every further request with ErrorKind::broken.
// A connection, its streams and its executor are used from one thread at a time (a
// single-threaded io_context or a strand); only a CancelToken may be triggered from elsewhere.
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
#include "pgwire/cancel_request.hpp"
#include "pgwire/copy.hpp"
#include "pgwire/error.hpp"
#include "pgwire/exchange.hpp"
#include "pgwire/request.hpp"
#include "pgwire/result.hpp"
#include "pgwire/row_stream.hpp"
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

namespace detail {
class OpScope;
class BusyGuard;
}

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
  // What the server's DateStyle, as last reported, says about reading text dates.
  TextStyles text_styles() const;
  std::string tls_protocol() const;

  void set_notice_handler(std::function<void(const ServerMessage&)> handler) { on_notice_ = std::move(handler); }
  // Without a handler, notifications are dropped.
  void set_notification_handler(std::function<void(const Notification&)> handler) {
    on_notification_ = std::move(handler);
  }
  // Buffered bytes of the read side: a test's view of flat memory. Once a request is answered the
  // buffer is back to a small size, however large its biggest message was.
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
  // The one loop under every operation: reads the server's messages into `message` and feeds
  // them to `exchange` until an event in `wanted` comes or the request is answered (Event::ready,
  // always handed back). A transport error comes back as it is; a message the exchange refuses
  // breaks the connection. When the last request in flight is answered, the connection takes
  // the transaction status and is free again: no operation repeats that bookkeeping.
  asio::awaitable<Result<Event>> drive(Exchange& exchange, BackendMessage& message, EventSet wanted);
  asio::awaitable<Result<void>> flush();
  Error mark_broken(Error error);
  Result<void> encode_request(const Request& request);
  asio::awaitable<Result<QueryResult>> collect(RequestKind kind);
  // Sends a COPY statement and waits until the server starts the copy (`start`). An event in
  // `other_statement` means the statement is not a `what` and breaks the connection.
  template <class Copy>
  asio::awaitable<Result<Copy>> start_copy(std::string sql, ondrel::Limits limits, Event start,
                                           EventSet other_statement, std::string_view what);
  void end_operation(bool finished);
  void release_read_buffer();

  std::unique_ptr<ByteStream> stream_;
  ByteStream* transport_ = nullptr;  // the innermost stream; closing it stops any pending I/O
  std::size_t max_message_;
  std::vector<char> buffer_;
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::string out_;
  bool broken_ = false;
  bool busy_ = false;
  std::size_t requests_in_flight_ = 0;  // sent and not answered yet; busy until it is back to 0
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
