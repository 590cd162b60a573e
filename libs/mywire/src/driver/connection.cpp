#include "mywire/connection.hpp"

#include <asio/error.hpp>

#include <algorithm>
#include <cstring>
#include <limits>

#include "base/status_macros.hpp"
#include "mywire/auth.hpp"
#include "mywire/protocol.hpp"
#include "wirestream/watchdog.hpp"

namespace mywire {

namespace {

constexpr std::size_t read_chunk = 64 * 1024;
// Buffers that grew for one large packet are given back once it is consumed.
constexpr std::size_t shrink_above = 1024 * 1024;

Error io_error(const std::error_code& ec) {
  if (ec == asio::error::eof) return Error{ErrorKind::io, "the server closed the connection", std::nullopt, ec};
  return Error{ErrorKind::io, "connection failed: " + ec.message(), std::nullopt, ec};
}

Error from_failure(wirestream::Failure f) {
  ErrorKind kind = ErrorKind::io;
  switch (f.kind) {
    case wirestream::FailureKind::io: kind = ErrorKind::io; break;
    case wirestream::FailureKind::timeout: kind = ErrorKind::timeout; break;
    case wirestream::FailureKind::cancelled: kind = ErrorKind::cancelled; break;
    case wirestream::FailureKind::tls: kind = ErrorKind::tls; break;
    case wirestream::FailureKind::usage: kind = ErrorKind::usage; break;
  }
  return Error{kind, std::move(f.text), std::nullopt, f.io};
}

template <class T>
Result<T> failure(Error e) {
  return ondrel::Unexpected(std::move(e));
}

}  // namespace

struct Connection::Watch : wirestream::Watchdog {
  using Watchdog::Watchdog;
};

struct ConnectionAccess {
  static asio::awaitable<Result<std::unique_ptr<Connection>>> start(std::unique_ptr<wirestream::ByteStream> stream,
                                                                    ConnectOptions& options, Limits limits);
};

namespace detail {

// Arms the limits of one operation: when they fire, the stream is closed and the pending read or
// write ends at once.
class OpScope {
 public:
  OpScope(Connection& c, const Limits& limits)
      : c_(c), previous_(c.watch_), watch_(c.stream_->executor(), limits, [t = c.transport_] {
          if (t != nullptr) t->close();
        }) {
    c_.watch_ = &watch_;
  }
  ~OpScope() { c_.watch_ = previous_; }
  OpScope(const OpScope&) = delete;
  OpScope& operator=(const OpScope&) = delete;

 private:
  Connection& c_;
  Connection::Watch* previous_;
  Connection::Watch watch_;
};

// Marks the connection busy for one command. A command abandoned before it settled (its coroutine
// destroyed by the caller) leaves the answer half-read: the connection breaks.
class BusyGuard {
 public:
  explicit BusyGuard(Connection& c) : c_(c) {}
  ~BusyGuard() {
    if (!handed_over_ && c_.busy_) c_.end_operation(false);
  }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
  void hand_over() { handed_over_ = true; }

