#include "pgwire/copy.hpp"

#include "base/status_macros.hpp"
#include "operation.hpp"
#include "pgwire/frontend.hpp"

namespace pgwire {

using detail::failure;

namespace {
constexpr std::size_t copy_flush_at = 64 * 1024;
constexpr std::size_t copy_chunk = 1024 * 1024;
}  // namespace

template <class Copy>
asio::awaitable<Result<Copy>> Connection::start_copy(std::string sql, ondrel::Limits limits, Event start,
                                                     EventSet other_statement, std::string_view what) {
  ONDREL_CO_RETURN_IF_ERROR(check_usable());
  ONDREL_CO_RETURN_IF_ERROR(encode_request(Request::simple(std::move(sql))));
  detail::BusyGuard busy_guard(*this, 1);
  detail::OpScope scope(*this, limits);
  ONDREL_CO_RETURN_IF_ERROR(co_await flush());
  Copy copy(this);
  BackendMessage message;
  const EventSet wanted = EventSet{start} | other_statement;
  auto event = co_await drive(copy.exchange_, message, wanted);
  if (!event) {
    copy.connection_ = nullptr;
    co_return failure<Copy>(std::move(event).error());
  }
  if (*event == start) {
    busy_guard.hand_over();
    co_return copy;
  }
  if (*event == Event::ready) {
    copy.finished_ = true;
    ONDREL_CO_RETURN_IF_ERROR(copy.exchange_.take_outcome());
    co_return fail(ErrorKind::usage, "the statement is not a " + std::string(what));
  }
  copy.connection_ = nullptr;
  co_return failure<Copy>(mark_broken(Error{ErrorKind::usage, "not a " + std::string(what), std::nullopt, {}}));
}

asio::awaitable<Result<CopyOut>> Connection::copy_out(std::string sql, ondrel::Limits limits) {
  const EventSet other{Event::copy_in};
  return start_copy<CopyOut>(std::move(sql), limits, Event::copy_out, other, "COPY TO STDOUT");
}

asio::awaitable<Result<CopyIn>> Connection::copy_in(std::string sql, ondrel::Limits limits) {
  const EventSet other{Event::copy_out, Event::columns};
  return start_copy<CopyIn>(std::move(sql), limits, Event::copy_in, other, "COPY FROM STDIN");
}

CopyOut::CopyOut(CopyOut&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      exchange_(std::move(other.exchange_)),
      finished_(other.finished_) {}

CopyOut::~CopyOut() {
  if (connection_ != nullptr && !finished_) connection_->end_operation(false);
}

asio::awaitable<Result<bool>> CopyOut::next(std::string& out, ondrel::Limits limits) {
  if (finished_ || connection_ == nullptr) co_return false;
  Connection& c = *connection_;
  detail::OpScope scope(c, limits);
  BackendMessage message;
  const EventSet wanted{Event::copy_data};
  auto event = co_await c.drive(exchange_, message, wanted);
  if (!event) {
    finished_ = true;
    co_return failure<bool>(std::move(event).error());
  }
  if (*event == Event::copy_data) {
    out.append(std::get<CopyData>(message).data);
    co_return true;
  }
  finished_ = true;
  ONDREL_CO_RETURN_IF_ERROR(exchange_.take_outcome());
  co_return false;
}

CopyIn::CopyIn(CopyIn&& other) noexcept
    : connection_(std::exchange(other.connection_, nullptr)),
      exchange_(std::move(other.exchange_)),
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
    detail::OpScope scope(c, limits);
    if (auto ok = co_await c.flush(); !ok) {
      finished_ = true;
      co_return failure<void>(std::move(ok).error());
    }
  }
  co_return Result<void>{};
}

asio::awaitable<Result<std::uint64_t>> CopyIn::end(ondrel::Limits limits) {
  Connection& c = *connection_;
  detail::OpScope scope(c, limits);
  if (auto ok = co_await c.flush(); !ok) {
    finished_ = true;
    co_return failure<std::uint64_t>(std::move(ok).error());
  }
  // The copy-in phase is over on our side; the rest is CommandComplete or an error.
  exchange_.end_copy_in();
  BackendMessage message;
  const EventSet anything_else = EventSet::all().without(EventSet{Event::complete, Event::error});
  auto event = co_await c.drive(exchange_, message, anything_else);
  finished_ = true;
  if (!event) co_return failure<std::uint64_t>(std::move(event).error());
  if (*event != Event::ready) {
    co_return failure<std::uint64_t>(
        c.mark_broken(Error{ErrorKind::protocol, "unexpected message after COPY", std::nullopt, {}}));
  }
  ONDREL_CO_RETURN_IF_ERROR(exchange_.take_outcome());
  co_return rows_affected(exchange_.command_tag()).value_or(0);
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

}  // namespace pgwire
