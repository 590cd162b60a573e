#include "mywire/reply.hpp"

#include <algorithm>

#include "byte_reader.hpp"
#include "mywire/protocol.hpp"

namespace mywire {

ondrel::Unexpected<Error> Reply::unexpected(std::string_view what) const {
  return fail(ErrorKind::protocol, "unexpected " + std::string(what) + " from the server");
}

std::optional<OkPacket> Reply::final_ok() const {
  if (state_ != State::done || error_) return std::nullopt;
  return ok_;
}

Result<ReplyEvent> Reply::on_packet(std::string_view payload) {
  if (state_ == State::done) return unexpected("packet after the end of a command");
  if (payload.empty()) return unexpected("empty packet");
  const auto header = static_cast<std::uint8_t>(payload[0]);
  if (header == 0xFF) {
    ONDREL_ASSIGN_OR_RETURN(auto e, parse_err(payload));
    error_ = std::move(e);
    state_ = State::done;
    return ReplyEvent::error;
  }
  switch (state_) {
    case State::first: return on_first(payload);
    case State::columns:
    case State::params:
    case State::statement_columns: {
      ONDREL_ASSIGN_OR_RETURN(auto column, parse_column(payload));
      if (state_ == State::params) {
        prepared_.params.push_back(std::move(column));
        if (prepared_.params.size() < expected_columns_) return ReplyEvent::skip;
      } else {
        auto& into = state_ == State::columns ? columns_ : prepared_.columns;
        into.push_back(std::move(column));
        if (into.size() < expected_columns_) return ReplyEvent::skip;
      }
      return after_definitions();
    }
    case State::columns_eof:
    case State::params_eof:
    case State::statement_columns_eof: {
      if (!is_end_of_rows(payload, 0)) return unexpected("packet where the EOF after column definitions was due");
      ONDREL_RETURN_IF_ERROR(parse_eof(payload));
      if (state_ == State::columns_eof) {
        state_ = State::rows;
        return ReplyEvent::columns;
      }
      if (state_ == State::params_eof && announced_columns_ > 0) {
        state_ = State::statement_columns;
        expected_columns_ = announced_columns_;
        return ReplyEvent::skip;
      }
      state_ = State::done;
      return ReplyEvent::prepared;
    }
    case State::rows: {
      if (is_end_of_rows(payload, capabilities_)) {
        if ((capabilities_ & capability::deprecate_eof) != 0) {
          ONDREL_ASSIGN_OR_RETURN(auto ok, parse_ok(payload, capabilities_));
          return end_of_result(std::move(ok));
        }
        ONDREL_ASSIGN_OR_RETURN(auto eof, parse_eof(payload));
        return end_of_result(std::move(eof));
      }
      if (kind_ == ReplyKind::execute && header != 0x00) return unexpected("binary row without its 0x00 header");
      return ReplyEvent::row;
    }
    case State::done: break;
  }
  return unexpected("packet");
}

Result<ReplyEvent> Reply::on_first(std::string_view payload) {
  const auto header = static_cast<std::uint8_t>(payload[0]);
  if (kind_ == ReplyKind::prepare) {
    if (header != 0x00) return unexpected("answer to a prepare");
    detail::ByteReader r(payload);
    (void)r.u8("its header");
    prepared_.id = r.u32("the statement id");
    const std::size_t columns = r.u16("the column count");
    const std::size_t params = r.u16("the parameter count");
    (void)r.u8("the filler");
    if (r.remaining() >= 2) prepared_.warnings = r.u16("the warning count");
    if (!r.ok()) return fail(ErrorKind::protocol, "malformed prepare answer: it " + r.reason());
    announced_columns_ = columns;
    if (params > 0) {
      state_ = State::params;
      expected_columns_ = params;
      return ReplyEvent::skip;
    }
    if (columns > 0) {
      state_ = State::statement_columns;
      expected_columns_ = columns;
      return ReplyEvent::skip;
    }
    state_ = State::done;
    return ReplyEvent::prepared;
  }
  if (header == 0x00) {
    ONDREL_ASSIGN_OR_RETURN(auto ok, parse_ok(payload, capabilities_));
    ok_ = std::move(ok);
    state_ = ok_.more_results() && kind_ != ReplyKind::simple ? State::first : State::done;
    return ReplyEvent::ok;
  }
  if (kind_ == ReplyKind::simple) return unexpected("result set for a command without one");
  if (header == 0xFB) {
    return fail(ErrorKind::protocol, "the server asks for a local file, which this client never sends");
  }
  ONDREL_ASSIGN_OR_RETURN(auto count, parse_column_count(payload));
  columns_.clear();
  columns_.reserve(std::min<std::size_t>(static_cast<std::size_t>(count), 64));
  expected_columns_ = static_cast<std::size_t>(count);
  state_ = State::columns;
  return ReplyEvent::skip;
}

Result<ReplyEvent> Reply::after_definitions() {
  const bool eof = (capabilities_ & capability::deprecate_eof) == 0;
  switch (state_) {
    case State::columns:
      if (eof) {
        state_ = State::columns_eof;
        return ReplyEvent::skip;
      }
      state_ = State::rows;
      return ReplyEvent::columns;
    case State::params:
      if (eof) {
        state_ = State::params_eof;
        return ReplyEvent::skip;
      }
      if (announced_columns_ > 0) {
        state_ = State::statement_columns;
        expected_columns_ = announced_columns_;
        return ReplyEvent::skip;
      }
      state_ = State::done;
      return ReplyEvent::prepared;
    default:
      if (eof) {
        state_ = State::statement_columns_eof;
        return ReplyEvent::skip;
      }
      state_ = State::done;
      return ReplyEvent::prepared;
  }
}

Result<ReplyEvent> Reply::end_of_result(OkPacket ok) {
  ok_ = std::move(ok);
  state_ = ok_.more_results() ? State::first : State::done;
  return ReplyEvent::rows_done;
}

}  // namespace mywire
