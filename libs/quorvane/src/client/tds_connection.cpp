#include "quorvane/client/tds_connection.hpp"

#include <asio/read.hpp>
#include <asio/redirect_error.hpp>
#include <asio/use_awaitable.hpp>
#include <asio/write.hpp>

#include "base/status_macros.hpp"
#include "bounded.hpp"
#include "quorvane/tds/secret.hpp"

namespace quorvane {

namespace {
TdsError socket_error(const asio::error_code& ec) {
  if (ec == asio::error::operation_aborted) return cancel_stop();
  if (ec == asio::error::connection_refused) return TdsError::io(IoKind::ConnectionRefused, ec.message());
  if (ec == asio::error::timed_out) return TdsError::io(IoKind::TimedOut, ec.message());
  return TdsError::io(IoKind::BrokenPipe, ec.message());
}
}  // namespace

void TcpByteStream::cancel_pending() {
  stopped_ = true;
  asio::error_code ignored;
  socket_.cancel(ignored);
}

asio::awaitable<TdsResult<std::size_t>> TcpByteStream::read_some(std::span<std::uint8_t> into) {
  if (stopped_) co_return fail(cancel_stop());
  asio::error_code ec;
  const std::size_t n = co_await socket_.async_read_some(asio::buffer(into.data(), into.size()),
                                                         asio::redirect_error(asio::use_awaitable, ec));
  if (ec == asio::error::eof) co_return std::size_t{0};
  if (ec) co_return fail(socket_error(ec));
  co_return n;
}

asio::awaitable<TdsStatus> TcpByteStream::write_all(std::span<const std::uint8_t> bytes) {
  if (stopped_) co_return fail(cancel_stop());
  asio::error_code ec;
  co_await asio::async_write(socket_, asio::buffer(bytes.data(), bytes.size()),
                             asio::redirect_error(asio::use_awaitable, ec));
  if (ec) co_return fail(socket_error(ec));
  co_return TdsStatus{};
}

TdsConnection::TdsConnection(std::unique_ptr<TdsByteStream> stream, TdsContext ctx)
    : stream_(std::move(stream)), ctx_(std::move(ctx)) {}

TdsStatus TdsConnection::poison_check() const {
  if (inconsistent_) return fail(TdsError::protocol(kInconsistentText));
  if (out_of_sync_->load()) return fail(TdsError::protocol(kOutOfSyncText));
  return {};
}

void TdsConnection::consume(std::size_t n) {
  read_pos_ += n;
  if (read_pos_ == read_buffer_.size()) {
    read_buffer_.clear();
    read_pos_ = 0;
  }
}

// True with a packet, false at the end of the byte stream.
asio::awaitable<TdsResult<bool>> TdsConnection::receive_packet(ondrel::Deadline deadline, ondrel::CancelToken cancel,
                                                               TdsPacket& packet) {
  constexpr std::size_t kReadChunk = 16384;
  for (;;) {
    ONDREL_CO_ASSIGN_OR_RETURN(auto out, TdsPacketCodec::decode(transport_buffer_));
    if (out.kind == TdsPacketCodec::Outcome::Kind::Packet) {
      packet = std::move(out.packet);
      co_return true;
    }
    const std::size_t old = transport_buffer_.size();
    transport_buffer_.resize(old + kReadChunk);
    const std::span<std::uint8_t> room(transport_buffer_.data() + old, kReadChunk);
    auto reading = stream_->read_some(room);
    auto n = co_await bounded(*stream_, std::move(reading), deadline, cancel);
    if (!n) {
      transport_buffer_.resize(old);
      co_return fail(n.error());
    }
    transport_buffer_.resize(old + *n);
    if (*n == 0) {
      ONDREL_CO_ASSIGN_OR_RETURN(auto last, TdsPacketCodec::decode_eof(transport_buffer_));
      if (last.kind == TdsPacketCodec::Outcome::Kind::Packet) {
        packet = std::move(last.packet);
        co_return true;
      }
      co_return false;
    }
  }
}

asio::awaitable<TdsStatus> TdsConnection::read_packet(ondrel::Deadline deadline, ondrel::CancelToken cancel) {
  TdsPacket packet;
  auto got = co_await receive_packet(deadline, std::move(cancel), packet);
  if (!got) {
    if (is_caller_stop(got.error())) co_return fail(got.error());
    co_return fail(TdsError::io(IoKind::BrokenPipe, got.error().display()));
  }
  if (!*got) co_return fail(TdsError::io(IoKind::UnexpectedEof, "No more packets in the wire"));
  message_complete_ = packet.header.status == packet_status::EndOfMessage;
  if (read_pos_ > 0 && read_pos_ >= read_buffer_.size() / 2) {
    read_buffer_.erase(read_buffer_.begin(), read_buffer_.begin() + static_cast<std::ptrdiff_t>(read_pos_));
    read_pos_ = 0;
  }
  read_buffer_.insert(read_buffer_.end(), packet.payload.begin(), packet.payload.end());
  co_return TdsStatus{};
}

asio::awaitable<TdsStatus> TdsConnection::flush_stream(ondrel::Limits limits) {
  ONDREL_CO_RETURN_IF_ERROR(poison_check());
  read_buffer_.clear();
  read_pos_ = 0;
  while (!message_complete_) {
    TdsPacket packet;
    auto got = co_await receive_packet(limits.deadline, limits.cancel, packet);
    if (!got) {
      // A stop loses no bytes, so the discard can go on later; a failed read leaves the stream
      // at an unknown point.
      if (!is_caller_stop(got.error())) inconsistent_ = true;
      co_return fail(got.error());
    }
    if (!*got) break;
    message_complete_ = packet.header.status == packet_status::EndOfMessage;
    ++drained_packets_;  // each one is a response nobody consumed
  }
  co_return TdsStatus{};
}

asio::awaitable<TdsStatus> TdsConnection::write_bounded(std::span<const std::uint8_t> bytes,
                                                        const ondrel::Limits& limits) {
  auto writing = stream_->write_all(bytes);
  co_return co_await bounded(*stream_, std::move(writing), limits.deadline, limits.cancel);
}

asio::awaitable<TdsStatus> TdsConnection::send(TdsPacketHeader header, const std::function<TdsStatus(Bytes&)>& encode,
                                               ondrel::Limits limits) {
  ONDREL_CO_RETURN_IF_ERROR(poison_check());
  // Nothing has been written yet, so a request cancelled here leaves the connection as it was.
  if (limits.cancel.is_cancelled()) co_return fail(cancel_stop());
  const std::size_t limit = ctx_.packet_size - 8;
  Bytes body;
  ONDREL_CO_RETURN_IF_ERROR(encode(body));
  inconsistent_ = true;
  for (std::size_t at = 0; at < body.size(); at += limit) {
    const std::size_t n = std::min(limit, body.size() - at);
    header.status = at + n == body.size() ? packet_status::EndOfMessage : packet_status::NormalMessage;
    const auto piece = std::span<const std::uint8_t>(body).subspan(at, n);
    ONDREL_CO_RETURN_IF_ERROR(co_await send_packet(header, piece, limits));
  }
  inconsistent_ = false;
  co_return TdsStatus{};
}

asio::awaitable<TdsStatus> TdsConnection::send_packet(TdsPacketHeader header, std::span<const std::uint8_t> payload,
                                                      ondrel::Limits limits) {
  message_complete_ = false;
  Bytes framed;
  framed.reserve(payload.size() + 8);
  TdsPacket packet;
  packet.header = header;
  packet.payload.assign(payload.begin(), payload.end());
  packet.encode(framed);
  co_return co_await write_bounded(framed, limits);
}

namespace {
void wipe(Bytes& bytes) { wipe_and_release(bytes); }
}  // namespace

asio::awaitable<TdsStatus> TdsConnection::send_zeroizing(TdsPacketHeader header, Bytes& encoded,
                                                         ondrel::Limits limits) {
  if (auto s = poison_check(); !s) {
    wipe(encoded);
    co_return s;
  }
  if (limits.cancel.is_cancelled()) {
    wipe(encoded);
    co_return fail(cancel_stop());
  }
  message_complete_ = false;
  std::vector<Bytes> packets = split_into_packets(header, encoded, ctx_.packet_size);
  wipe(encoded);
  inconsistent_ = true;
  TdsStatus result;
  for (auto& packet : packets) {
    if (result) result = co_await write_bounded(packet, limits);
    wipe(packet);
  }
  if (result) inconsistent_ = false;
  co_return result;
}

std::string compact_duration(std::chrono::nanoseconds d) {
  const auto ns = static_cast<std::uint64_t>(d.count());
  struct Unit {
    std::uint64_t size;
    const char* suffix;
  };
  const Unit units[] = {{1000000000ull, "s"}, {1000000ull, "ms"}, {1000ull, "\xC2\xB5s"}, {1ull, "ns"}};
  for (const auto& u : units) {
    if (ns >= u.size || u.size == 1) {
      std::string text = std::to_string(ns / u.size);
      std::uint64_t frac = ns % u.size;
      if (frac != 0) {
        std::string digits = std::to_string(frac);
        while (digits.size() < std::to_string(u.size).size() - 1) digits.insert(digits.begin(), '0');
        while (!digits.empty() && digits.back() == '0') digits.pop_back();
        text += "." + digits;
      }
      return text + u.suffix;
    }
  }
  return "0ns";
}

TdsDeadlineStream::TdsDeadlineStream(TdsConnection& conn)
    : conn_(&conn), reader_(conn.context()), limit_(conn.context().command_timeout), out_of_sync_(conn.out_of_sync()) {}

asio::awaitable<TdsDeadlineStream::Next> TdsDeadlineStream::next(ondrel::Limits limits) {
  Next result;
  if (finished_) co_return result;
  // Armed when the first byte of a token has to be waited for.
  ondrel::Deadline token_deadline = ondrel::Deadline::never();
  bool token_deadline_armed = false;
  for (;;) {
    auto step = reader_.next(conn_->unread(), conn_->message_complete());
    switch (step.kind) {
      case TdsTokenReader::Step::Kind::Token:
        conn_->consume(step.consumed);
        result.kind = Next::Kind::Token;
        result.token = std::move(step.token);
        co_return result;
      case TdsTokenReader::Step::Kind::End:
        finished_ = true;
        co_return result;
      case TdsTokenReader::Step::Kind::Error:
        finished_ = true;
        result.kind = Next::Kind::Error;
        result.error = std::move(step.error);
        co_return result;
      case TdsTokenReader::Step::Kind::NeedMore:
        break;
    }
    if (limit_ && !token_deadline_armed) {
      // A limit too large to add to the clock is no limit.
      token_deadline = ondrel::Deadline::after(std::chrono::duration_cast<ondrel::Clock::duration>(*limit_));
      token_deadline_armed = true;
    }
    const auto deadline = ondrel::Deadline::earliest(token_deadline, limits.deadline);
    while (conn_->unread().size() < step.needed && !conn_->message_complete()) {
      auto read = co_await conn_->read_packet(deadline, limits.cancel);
      if (read) continue;
      finished_ = true;
      result.kind = Next::Kind::Error;
      result.error = std::move(read.error());
      const bool stopped_by_caller =
          is_caller_stop(result.error) &&
          (result.error.io_kind == IoKind::Interrupted || (deadline == limits.deadline && !limits.deadline.is_never()));
      if (stopped_by_caller) {
        // The rest of the response stays on the wire, whole: an attention signal or the next
        // request's flush brings the connection back in step.
        result.error.message =
            std::string(result.error.io_kind == IoKind::Interrupted ? "the operation was cancelled"
                                                                    : "the operation did not finish before its deadline") +
            " while the command result was being read; the rest of the response is still to be read or cancelled.";
      } else if (result.error.kind == TdsErrorKind::Io && result.error.io_kind == IoKind::TimedOut) {
        out_of_sync_->store(true);
        result.error.message =
            "the server did not send the next part of the command result within " + compact_duration(*limit_) +
            " (it may have stalled, or be responding too slowly for the configured bound); the connection is now out "
            "of sync and must be dropped. Adjust the bound with `Config::command_timeout`, or pass `None` to wait "
            "indefinitely.";
      }
      co_return result;
    }
  }
}

}  // namespace quorvane