 private:
  Connection& c_;
  bool handed_over_ = false;
};

}  // namespace detail

Connection::Connection(std::unique_ptr<wirestream::ByteStream> stream, std::size_t max_packet)
    : stream_(std::move(stream)), transport_(stream_.get()), framer_(max_packet), compression_(max_packet) {}

Connection::~Connection() {
  if (stream_) stream_->close();
  wipe(out_);
}

std::string Connection::tls_protocol() const { return stream_ ? stream_->tls_protocol() : std::string{}; }

Error Connection::mark_broken(Error error) {
  if (watch_ != nullptr && watch_->timed_out()) {
    error = Error{ErrorKind::timeout, "the operation timed out", std::nullopt, {}};
  } else if (watch_ != nullptr && watch_->cancelled()) {
    error = Error{ErrorKind::cancelled, "the operation was cancelled", std::nullopt, {}};
  }
  broken_ = true;
  busy_ = false;
  last_ok_.reset();
  if (stream_) stream_->close();
  return error;
}

void Connection::end_operation(bool finished) {
  busy_ = false;
  if (!finished && !broken_) {
    broken_ = true;
    last_ok_.reset();
    if (stream_) stream_->close();
  }
}

Result<void> Connection::begin_command(std::string_view payload) {
  if (broken_) return fail(ErrorKind::broken, "the connection was broken by an earlier failure and cannot be used");
  if (busy_) return fail(ErrorKind::usage, "the connection is busy with another operation");
  framer_.reset_sequence();
  compression_.reset_sequence();
  last_ok_.reset();
  if (compressed_) {
    std::string plain;
    framer_.append(plain, payload);
    compression_.append(out_, plain);
  } else {
    framer_.append(out_, payload);
  }
  busy_ = true;
  return {};
}

asio::awaitable<Result<void>> Connection::flush() {
  if (out_.empty()) co_return Result<void>{};
  const auto ec = co_await stream_->write_all(out_);
  wipe(out_);  // a login packet carries an authentication answer
  if (out_.capacity() > shrink_above) out_.shrink_to_fit();
  if (ec) co_return failure<void>(mark_broken(io_error(ec)));
  co_return Result<void>{};
}

asio::awaitable<Result<void>> Connection::read_more(std::size_t need) {
  // Room for the rest of the packet when its length is known, else one read's worth; grown with
  // the bytes that actually arrive, so a length alone never makes the client reserve memory.
  const std::size_t held = end_ - begin_;
  std::size_t want = std::max(read_chunk, need > held ? std::min(need - held, std::max(read_chunk, held)) : 0);
  if (begin_ == end_) {
    begin_ = end_ = 0;
    if (buffer_.size() > shrink_above && want <= read_chunk) {
      buffer_.resize(read_chunk);
      buffer_.shrink_to_fit();
    }
  }
  if (!compressed_) {
    if (buffer_.size() - end_ < want && begin_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    if (buffer_.size() - end_ < want) buffer_.resize(end_ + want);
    auto [ec, n] = co_await stream_->read_some(std::span<char>(buffer_.data() + end_, buffer_.size() - end_));
    if (ec) co_return failure<void>(mark_broken(io_error(ec)));
    end_ += n;
    co_return Result<void>{};
  }
  // Compressed: read frames until at least one has been inflated.
  for (;;) {
    auto taken = compression_.next(std::string_view(raw_.data(), raw_end_), inflated_);
    if (!taken) co_return failure<void>(mark_broken(std::move(taken).error()));
    if (*taken > 0) {
      std::memmove(raw_.data(), raw_.data() + *taken, raw_end_ - *taken);
      raw_end_ -= *taken;
      if (buffer_.size() - end_ < inflated_.size() && begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
      }
      if (buffer_.size() - end_ < inflated_.size()) buffer_.resize(end_ + inflated_.size());
      std::memcpy(buffer_.data() + end_, inflated_.data(), inflated_.size());
      end_ += inflated_.size();
      inflated_.clear();
      if (inflated_.capacity() > shrink_above) inflated_.shrink_to_fit();
      co_return Result<void>{};
    }
    const std::size_t frame_need = compression_.needed();
    std::size_t room = std::max(read_chunk, frame_need > raw_end_ ? std::min(frame_need - raw_end_, std::max(read_chunk, raw_end_)) : 0);
    if (raw_.size() - raw_end_ < room) raw_.resize(raw_end_ + room);
    auto [ec, n] = co_await stream_->read_some(std::span<char>(raw_.data() + raw_end_, raw_.size() - raw_end_));
    if (ec) co_return failure<void>(mark_broken(io_error(ec)));
    raw_end_ += n;
  }
}

asio::awaitable<Result<std::string_view>> Connection::read_packet() {
  for (;;) {
    const std::string_view held(buffer_.data() + begin_, end_ - begin_);
    auto packet = framer_.next(held);
    if (!packet) co_return failure<std::string_view>(mark_broken(std::move(packet).error()));
    if (*packet) {
      begin_ += (*packet)->consumed;
      co_return (*packet)->payload;
    }
    ONDREL_CO_RETURN_IF_ERROR(co_await read_more(framer_.needed()));
  }
}

asio::awaitable<Result<ReplyEvent>> Connection::next_event(Reply& reply, std::string_view& payload) {
  ONDREL_CO_ASSIGN_OR_RETURN(auto read, co_await read_packet());
  payload = read;
  auto event = reply.on_packet(payload);
  if (!event) co_return failure<ReplyEvent>(mark_broken(std::move(event).error()));
  if (reply.done()) {
    busy_ = false;
    last_ok_ = reply.final_ok();
  }
  co_return *event;
}

// ---- result streams ----

ResultStream::ResultStream(ResultStream&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      reply_(std::move(other.reply_)),
      columns_(std::move(other.columns_)),
      ok_(std::move(other.ok_)),
      has_columns_(other.has_columns_),
      in_rows_(other.in_rows_),
      finished_(other.finished_),
      binary_(other.binary_) {}

ResultStream::~ResultStream() {
  if (connection_ != nullptr && !finished_ && !reply_.done()) connection_->end_operation(false);
}

#define MYWIRE_SCOPE(conn, limits) detail::OpScope scope_((conn), (limits))

asio::awaitable<Result<bool>> ResultStream::advance() {
  Connection& c = *connection_;
  std::string_view payload;
  // Skip what is left of the current result set.
  while (in_rows_) {
    auto event = co_await c.next_event(reply_, payload);
    if (!event) {
      finished_ = true;
      co_return failure<bool>(std::move(event).error());
    }
    if (*event == ReplyEvent::rows_done) {
      in_rows_ = false;
      ok_ = reply_.ok();
    } else if (*event == ReplyEvent::error) {
      finished_ = true;
      co_return failure<bool>(server_error(reply_.error()));
    }
  }
  if (reply_.done()) {
    finished_ = true;
    co_return false;
  }
  for (;;) {
    auto event = co_await c.next_event(reply_, payload);
    if (!event) {
      finished_ = true;
      co_return failure<bool>(std::move(event).error());
    }
    switch (*event) {
      case ReplyEvent::ok:
        has_columns_ = false;
        columns_.clear();
        ok_ = reply_.ok();
        co_return true;
      case ReplyEvent::columns:
        has_columns_ = true;
        columns_ = reply_.columns();
        ok_ = OkPacket{};
        in_rows_ = true;
        co_return true;
      case ReplyEvent::error:
        finished_ = true;
        co_return failure<bool>(server_error(reply_.error()));
      case ReplyEvent::skip: break;
      default:
        finished_ = true;
        co_return failure<bool>(c.mark_broken(Error{ErrorKind::protocol, "unexpected packet between results", std::nullopt, {}}));
    }
  }
}

asio::awaitable<Result<bool>> ResultStream::next_result(Limits limits) {
  if (finished_ || connection_ == nullptr) co_return false;
  MYWIRE_SCOPE(*connection_, limits);
  co_return co_await advance();
}

asio::awaitable<Result<bool>> ResultStream::read_rows(RowBatch& batch, std::size_t max_rows) {
  Connection& c = *connection_;
  std::string_view payload;
  std::size_t taken = 0;
  while (taken < max_rows) {
    auto event = co_await c.next_event(reply_, payload);
    if (!event) {
      finished_ = true;
      co_return failure<bool>(std::move(event).error());
    }
    switch (*event) {
      case ReplyEvent::row: {
        auto added = batch.format() == RowFormat::text ? batch.append_text_row(payload)
                                                       : batch.append_binary_row(payload, columns_);
        if (!added) {
          finished_ = true;
          co_return failure<bool>(c.mark_broken(std::move(added).error()));
        }
        ++taken;
        break;
      }
      case ReplyEvent::rows_done:
        in_rows_ = false;
        ok_ = reply_.ok();
        co_return false;
      case ReplyEvent::error:
        in_rows_ = false;
        finished_ = true;
        co_return failure<bool>(server_error(reply_.error()));
      default:
        finished_ = true;
        co_return failure<bool>(c.mark_broken(Error{ErrorKind::protocol, "unexpected packet among rows", std::nullopt, {}}));
    }
  }
  co_return true;
}

asio::awaitable<Result<bool>> ResultStream::next_rows(RowBatch& batch, std::size_t max_rows, Limits limits) {
  batch.reset(columns_.size(), binary_ ? RowFormat::binary : RowFormat::text);
  if (finished_ || connection_ == nullptr || !in_rows_) co_return false;
  MYWIRE_SCOPE(*connection_, limits);
  co_return co_await read_rows(batch, max_rows);
}

asio::awaitable<Result<void>> ResultStream::drain(Limits limits) {
  if (connection_ == nullptr) co_return Result<void>{};
  MYWIRE_SCOPE(*connection_, limits);
  for (;;) {
    ONDREL_CO_ASSIGN_OR_RETURN(auto more, co_await advance());
    if (!more) co_return Result<void>{};
  }
}

// ---- commands ----

asio::awaitable<Result<ResultStream>> Connection::start_stream(std::string payload, ReplyKind kind, Limits limits) {
  ONDREL_CO_RETURN_IF_ERROR(begin_command(payload));
  detail::BusyGuard busy_guard(*this);
  MYWIRE_SCOPE(*this, limits);
  ONDREL_CO_RETURN_IF_ERROR(co_await flush());
  ResultStream stream(this, kind, capabilities_);
  stream.binary_ = kind == ReplyKind::execute;
  busy_guard.hand_over();
  co_return stream;
}

asio::awaitable<Result<ResultStream>> Connection::stream(std::string_view sql, Limits limits) {
  co_return co_await start_stream(encode_query(sql), ReplyKind::query, std::move(limits));
}

asio::awaitable<Result<QueryResult>> Connection::collect(ResultStream& stream) {
  QueryResult out;
  for (;;) {
    ONDREL_CO_ASSIGN_OR_RETURN(auto more, co_await stream.advance());
    if (!more) co_return out;
    ResultSet set;
    set.has_columns = stream.has_columns();
    set.columns = stream.columns();
    set.rows.reset(set.columns.size(), stream.binary_ ? RowFormat::binary : RowFormat::text);
    if (set.has_columns) {
      ONDREL_CO_RETURN_IF_ERROR(co_await stream.read_rows(set.rows, std::numeric_limits<std::size_t>::max()));
    }
    set.ok = stream.ok();
    out.results.push_back(std::move(set));
  }
}

asio::awaitable<Result<QueryResult>> Connection::query(std::string_view sql, Limits limits) {
  ONDREL_CO_ASSIGN_OR_RETURN(auto stream, co_await start_stream(encode_query(sql), ReplyKind::query, limits));
  MYWIRE_SCOPE(*this, limits);
  co_return co_await collect(stream);
}

asio::awaitable<Result<OkPacket>> Connection::query_drop(std::string_view sql, Limits limits) {
  ONDREL_CO_ASSIGN_OR_RETURN(auto stream, co_await start_stream(encode_query(sql), ReplyKind::query, limits));
  ONDREL_CO_RETURN_IF_ERROR(co_await stream.drain(limits));
  co_return stream.ok();
}

asio::awaitable<Result<QueryResult>> Connection::execute(const Statement& statement, std::span<const Param> params,
                                                         Limits limits) {
  ONDREL_CO_ASSIGN_OR_RETURN(auto stream, co_await stream_execute(statement, params, limits));
  MYWIRE_SCOPE(*this, limits);
  co_return co_await collect(stream);
}

asio::awaitable<Result<ResultStream>> Connection::stream_execute(const Statement& statement,
                                                                 std::span<const Param> params, Limits limits) {
  ONDREL_CO_ASSIGN_OR_RETURN(auto payload, encode_execute(statement.id, statement.params.size(), params));
  co_return co_await start_stream(std::move(payload), ReplyKind::execute, std::move(limits));
}

asio::awaitable<Result<Statement>> Connection::prepare(std::string_view sql, Limits limits) {
  ONDREL_CO_RETURN_IF_ERROR(begin_command(encode_prepare(sql)));
  detail::BusyGuard busy_guard(*this);
  MYWIRE_SCOPE(*this, limits);
  ONDREL_CO_RETURN_IF_ERROR(co_await flush());
  Reply reply(ReplyKind::prepare, capabilities_);
  std::string_view payload;
  while (!reply.done()) {
    ONDREL_CO_RETURN_IF_ERROR(co_await next_event(reply, payload));
  }
  if (reply.failed()) co_return failure<Statement>(server_error(reply.error()));
  const auto& info = reply.statement();
  co_return Statement{info.id, info.params, info.columns};
}

asio::awaitable<Result<void>> Connection::close_statement(const Statement& statement, Limits limits) {
  // The server sends nothing back.
  ONDREL_CO_RETURN_IF_ERROR(begin_command(encode_close_statement(statement.id)));
  detail::BusyGuard busy_guard(*this);
  MYWIRE_SCOPE(*this, limits);
  ONDREL_CO_RETURN_IF_ERROR(co_await flush());
  busy_ = false;
  co_return Result<void>{};
}

asio::awaitable<Result<OkPacket>> Connection::simple_command(std::string payload, Limits limits) {
  ONDREL_CO_RETURN_IF_ERROR(begin_command(payload));
  detail::BusyGuard busy_guard(*this);
  MYWIRE_SCOPE(*this, limits);
  ONDREL_CO_RETURN_IF_ERROR(co_await flush());
  Reply reply(ReplyKind::simple, capabilities_);
  std::string_view view;
  while (!reply.done()) {
    ONDREL_CO_RETURN_IF_ERROR(co_await next_event(reply, view));
  }
  if (reply.failed()) co_return failure<OkPacket>(server_error(reply.error()));
  co_return reply.ok();
}

asio::awaitable<Result<void>> Connection::ping(Limits limits) {
  ONDREL_CO_RETURN_IF_ERROR(co_await simple_command(encode_command(command::ping), std::move(limits)));
  co_return Result<void>{};
}

asio::awaitable<Result<void>> Connection::init_db(std::string_view database, Limits limits) {
  ONDREL_CO_RETURN_IF_ERROR(co_await simple_command(encode_init_db(database), std::move(limits)));
  co_return Result<void>{};
}

void Connection::abort() {
  broken_ = true;
  last_ok_.reset();
  if (stream_) stream_->close();
}

asio::awaitable<void> Connection::close(Limits limits) {
  if (!stream_) co_return;
  if (!broken_ && !busy_) {
    if (begin_command(encode_command(command::quit))) {
      MYWIRE_SCOPE(*this, limits);
      (void)co_await flush();
      if (!broken_) (void)co_await stream_->shutdown_send();
    }
  }
  stream_->close();
  broken_ = true;
  busy_ = false;
}

// ---- connecting ----

asio::awaitable<Result<std::unique_ptr<Connection>>> ConnectionAccess::start(std::unique_ptr<wirestream::ByteStream> stream,
                                                                             ConnectOptions& options, Limits limits) {
  using Out = std::unique_ptr<Connection>;
  std::unique_ptr<Connection> conn(new Connection(std::move(stream), options.max_packet));
  Connection& c = *conn;
  LoginMachine machine(std::move(options.login));
  {
    MYWIRE_SCOPE(c, limits);
    ONDREL_CO_ASSIGN_OR_RETURN(auto greeting, co_await c.read_packet());
    auto action = machine.on_greeting(greeting);
    if (!action) co_return failure<Out>(c.mark_broken(std::move(action).error()));
    if (action->kind == LoginAction::Kind::start_tls) {
      if (!options.tls_connector) co_return failure<Out>(c.mark_broken(Error{ErrorKind::usage, "TLS needs a connector", std::nullopt, {}}));
      c.framer_.append(c.out_, action->payload);
      ONDREL_CO_RETURN_IF_ERROR(co_await c.flush());
      auto secured = co_await wirestream::start_tls(std::move(c.stream_), *options.tls_connector, options.host);
      if (!secured) {
        c.transport_ = nullptr;
        co_return failure<Out>(c.mark_broken(from_failure(std::move(secured).error())));
      }
      c.stream_ = std::move(*secured);
      action = machine.on_tls_started();
      if (!action) co_return failure<Out>(c.mark_broken(std::move(action).error()));
    }
    while (action->kind != LoginAction::Kind::done) {
      if (action->kind == LoginAction::Kind::send) {
        c.framer_.append(c.out_, action->payload);
        wipe(action->payload);
        ONDREL_CO_RETURN_IF_ERROR(co_await c.flush());
      }
      ONDREL_CO_ASSIGN_OR_RETURN(auto packet, co_await c.read_packet());
      action = machine.on_packet(packet);
      if (!action) co_return failure<Out>(c.mark_broken(std::move(action).error()));
    }
  }
  c.greeting_ = machine.greeting();
  c.capabilities_ = machine.capabilities();
  c.auth_plugin_ = machine.plugin();
  c.last_ok_ = machine.ok();
  if ((c.capabilities_ & capability::compress) != 0) {
    c.compressed_ = true;
    c.framer_.set_check_sequence(false);
    if (c.begin_ != c.end_) {
      co_return failure<Out>(c.mark_broken(Error{ErrorKind::protocol, "unexpected bytes after the login", std::nullopt, {}}));
    }
  }
  for (const auto& sql : options.init_statements) {
    auto done = co_await c.query_drop(sql, limits);
    if (!done) {
      c.abort();
      co_return failure<Out>(std::move(done).error());
    }
  }
  co_return conn;
}

asio::awaitable<Result<std::unique_ptr<Connection>>> Connection::connect(asio::any_io_executor executor,
                                                                         ConnectOptions options, Limits limits) {
  using Out = std::unique_ptr<Connection>;
  const std::string target = options.address.empty() ? options.host : options.address;
  auto stream = co_await wirestream::connect_tcp(executor, target, options.port, options.keepalive,
                                                 std::chrono::milliseconds(0), limits);
  if (!stream) {
    wipe(options.login.password);
    co_return failure<Out>(from_failure(std::move(stream).error()));
  }
  auto conn = co_await ConnectionAccess::start(std::move(*stream), options, limits);
  wipe(options.login.password);
  co_return conn;
}

asio::awaitable<Result<std::unique_ptr<Connection>>> Connection::connect_over(std::unique_ptr<wirestream::ByteStream> stream,
                                                                              ConnectOptions options, Limits limits) {
  auto conn = co_await ConnectionAccess::start(std::move(stream), options, limits);
  wipe(options.login.password);
  co_return conn;
}

}  // namespace mywire
