#pragma once
// A MySQL or MariaDB connection driven by C++20 coroutines on Asio. One connection serves one
// caller at a time: an operation started while another (or an open result stream) runs is refused.
// Every operation takes Limits; a deadline or cancellation that cuts an exchange short, a transport
// failure, a protocol violation or an abandoned operation marks the connection broken, and a broken
// connection refuses every further request with ErrorKind::broken. A server's ERR packet ends only
// that command: the connection stays usable.
// A connection, its streams and its executor are used from one thread at a time (a
// single-threaded io_context or a strand); only a CancelToken may be triggered from elsewhere.
// Result streams must not outlive their connection.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/limits.hpp"
#include "mywire/command.hpp"
#include "mywire/error.hpp"
#include "mywire/login.hpp"
#include "mywire/messages.hpp"
#include "mywire/packet.hpp"
#include "mywire/reply.hpp"
#include "mywire/rows.hpp"
#include "wirestream/byte_stream.hpp"
#include "wirestream/tls.hpp"

namespace mywire {

using ondrel::Limits;

struct ConnectOptions {
  std::string host;     // the name TLS verifies (under TlsVerify::full); dialled when `address` is empty
  std::string address;  // a literal IP address to dial, so the client resolves nothing itself
  std::uint16_t port = 3306;
  LoginOptions login;   // user, password, database, TLS mode, compression and authentication rules
  std::shared_ptr<const wirestream::TlsConnector> tls_connector;  // required unless login.tls is disable
  wirestream::Keepalive keepalive;
  // Run right after the login, in order ("SET NAMES utf8mb4"); a failure fails the connect.
  std::vector<std::string> init_statements;
  std::size_t max_packet = default_max_payload;
};

struct Statement {
  std::uint32_t id = 0;
  std::vector<Column> params;
  std::vector<Column> columns;
};

// One result of a command: a result set (columns and rows) or only an OK packet.
struct ResultSet {
  bool has_columns = false;
  std::vector<Column> columns;
  RowBatch rows;
  OkPacket ok;
};

struct QueryResult {
  std::vector<ResultSet> results;  // in the order the server sent them
};

class Connection;
namespace detail {
class OpScope;
class BusyGuard;
}  // namespace detail

// The results of one command, pulled as the caller asks: the server is read only as fast as rows
// are taken, so memory stays bounded by one batch and one read buffer. Dropping a stream before the
// command's end leaves the connection broken; drain() reads the rest instead.
class ResultStream {
 public:
  ResultStream(ResultStream&& other) noexcept;
  ResultStream& operator=(ResultStream&&) = delete;
  ~ResultStream();

  // Moves to the next result (the first one on the first call), skipping the rows of the current
  // one. False when the command has no more results. A server error ends the stream with it.
  asio::awaitable<Result<bool>> next_result(Limits limits);
  bool has_columns() const { return has_columns_; }
  const std::vector<Column>& columns() const { return columns_; }
  // The current result's OK packet: at once for a result without rows, after its rows otherwise.
  const OkPacket& ok() const { return ok_; }
  // Clears `batch` and fills it with up to `max_rows` rows of the current result set. False once
  // its rows are done (the batch may still hold the last ones).
  asio::awaitable<Result<bool>> next_rows(RowBatch& batch, std::size_t max_rows, Limits limits);
  // Reads the rest of the command's answer and drops it: success, or the error it ended with.
  asio::awaitable<Result<void>> drain(Limits limits);
  bool finished() const { return finished_; }

 private:
  friend class Connection;
  ResultStream(Connection* connection, ReplyKind kind, std::uint32_t capabilities)
      : connection_(connection), reply_(kind, capabilities) {}
  asio::awaitable<Result<bool>> read_rows(RowBatch& batch, std::size_t max_rows);
  asio::awaitable<Result<bool>> advance();

