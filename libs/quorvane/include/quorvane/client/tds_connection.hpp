#pragma once
// One logged-in SQL Server connection: packet transport, protocol context, the unread bytes of
// the current response, and the flags that poison a connection left out of step. Every operation
// that touches the stream takes the caller's Limits.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <span>

#include <asio/awaitable.hpp>

#include "base/limits.hpp"
#include "quorvane/client/byte_stream.hpp"
#include "quorvane/tds/context.hpp"
#include "quorvane/tds/packet.hpp"
#include "quorvane/tds/token_reader.hpp"

namespace quorvane {

inline constexpr const char* kInconsistentText =
    "connection was left in an inconsistent state by a cancelled write and can no longer be used; open a new "
    "connection";
inline constexpr const char* kOutOfSyncText =
    "connection was left out of sync with the server by a command timeout (the previous response is only partly "
    "read) and can no longer be used; open a new connection";

class TdsConnection {
 public:
  // Takes over a stream that is already past login; `ctx` carries what the login negotiated.
  TdsConnection(std::unique_ptr<TdsByteStream> stream, TdsContext ctx);

  TdsContext& context() { return ctx_; }
  bool inconsistent() const { return inconsistent_; }
  const std::shared_ptr<std::atomic<bool>>& out_of_sync() const { return out_of_sync_; }

  TdsStatus poison_check() const;
  // Poison check, then discard what is left of the previous response.
  asio::awaitable<TdsStatus> flush_stream(ondrel::Limits limits);
  // Encodes the body with `encode` and sends it as packets of the header's type and id.
  asio::awaitable<TdsStatus> send(TdsPacketHeader header, const std::function<TdsStatus(Bytes&)>& encode,
                                  ondrel::Limits limits);
  asio::awaitable<TdsStatus> send_packet(TdsPacketHeader header, std::span<const std::uint8_t> payload,
                                         ondrel::Limits limits);
  // Sends an encoded LOGIN7 message. The message and every packet cut from it are overwritten
  // with zeros as soon as they are no longer needed, whether the send succeeds or fails.
  asio::awaitable<TdsStatus> send_zeroizing(TdsPacketHeader header, Bytes& encoded, ondrel::Limits limits);
  void set_inconsistent(bool v) { inconsistent_ = v; }

  // Receives one more packet and appends its payload to the unread bytes. Errors: I/O "No more
  // packets in the wire" when the server closed; I/O broken pipe for a transport failure; I/O
  // timed out "deadline" when `deadline` passes first; I/O interrupted when `cancel` fires. A stop
  // loses no bytes: a packet that had partly arrived is completed by the next read.
  asio::awaitable<TdsStatus> read_packet(ondrel::Deadline deadline, ondrel::CancelToken cancel);
  std::span<const std::uint8_t> unread() const { return {read_buffer_.data() + read_pos_, read_buffer_.size() - read_pos_}; }
  void consume(std::size_t n);
  bool message_complete() const { return message_complete_; }
  void clear_message_complete() { message_complete_ = false; }
  // Packets of abandoned responses discarded by flush_stream so far.
  std::size_t drained_packets() const { return drained_packets_; }

 private:
  asio::awaitable<TdsResult<bool>> receive_packet(ondrel::Deadline deadline, ondrel::CancelToken cancel,
                                                  TdsPacket& packet);
  asio::awaitable<TdsStatus> write_bounded(std::span<const std::uint8_t> bytes, const ondrel::Limits& limits);

  std::unique_ptr<TdsByteStream> stream_;
  TdsContext ctx_;
  Bytes transport_buffer_;  // received bytes not yet cut into packets
  Bytes read_buffer_;       // payload bytes of the response
  std::size_t read_pos_ = 0;
  bool message_complete_ = true;
  bool inconsistent_ = false;
  std::size_t drained_packets_ = 0;
  std::shared_ptr<std::atomic<bool>> out_of_sync_ = std::make_shared<std::atomic<bool>>(false);
};

// The token stream of one response over a connection, with the per-token command timeout.
class TdsDeadlineStream {
 public:
  struct Next {
    enum class Kind { Token, End, Error };
    Kind kind = Kind::End;
    TdsReceivedToken token;
    TdsError error;
  };
  explicit TdsDeadlineStream(TdsConnection& conn);
  // `limits` bound this call; the command timeout bounds each token on top.
  asio::awaitable<Next> next(ondrel::Limits limits);

 private:
  TdsConnection* conn_;
  TdsTokenReader reader_;
  std::optional<std::chrono::nanoseconds> limit_;
  std::shared_ptr<std::atomic<bool>> out_of_sync_;
  bool finished_ = false;
};

// "30s", "1.5s", "250ms": the compact form used in the timeout message.
std::string compact_duration(std::chrono::nanoseconds d);

}  // namespace quorvane
