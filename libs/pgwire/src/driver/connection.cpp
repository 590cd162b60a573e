#include "pgwire/connection.hpp"

#include <cstring>

#include "base/status_macros.hpp"
#include "operation.hpp"
#include "pgwire/frontend.hpp"
#include "pgwire/startup.hpp"

namespace pgwire {

using detail::failure;
using detail::io_error;

namespace {

constexpr std::size_t read_chunk = 64 * 1024;
// Buffers that grew for one large message are given back once it is consumed.
constexpr std::size_t shrink_above = 1024 * 1024;

}  // namespace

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

TextStyles Connection::text_styles() const {
  return TextStyles::from_parameters(parameter("DateStyle"));
}

void Connection::release_read_buffer() {
  const std::size_t held = end_ - begin_;
  if (buffer_.size() <= shrink_above || held > read_chunk) return;
  std::vector<char> smaller(read_chunk);
  if (held > 0) std::memcpy(smaller.data(), buffer_.data() + begin_, held);
  buffer_.swap(smaller);
  begin_ = 0;
  end_ = held;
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
  requests_in_flight_ = 0;
  if (stream_) stream_->close();
  return error;
}

void Connection::end_operation(bool finished) {
  busy_ = false;
  requests_in_flight_ = 0;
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
    ONDREL_CO_ASSIGN_OR_RETURN(auto frame, co_await read_frame());
    auto message = parse_backend_message(frame);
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

asio::awaitable<Result<Event>> Connection::drive(Exchange& exchange, BackendMessage& message, EventSet wanted) {
  for (;;) {
    ONDREL_CO_ASSIGN_OR_RETURN(auto read, co_await read_message());
    message = std::move(read);
    auto event = exchange.on_message(message);
    if (!event) co_return failure<Event>(mark_broken(std::move(event).error()));
    if (*event == Event::ready) {
      status_ = exchange.transaction_status();
      if (requests_in_flight_ > 0 && --requests_in_flight_ == 0) {
        busy_ = false;
        // An idle connection keeps no memory of the largest message it ever read.
        release_read_buffer();
      }
      co_return Event::ready;
    }
    if (wanted.contains(*event)) co_return *event;
  }
}

asio::awaitable<Result<QueryResult>> Connection::collect(RequestKind kind) {
  ResultCollector collector(kind);
  BackendMessage message;
  for (;;) {
    ONDREL_CO_ASSIGN_OR_RETURN(auto event, co_await drive(collector.exchange(), message, EventSet::all()));
    if (event == Event::columns) collector.set_text_styles(text_styles());
    if (auto ok = collector.collect(event, message); !ok) {
      co_return failure<QueryResult>(mark_broken(std::move(ok).error()));
    }
    if (event == Event::ready) co_return collector.take();
    if (event == Event::copy_in) {
      // A collected request has no data to give; the server ignores Sync during COPY, so the
      // extended form needs one more after CopyFail to end the request.
      (void)encode_copy_fail(out_, "COPY FROM STDIN is not supported for this request");
      if (kind != RequestKind::simple_query) encode_sync(out_);
      ONDREL_CO_RETURN_IF_ERROR(co_await flush());
    }
  }
}

asio::awaitable<Result<std::vector<Result<QueryResult>>>> Connection::pipeline(std::vector<Request> requests,
                                                                               ondrel::Limits limits) {
  using Out = std::vector<Result<QueryResult>>;
  ONDREL_CO_RETURN_IF_ERROR(check_usable());
  const std::size_t mark = out_.size();
  for (const auto& request : requests) {
    if (auto ok = encode_request(request); !ok) {
      out_.resize(mark);
      co_return failure<Out>(std::move(ok).error());
    }
  }
  Out results;
  if (requests.empty()) co_return results;
  detail::BusyGuard busy_guard(*this, requests.size());
  detail::OpScope scope(*this, limits);
  ONDREL_CO_RETURN_IF_ERROR(co_await flush());
  for (const auto& request : requests) {
    auto result = co_await collect(request.kind);
    // A refused request leaves the rest in step; only a broken connection ends them all.
    if (!result && broken_) co_return failure<Out>(std::move(result).error());
    results.push_back(std::move(result));
  }
  co_return results;
}

asio::awaitable<Result<QueryResult>> Connection::execute(Request request, ondrel::Limits limits) {
  std::vector<Request> one;
  one.push_back(std::move(request));
  ONDREL_CO_ASSIGN_OR_RETURN(auto results, co_await pipeline(std::move(one), std::move(limits)));
  co_return std::move(results.front());
}

asio::awaitable<Result<QueryResult>> Connection::simple_query(std::string_view sql, ondrel::Limits limits) {
  co_return co_await execute(Request::simple(std::string(sql)), std::move(limits));
}

asio::awaitable<Result<StatementDescription>> Connection::describe(std::string sql, std::vector<std::uint32_t> types,
                                                                   ondrel::Limits limits) {
  ONDREL_CO_ASSIGN_OR_RETURN(auto result,
                             co_await execute(Request::describe(std::move(sql), std::move(types)), std::move(limits)));
  StatementDescription d;
  d.parameter_types = std::move(result.parameter_types);
  if (!result.statements.empty()) d.columns = std::move(result.statements.front().columns);
  co_return d;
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

}  // namespace pgwire
