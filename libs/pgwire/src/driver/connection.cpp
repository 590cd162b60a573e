#include "pgwire/connection.hpp"

#include <asio/error.hpp>

#include <cstring>

#include "pgwire/auth.hpp"
#include "pgwire/frontend.hpp"
#include "pgwire/startup.hpp"
#include "tls_stream.hpp"
#include "watchdog.hpp"

namespace pgwire {

namespace {

constexpr std::size_t read_chunk = 64 * 1024;
// Buffers that grew for one large message are given back once it is consumed.
constexpr std::size_t shrink_above = 1024 * 1024;
constexpr std::size_t copy_flush_at = 64 * 1024;
constexpr std::size_t copy_chunk = 1024 * 1024;

Error io_error(const std::error_code& ec) {
  if (ec == asio::error::eof) return Error{ErrorKind::io, "the server closed the connection", std::nullopt, ec};
  return Error{ErrorKind::io, "connection failed: " + ec.message(), std::nullopt, ec};
}

Error server_error(ServerMessage message) {
  std::string text(message.message());
  return Error{ErrorKind::server, std::move(text), std::move(message), {}};
}

template <class T>
Result<T> failure(Error e) {
  return ondrel::Unexpected(std::move(e));
}

}  // namespace

struct Connection::Watch : detail::Watchdog {
  using Watchdog::Watchdog;
};

// Arms the limits of one operation and refuses it while the connection cannot take it.
struct ConnectionAccess {
  static asio::awaitable<Result<std::unique_ptr<Connection>>> start(std::unique_ptr<ByteStream> stream,
                                                                    const ConnectOptions& options,
                                                                    TlsNegotiation negotiation, ondrel::Limits limits);
};

namespace detail {

class OpScope {
 public:
  OpScope(Connection& c, const ondrel::Limits& limits)
      : c_(c), previous_(c.watch_), watch_(c.stream_->executor(), limits.deadline, limits.cancel, [t = c.transport_] {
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

}  // namespace detail

#define PGWIRE_SCOPE(conn, limits) detail::OpScope scope_((conn), (limits))

namespace detail {

// Marks the connection busy for one operation. An operation abandoned before it settled (its
// coroutine destroyed by the caller) leaves the exchange half-read: the connection breaks.
class BusyGuard {
 public:
  explicit BusyGuard(Connection& c) : c_(c) { c_.busy_ = true; }
  ~BusyGuard() {
    if (!handed_over_ && c_.busy_) c_.end_operation(false);
  }
  BusyGuard(const BusyGuard&) = delete;
  BusyGuard& operator=(const BusyGuard&) = delete;
  // A stream or copy now owns the busy state.
  void hand_over() { handed_over_ = true; }

 private:
  Connection& c_;
  bool handed_over_ = false;
};

}  // namespace detail

Request Request::simple(std::string sql) {
  Request r;
  r.kind = RequestKind::simple_query;
  r.sql = std::move(sql);
  return r;
}

Request Request::extended(std::string sql, std::vector<ParamValue> params, Format results,
                          std::vector<std::uint32_t> types) {
  Request r;
  r.kind = RequestKind::extended_query;
  r.sql = std::move(sql);
  r.params = std::move(params);
  r.result_format = results;
  r.param_types = std::move(types);
  return r;
}

Request Request::describe(std::string sql, std::vector<std::uint32_t> types) {
  Request r;
  r.kind = RequestKind::describe_statement;
  r.sql = std::move(sql);
  r.param_types = std::move(types);
  return r;
}

Connection::Connection(std::unique_ptr<ByteStream> stream, std::size_t max_message)
    : stream_(std::move(stream)), transport_(stream_.get()), max_message_(max_message) {}

Connection::~Connection() {
  if (stream_) stream_->close();
}

std::string_view Connection::parameter(std::string_view name) const {
  for (const auto& [key, value] : parameters_) {
    if (key == name) return value;
  }
  return {};
}

std::string Connection::tls_protocol() const { return stream_ ? stream_->tls_protocol() : std::string{}; }

Result<void> Connection::check_usable() const {
  if (broken_) return fail(ErrorKind::broken, "the connection was broken by an earlier failure and cannot be used");
  if (busy_) return fail(ErrorKind::usage, "the connection is busy with another operation");
  return {};
}

Error Connection::mark_broken(Error error) {
  if (watch_ != nullptr && watch_->timed_out()) {
    error = Error{ErrorKind::timeout, "the operation timed out", std::nullopt, {}};
  } else if (watch_ != nullptr && watch_->cancelled()) {
    error = Error{ErrorKind::cancelled, "the operation was cancelled", std::nullopt, {}};
  }
  broken_ = true;
  busy_ = false;
  if (stream_) stream_->close();
  return error;
}

void Connection::end_operation(bool finished) {
  busy_ = false;
  if (!finished && !broken_) {
    broken_ = true;
    if (stream_) stream_->close();
  }
}

asio::awaitable<Result<Frame>> Connection::read_frame() {
  for (;;) {
    const std::string_view held(buffer_.data() + begin_, end_ - begin_);
    auto frame = next_frame(held, max_message_);
    if (!frame) co_return failure<Frame>(mark_broken(std::move(frame).error()));
    if (*frame) {
      begin_ += (*frame)->size();
      co_return **frame;
    }
    // Room for the rest of the message when its length is known, else one read's worth.
    std::size_t need = read_chunk;
    if (held.size() >= 5) {
      const auto* p = reinterpret_cast<const unsigned char*>(held.data() + 1);
      const std::size_t len = (std::size_t{p[0]} << 24) | (std::size_t{p[1]} << 16) | (std::size_t{p[2]} << 8) | p[3];
      need = std::max(need, len + 1 - held.size());
      // Grow with the bytes that actually arrive, not with the length a peer claims: a header
      // alone must not make the client reserve up to the message limit.
      need = std::min(need, std::max(read_chunk, held.size()));
    }
    if (begin_ == end_) {
      begin_ = end_ = 0;
      if (buffer_.size() > shrink_above && need <= read_chunk) {
        buffer_.resize(read_chunk);
        buffer_.shrink_to_fit();
      }
    }
    if (buffer_.size() - end_ < need && begin_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    if (buffer_.size() - end_ < need) buffer_.resize(end_ + need);
    auto [ec, n] = co_await stream_->read_some(std::span<char>(buffer_.data() + end_, buffer_.size() - end_));
    if (ec) co_return failure<Frame>(mark_broken(io_error(ec)));
    end_ += n;
  }
}

asio::awaitable<Result<BackendMessage>> Connection::read_message() {
  for (;;) {
    auto frame = co_await read_frame();
    if (!frame) co_return failure<BackendMessage>(std::move(frame).error());
    auto message = parse_backend_message(*frame);
    if (!message) co_return failure<BackendMessage>(mark_broken(std::move(message).error()));
    if (auto* notice = std::get_if<Notice>(&*message)) {
      if (on_notice_) on_notice_(notice->message);
      continue;
    }
    if (auto* note = std::get_if<Notification>(&*message)) {
      if (on_notification_) on_notification_(*note);
      continue;
    }
    if (auto* status = std::get_if<ParameterStatus>(&*message)) {
      store_parameter(parameters_, status->name, status->value);
      continue;
    }
    co_return std::move(*message);
  }
}

asio::awaitable<Result<void>> Connection::flush() {
  if (out_.empty()) co_return Result<void>{};
  const auto ec = co_await stream_->write_all(out_);
  out_.clear();
  if (out_.capacity() > shrink_above) out_.shrink_to_fit();
  if (ec) co_return failure<void>(mark_broken(io_error(ec)));
  co_return Result<void>{};
}

Result<void> Connection::encode_request(const Request& request) {
  const std::size_t mark = out_.size();
  Result<void> ok;
  switch (request.kind) {
    case RequestKind::simple_query: ok = encode_query(out_, request.sql); break;
    case RequestKind::extended_query: {
      const Format formats[] = {request.result_format};
      ok = encode_parse(out_, "", request.sql, request.param_types);
      if (ok) ok = encode_bind(out_, "", "", request.params, formats);
      if (ok) ok = encode_describe(out_, 'P', "");
      if (ok) ok = encode_execute(out_, "", 0);
      if (ok) encode_sync(out_);
      break;
    }
    case RequestKind::describe_statement:
      ok = encode_parse(out_, "", request.sql, request.param_types);
      if (ok) ok = encode_describe(out_, 'S', "");
      if (ok) encode_sync(out_);
      break;
  }
  if (!ok) out_.resize(mark);
  return ok;
}

template <class Machine>
asio::awaitable<Result<Event>> Connection::next_event(Machine& machine, BackendMessage& message) {
  auto read = co_await read_message();
  if (!read) co_return failure<Event>(std::move(read).error());
  message = std::move(*read);
  auto event = machine.on_message(message);
  if (!event) co_return failure<Event>(mark_broken(std::move(event).error()));
  co_return *event;
}

asio::awaitable<Result<QueryResult>> Connection::collect(RequestKind kind) {
  ResultCollector collector(kind);
  BackendMessage message;
  while (!collector.done()) {
    auto event = co_await next_event(collector, message);
    if (!event) co_return failure<QueryResult>(std::move(event).error());
    if (*event == Event::ready) status_ = std::get<ReadyForQuery>(message).status;
    if (*event == Event::copy_in) {
      // A collected request has no data to give; the server ignores Sync during COPY, so the
      // extended form needs one more after CopyFail to end the request.
      (void)encode_copy_fail(out_, "COPY FROM STDIN is not supported for this request");
      if (kind != RequestKind::simple_query) encode_sync(out_);
      if (auto ok = co_await flush(); !ok) co_return failure<QueryResult>(std::move(ok).error());
    }
  }
  co_return collector.take();
}

asio::awaitable<Result<std::vector<Result<QueryResult>>>> Connection::pipeline(std::vector<Request> requests,
                                                                               ondrel::Limits limits) {
  using Out = std::vector<Result<QueryResult>>;
  if (auto ok = check_usable(); !ok) co_return failure<Out>(std::move(ok).error());
  const std::size_t mark = out_.size();
  for (const auto& request : requests) {
    if (auto ok = encode_request(request); !ok) {
      out_.resize(mark);
      co_return failure<Out>(std::move(ok).error());
    }
  }
  Out results;
  if (requests.empty()) co_return results;
  detail::BusyGuard busy_guard(*this);
  PGWIRE_SCOPE(*this, limits);
  if (auto ok = co_await flush(); !ok) co_return failure<Out>(std::move(ok).error());
  for (const auto& request : requests) {
    auto result = co_await collect(request.kind);
    if (!result && result.error().kind != ErrorKind::server) co_return failure<Out>(std::move(result).error());
    results.push_back(std::move(result));
  }
  busy_ = false;
  co_return results;
}

asio::awaitable<Result<QueryResult>> Connection::execute(Request request, ondrel::Limits limits) {
  std::vector<Request> one;
  one.push_back(std::move(request));
  auto results = co_await pipeline(std::move(one), std::move(limits));
  if (!results) co_return failure<QueryResult>(std::move(results).error());
  co_return std::move(results->front());
}

asio::awaitable<Result<QueryResult>> Connection::simple_query(std::string_view sql, ondrel::Limits limits) {
  co_return co_await execute(Request::simple(std::string(sql)), std::move(limits));
}

asio::awaitable<Result<StatementDescription>> Connection::describe(std::string sql, std::vector<std::uint32_t> types,
                                                                   ondrel::Limits limits) {
  auto result = co_await execute(Request::describe(std::move(sql), std::move(types)), std::move(limits));
  if (!result) co_return failure<StatementDescription>(std::move(result).error());
  StatementDescription d;
  d.parameter_types = std::move(result->parameter_types);
  if (!result->statements.empty()) d.columns = std::move(result->statements.front().columns);
  co_return d;
}

// ---- row streams ----

asio::awaitable<Result<RowStream>> Connection::stream(Request request, ondrel::Limits limits) {
  if (auto ok = check_usable(); !ok) co_return failure<RowStream>(std::move(ok).error());
  if (request.kind == RequestKind::describe_statement) co_return fail(ErrorKind::usage, "a description has no rows");
  if (auto ok = encode_request(request); !ok) co_return failure<RowStream>(std::move(ok).error());
  detail::BusyGuard busy_guard(*this);
  PGWIRE_SCOPE(*this, limits);
  if (auto ok = co_await flush(); !ok) co_return failure<RowStream>(std::move(ok).error());
  RowStream stream(this, request.kind);
  // Read up to the first row description, so the caller knows the columns before any batch.
  BackendMessage message;
  for (;;) {
    auto event = co_await next_event(stream.exchange_, message);
    if (!event) {
      stream.connection_ = nullptr;
      co_return failure<RowStream>(std::move(event).error());
    }
    switch (*event) {
      case Event::columns:
        stream.columns_ = std::get<RowDescription>(message).columns;
        busy_guard.hand_over();
        co_return stream;
      case Event::complete: stream.tag_ = std::string(std::get<CommandComplete>(message).tag); break;
      case Event::error:
        if (!stream.error_) stream.error_ = std::get<ErrorResponse>(message).message;
        break;
      case Event::ready:
        status_ = std::get<ReadyForQuery>(message).status;
        stream.finished_ = true;
        busy_ = false;
        if (stream.error_) co_return failure<RowStream>(server_error(std::move(*stream.error_)));
        co_return stream;
      case Event::copy_in:
      case Event::copy_out:
      case Event::copy_data:
      case Event::copy_done:
        stream.connection_ = nullptr;
        co_return failure<RowStream>(mark_broken(Error{ErrorKind::usage, "COPY cannot be streamed as rows", std::nullopt, {}}));
      default: break;
    }
  }
}

RowStream::RowStream(RowStream&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      exchange_(other.exchange_),
      columns_(std::move(other.columns_)),
      next_columns_(std::move(other.next_columns_)),
      tag_(std::move(other.tag_)),
      error_(std::move(other.error_)),
      finished_(other.finished_) {}

RowStream::~RowStream() {
  if (connection_ != nullptr && !finished_) connection_->end_operation(false);
}

asio::awaitable<Result<bool>> RowStream::next(RowBatch& batch, std::size_t max_rows, ondrel::Limits limits) {
  batch.clear();
  if (finished_ || connection_ == nullptr) co_return false;
  if (next_columns_) {
    columns_ = std::move(*next_columns_);
    next_columns_.reset();
  }
  batch.set_column_count(columns_.size());
  Connection& c = *connection_;
  PGWIRE_SCOPE(c, limits);
  BackendMessage message;
  while (batch.size() < max_rows) {
    auto event = co_await c.next_event(exchange_, message);
    if (!event) {
      finished_ = true;
      co_return failure<bool>(std::move(event).error());
    }
    switch (*event) {
      case Event::row:
        if (auto ok = batch.append(std::get<DataRow>(message)); !ok) {
          finished_ = true;
          co_return failure<bool>(c.mark_broken(std::move(ok).error()));
        }
        break;
      case Event::columns: {
        auto columns = std::get<RowDescription>(message).columns;
        if (batch.empty()) {
          columns_ = std::move(columns);
          batch.set_column_count(columns_.size());
        } else {
          next_columns_ = std::move(columns);
          co_return true;
        }
        break;
      }
      case Event::complete: tag_ = std::string(std::get<CommandComplete>(message).tag); break;
      case Event::error:
        if (!error_) error_ = std::get<ErrorResponse>(message).message;
        break;
      case Event::ready:
        c.status_ = std::get<ReadyForQuery>(message).status;
        finished_ = true;
        c.busy_ = false;
        if (error_) co_return failure<bool>(server_error(std::move(*error_)));
        co_return false;
      case Event::copy_in:
      case Event::copy_out:
      case Event::copy_data:
      case Event::copy_done:
        finished_ = true;
        co_return failure<bool>(c.mark_broken(Error{ErrorKind::usage, "COPY cannot be streamed as rows", std::nullopt, {}}));
      default: break;
    }
  }
  co_return true;
}

// ---- COPY ----

template <class Copy>
asio::awaitable<Result<Copy>> Connection::start_copy(std::string sql, ondrel::Limits limits, Event start,
                                                     bool (*other_statement)(Event), std::string_view what) {
  if (auto ok = check_usable(); !ok) co_return failure<Copy>(std::move(ok).error());
  if (auto ok = encode_query(out_, sql); !ok) co_return failure<Copy>(std::move(ok).error());
  detail::BusyGuard busy_guard(*this);
  PGWIRE_SCOPE(*this, limits);
  if (auto ok = co_await flush(); !ok) co_return failure<Copy>(std::move(ok).error());
  Copy copy(this);
  std::optional<ServerMessage> error;
  BackendMessage message;
  for (;;) {
    auto event = co_await next_event(copy.exchange_, message);
    if (!event || other_statement(*event)) {
      copy.connection_ = nullptr;
      co_return failure<Copy>(event ? mark_broken(Error{ErrorKind::usage, "not a " + std::string(what), std::nullopt, {}})
                                    : std::move(event).error());
    }
    if (*event == start) {
      busy_guard.hand_over();
      co_return copy;
    }
    if (*event == Event::error && !error) error = std::get<ErrorResponse>(message).message;
    if (*event == Event::ready) {
      status_ = std::get<ReadyForQuery>(message).status;
      copy.finished_ = true;
      busy_ = false;
      if (error) co_return failure<Copy>(server_error(std::move(*error)));
      co_return fail(ErrorKind::usage, "the statement is not a " + std::string(what));
    }
  }
}

asio::awaitable<Result<CopyOut>> Connection::copy_out(std::string sql, ondrel::Limits limits) {
  return start_copy<CopyOut>(std::move(sql), limits, Event::copy_out,
                             [](Event event) { return event == Event::copy_in; }, "COPY TO STDOUT");
}

CopyOut::CopyOut(CopyOut&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      exchange_(other.exchange_),
      tag_(std::move(other.tag_)),
      finished_(other.finished_) {}

CopyOut::~CopyOut() {
  if (connection_ != nullptr && !finished_) connection_->end_operation(false);
}

asio::awaitable<Result<bool>> CopyOut::next(std::string& out, ondrel::Limits limits) {
  if (finished_ || connection_ == nullptr) co_return false;
  Connection& c = *connection_;
  PGWIRE_SCOPE(c, limits);
  std::optional<ServerMessage> error;
  BackendMessage message;
  for (;;) {
    auto event = co_await c.next_event(exchange_, message);
    if (!event) {
      finished_ = true;
      co_return failure<bool>(std::move(event).error());
    }
    switch (*event) {
      case Event::copy_data: out.append(std::get<CopyData>(message).data); co_return true;
      case Event::complete: tag_ = std::string(std::get<CommandComplete>(message).tag); break;
      case Event::error:
        if (!error) error = std::get<ErrorResponse>(message).message;
        break;
      case Event::ready:
        c.status_ = std::get<ReadyForQuery>(message).status;
        finished_ = true;
        c.busy_ = false;
        if (error) co_return failure<bool>(server_error(std::move(*error)));
        co_return false;
      default: break;
    }
  }
}

asio::awaitable<Result<CopyIn>> Connection::copy_in(std::string sql, ondrel::Limits limits) {
  return start_copy<CopyIn>(std::move(sql), limits, Event::copy_in,
                            [](Event event) { return event == Event::copy_out || event == Event::columns; },
                            "COPY FROM STDIN");
}

CopyIn::CopyIn(CopyIn&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      exchange_(other.exchange_),
      pending_(std::move(other.pending_)),
      finished_(other.finished_) {}

CopyIn::~CopyIn() {
  if (connection_ != nullptr && !finished_) connection_->end_operation(false);
}

asio::awaitable<Result<void>> CopyIn::write(std::string_view data, ondrel::Limits limits) {
  if (finished_ || connection_ == nullptr) co_return fail(ErrorKind::usage, "the copy has ended");
  Connection& c = *connection_;
  while (!data.empty()) {
    const auto piece = data.substr(0, copy_chunk);
    encode_copy_data(c.out_, piece);
    data.remove_prefix(piece.size());
  }
  if (c.out_.size() >= copy_flush_at) {
    PGWIRE_SCOPE(c, limits);
    if (auto ok = co_await c.flush(); !ok) {
      finished_ = true;
      co_return failure<void>(std::move(ok).error());
    }
  }
  co_return Result<void>{};
}

asio::awaitable<Result<std::uint64_t>> CopyIn::end(ondrel::Limits limits) {
  Connection& c = *connection_;
  PGWIRE_SCOPE(c, limits);
  if (auto ok = co_await c.flush(); !ok) {
    finished_ = true;
    co_return failure<std::uint64_t>(std::move(ok).error());
  }
  std::optional<ServerMessage> error;
  std::uint64_t rows = 0;
  for (;;) {
    auto message = co_await c.read_message();
    if (!message) {
      finished_ = true;
      co_return failure<std::uint64_t>(std::move(message).error());
    }
    // The copy-in phase is over on our side; the rest is CommandComplete or an error.
    if (std::holds_alternative<CommandComplete>(*message)) {
      rows = rows_affected(std::get<CommandComplete>(*message).tag).value_or(0);
      continue;
    }
    if (auto* e = std::get_if<ErrorResponse>(&*message)) {
      if (!error) error = e->message;
      continue;
    }
    if (auto* z = std::get_if<ReadyForQuery>(&*message)) {
      c.status_ = z->status;
      finished_ = true;
      c.busy_ = false;
      if (error) co_return failure<std::uint64_t>(server_error(std::move(*error)));
      co_return rows;
    }
    finished_ = true;
    co_return failure<std::uint64_t>(c.mark_broken(Error{ErrorKind::protocol, "unexpected message after COPY", std::nullopt, {}}));
  }
}

asio::awaitable<Result<std::uint64_t>> CopyIn::finish(ondrel::Limits limits) {
  if (finished_ || connection_ == nullptr) co_return fail(ErrorKind::usage, "the copy has ended");
  encode_copy_done(connection_->out_);
  co_return co_await end(std::move(limits));
}

asio::awaitable<Result<void>> CopyIn::abort(std::string reason, ondrel::Limits limits) {
  if (finished_ || connection_ == nullptr) co_return fail(ErrorKind::usage, "the copy has ended");
  if (auto ok = encode_copy_fail(connection_->out_, reason); !ok) {
    (void)encode_copy_fail(connection_->out_, "aborted");
  }
  auto ended = co_await end(std::move(limits));
  if (!ended && ended.error().kind != ErrorKind::server) co_return failure<void>(std::move(ended).error());
  co_return Result<void>{};
}

// ---- connecting ----

asio::awaitable<Result<std::unique_ptr<Connection>>> ConnectionAccess::start(std::unique_ptr<ByteStream> stream,
                                                                             const ConnectOptions& options,
                                                                             TlsNegotiation negotiation, ondrel::Limits limits) {
  using Out = std::unique_ptr<Connection>;
  std::unique_ptr<Connection> conn(new Connection(std::move(stream), options.max_message));
  Connection& c = *conn;
  PGWIRE_SCOPE(c, limits);
  bool tls = false;
  if (negotiation == TlsNegotiation::prefer || negotiation == TlsNegotiation::require) {
    if (!options.tls_connector) co_return fail(ErrorKind::usage, "TLS needs a connector");
    encode_ssl_request(c.out_);
    if (auto ok = co_await c.flush(); !ok) co_return failure<Out>(std::move(ok).error());
    // Exactly one byte: anything after it already belongs to the TLS handshake.
    char answer = 0;
    auto [ec, n] = co_await c.stream_->read_some(std::span<char>(&answer, 1));
    if (ec) co_return failure<Out>(c.mark_broken(io_error(ec)));
    auto accepted = parse_ssl_answer(answer);
    if (!accepted) co_return failure<Out>(c.mark_broken(std::move(accepted).error()));
    if (*accepted) {
      auto secured = co_await detail::start_tls(std::move(c.stream_), *options.tls_connector, options.host);
      if (!secured) {
        c.transport_ = nullptr;
        co_return failure<Out>(c.mark_broken(std::move(secured).error()));
      }
      c.stream_ = std::move(*secured);
      tls = true;
    } else if (negotiation == TlsNegotiation::require) {
      co_return failure<Out>(c.mark_broken(Error{ErrorKind::tls_refused, "the server does not support TLS", std::nullopt, {}}));
    }
  }

  StartupMachine machine(StartupOptions{
      .user = options.user,
      .database = options.database,
      .application_name = options.application_name,
      .options = options.options,
      .password = options.password,
      .channel_binding = tls ? c.stream_->channel_binding() : std::string{},
      .tls_active = tls,
      .scram_nonce = {},
  });
  auto first = machine.start();
  if (!first) co_return failure<Out>(std::move(first).error());
  c.out_ = std::move(*first);
  if (auto ok = co_await c.flush(); !ok) co_return failure<Out>(std::move(ok).error());
  while (!machine.ready()) {
    auto frame = co_await c.read_frame();
    if (!frame) co_return failure<Out>(std::move(frame).error());
    auto reply = machine.on_frame(*frame);
    if (!reply) co_return failure<Out>(c.mark_broken(std::move(reply).error()));
    if (!reply->empty()) {
      c.out_ = std::move(*reply);
      auto ok = co_await c.flush();
      wipe(c.out_);
      if (!ok) co_return failure<Out>(std::move(ok).error());
    }
  }
  c.parameters_ = machine.parameters();
  c.key_ = machine.backend_key();
  c.status_ = machine.transaction_status();
  c.cancel_.tls = tls;
  c.cancel_.key = c.key_;
  co_return conn;
}

asio::awaitable<Result<std::unique_ptr<Connection>>> Connection::connect(asio::any_io_executor executor,
                                                                         ConnectOptions options, ondrel::Limits limits) {
  using Out = std::unique_ptr<Connection>;
  const bool unix_socket = !options.unix_socket.empty();
  const std::string target = options.address.empty() ? options.host : options.address;
  auto open = [&]() -> asio::awaitable<Result<std::unique_ptr<ByteStream>>> {
    if (unix_socket) co_return co_await connect_unix(executor, options.unix_socket, limits);
    co_return co_await connect_tcp(executor, target, options.port, options.keepalive, options.connect_timeout, limits);
  };
  const TlsNegotiation negotiation = unix_socket ? TlsNegotiation::disable : options.tls;
  auto stream = co_await open();
  if (!stream) {
    if (options.password) wipe(*options.password);
    co_return failure<Out>(std::move(stream).error());
  }
  auto conn = co_await ConnectionAccess::start(std::move(*stream), options, negotiation, limits);
  // "allow": a server that refuses the plain login may accept the same login over TLS.
  if (!conn && negotiation == TlsNegotiation::allow && conn.error().kind == ErrorKind::server) {
    auto again = co_await open();
    if (again) conn = co_await ConnectionAccess::start(std::move(*again), options, TlsNegotiation::require, limits);
  }
  if (options.password) wipe(*options.password);
  if (!conn) co_return conn;
  auto& cancel = (*conn)->cancel_;
  cancel.host = options.host;
  cancel.address = options.address;
  cancel.port = options.port;
  cancel.unix_socket = options.unix_socket;
  cancel.reachable = true;
  cancel.tls_connector = options.tls_connector;
  cancel.connect_timeout = options.connect_timeout;
  cancel.keepalive = options.keepalive;
  co_return conn;
}

asio::awaitable<Result<std::unique_ptr<Connection>>> Connection::connect_over(std::unique_ptr<ByteStream> stream,
                                                                              ConnectOptions options, ondrel::Limits limits) {
  // Over a caller's stream there is no second attempt, so "allow" means plain.
  const TlsNegotiation negotiation = options.tls == TlsNegotiation::allow ? TlsNegotiation::disable : options.tls;
  auto conn = co_await ConnectionAccess::start(std::move(stream), options, negotiation, limits);
  if (options.password) wipe(*options.password);
  co_return conn;
}

bool Connection::poll() {
  if (broken_) return false;
  if (busy_ || !stream_) return true;
  // Only messages that belong to no request may arrive while none is running.
  auto drain = [this]() -> bool {
    for (;;) {
      auto frame = next_frame(std::string_view(buffer_.data() + begin_, end_ - begin_), max_message_);
      if (!frame) {
        mark_broken(std::move(frame).error());
        return false;
      }
      if (!*frame) return true;
      auto message = parse_backend_message(**frame);
      if (!message || !is_asynchronous(*message)) {
        // A FATAL ErrorResponse before the server hangs up (an administrator ended the session)
        // lands here too: the connection is finished either way.
        mark_broken(message ? Error{ErrorKind::protocol, "unexpected message between requests", std::nullopt, {}}
                            : std::move(message).error());
        return false;
      }
      begin_ += (*frame)->size();
      if (auto* notice = std::get_if<Notice>(&*message)) {
        if (on_notice_) on_notice_(notice->message);
      } else if (auto* note = std::get_if<Notification>(&*message)) {
        if (on_notification_) on_notification_(*note);
      } else if (auto* status = std::get_if<ParameterStatus>(&*message)) {
        store_parameter(parameters_, status->name, status->value);
      }
    }
  };
  for (;;) {
    if (begin_ == end_) begin_ = end_ = 0;
    if (buffer_.size() - end_ < read_chunk) {
      if (begin_ > 0) {
        std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
      }
      if (buffer_.size() - end_ < read_chunk) buffer_.resize(end_ + read_chunk);
    }
    auto [ec, n] = stream_->read_ready(std::span<char>(buffer_.data() + end_, buffer_.size() - end_));
    end_ += n;
    if (!drain()) return false;
    if (ec) {
      mark_broken(io_error(ec));
      return false;
    }
    if (n == 0) return true;
  }
}

void Connection::abort() {
  broken_ = true;
  if (stream_) stream_->close();
}

asio::awaitable<void> Connection::close() {
  if (!stream_) co_return;
  if (!broken_ && !busy_) {
    std::string bye;
    encode_terminate(bye);
    (void)co_await stream_->write_all(bye);
    (void)co_await stream_->shutdown_send();
  }
  stream_->close();
  broken_ = true;
}

asio::awaitable<Result<void>> send_cancel_request(asio::any_io_executor executor, CancelTarget target, ondrel::Limits limits) {
  if (!target.reachable) co_return fail(ErrorKind::usage, "the session has no address for a cancel request");
  // Two co_await operands of one conditional expression are miscompiled by g++ 12.
  Result<std::unique_ptr<ByteStream>> stream = fail(ErrorKind::usage, "no stream");
  if (target.unix_socket.empty()) {
    const std::string where = target.address.empty() ? target.host : target.address;
    stream = co_await connect_tcp(executor, where, target.port, target.keepalive, target.connect_timeout, limits);
  } else {
    stream = co_await connect_unix(executor, target.unix_socket, limits);
  }
  if (!stream) co_return failure<void>(std::move(stream).error());
  std::unique_ptr<ByteStream> s = std::move(*stream);
  ByteStream* transport = s.get();
  detail::Watchdog watch(executor, limits.deadline, limits.cancel, [transport] { transport->close(); });
  auto stopped = [&](Error e) {
    if (watch.timed_out()) return Error{ErrorKind::timeout, "the cancel request timed out", std::nullopt, {}};
    if (watch.cancelled()) return Error{ErrorKind::cancelled, "cancelled", std::nullopt, {}};
    return e;
  };
  if (target.tls) {
    if (!target.tls_connector) co_return fail(ErrorKind::usage, "TLS needs a connector");
    std::string request;
    encode_ssl_request(request);
    if (auto ec = co_await s->write_all(request)) co_return failure<void>(stopped(io_error(ec)));
    char answer = 0;
    auto [ec, n] = co_await s->read_some(std::span<char>(&answer, 1));
    if (ec) co_return failure<void>(stopped(io_error(ec)));
    if (answer != 'S') co_return fail(ErrorKind::tls_refused, "the server does not support TLS");
    auto secured = co_await detail::start_tls(std::move(s), *target.tls_connector, target.host);
    if (!secured) co_return failure<void>(stopped(std::move(secured).error()));
    s = std::move(*secured);
  }
  std::string message;
  encode_cancel_request(message, target.key.process_id, target.key.secret_key);
  if (auto ec = co_await s->write_all(message)) co_return failure<void>(stopped(io_error(ec)));
  // The server acts on the request as soon as it has read it and then closes its end, so the
  // shutdown may meet a connection that is already gone; the request was delivered all the same.
  (void)co_await s->shutdown_send();
  s->close();
  co_return Result<void>{};
}

}  // namespace pgwire