  Connection* connection_;
  Reply reply_;
  std::vector<Column> columns_;
  OkPacket ok_;
  bool has_columns_ = false;
  bool in_rows_ = false;
  bool finished_ = false;
  bool binary_ = false;  // rows of a prepared statement
};

class Connection {
 public:
  static asio::awaitable<Result<std::unique_ptr<Connection>>> connect(asio::any_io_executor executor,
                                                                      ConnectOptions options, Limits limits);
  // Logs in over a stream the caller opened (an SSH channel); TLS, when asked for, runs on that
  // stream with `options.host` as the verified name.
  static asio::awaitable<Result<std::unique_ptr<Connection>>> connect_over(std::unique_ptr<wirestream::ByteStream> stream,
                                                                           ConnectOptions options, Limits limits);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Every result of the text query, rows included.
  asio::awaitable<Result<QueryResult>> query(std::string_view sql, Limits limits);
  // Runs the text query and drops its rows: the OK packet it ended with.
  asio::awaitable<Result<OkPacket>> query_drop(std::string_view sql, Limits limits);
  asio::awaitable<Result<ResultStream>> stream(std::string_view sql, Limits limits);

  asio::awaitable<Result<Statement>> prepare(std::string_view sql, Limits limits);
  asio::awaitable<Result<QueryResult>> execute(const Statement& statement, std::span<const Param> params, Limits limits);
  asio::awaitable<Result<ResultStream>> stream_execute(const Statement& statement, std::span<const Param> params,
                                                       Limits limits);
  asio::awaitable<Result<void>> close_statement(const Statement& statement, Limits limits);

  asio::awaitable<Result<void>> ping(Limits limits);
  asio::awaitable<Result<void>> init_db(std::string_view database, Limits limits);
  // Says goodbye (COM_QUIT) and closes the stream; the connection is unusable afterwards.
  asio::awaitable<void> close(Limits limits);
  // Closes at once, from any state; a running operation ends with an error.
  void abort();

  bool broken() const { return broken_; }
  bool busy() const { return busy_; }
  // The OK packet of the last command: none before the first one and after one that failed.
  const std::optional<OkPacket>& last_ok() const { return last_ok_; }
  std::uint32_t connection_id() const { return greeting_.connection_id; }
  const std::string& server_version() const { return greeting_.server_version; }
  bool is_mariadb() const { return greeting_.mariadb; }
  std::uint32_t capabilities() const { return capabilities_; }
  bool compressed() const { return compressed_; }
  // The method that completed the login.
  const std::string& auth_plugin() const { return auth_plugin_; }
  std::string tls_protocol() const;
  // Bytes reserved by the read side: a test's view of flat memory.
  std::size_t read_buffer_capacity() const { return buffer_.capacity() + raw_.capacity(); }

 private:
  friend class ResultStream;
  friend struct ConnectionAccess;
  friend class detail::OpScope;
  friend class detail::BusyGuard;

  Connection(std::unique_ptr<wirestream::ByteStream> stream, std::size_t max_packet);

  Result<void> begin_command(std::string_view payload);
  asio::awaitable<Result<void>> flush();
  asio::awaitable<Result<std::string_view>> read_packet();
  asio::awaitable<Result<void>> read_more(std::size_t need);
  // Reads the next packet into `payload` and feeds it to `reply`: the event, a transport error as
  // it is, or the reply's refusal, which breaks the connection. The command's end is noted here.
  asio::awaitable<Result<ReplyEvent>> next_event(Reply& reply, std::string_view& payload);
  asio::awaitable<Result<ResultStream>> start_stream(std::string payload, ReplyKind kind, Limits limits);
  asio::awaitable<Result<QueryResult>> collect(ResultStream& stream);
  // Sends a command answered by OK or ERR.
  asio::awaitable<Result<OkPacket>> simple_command(std::string payload, Limits limits);
  Error mark_broken(Error error);
  void end_operation(bool finished);

  std::unique_ptr<wirestream::ByteStream> stream_;
  wirestream::ByteStream* transport_ = nullptr;  // the innermost stream; closing it stops any pending I/O
  PacketFramer framer_;
  CompressionFramer compression_;
  bool compressed_ = false;
  std::vector<char> buffer_;  // plain bytes: [begin_, end_) not yet framed
  std::size_t begin_ = 0;
  std::size_t end_ = 0;
  std::vector<char> raw_;  // compressed bytes not yet inflated
  std::size_t raw_end_ = 0;
  std::string inflated_;
  std::string out_;
  bool broken_ = false;
  bool busy_ = false;
  std::optional<OkPacket> last_ok_;
  ServerGreeting greeting_;
  std::uint32_t capabilities_ = 0;
  std::string auth_plugin_;
  struct Watch;
  Watch* watch_ = nullptr;  // the limits of the running operation
};

}  // namespace mywire
