#pragma once
// What every operation of a connection shares: the scope that arms its limits, the guard that
// keeps the connection busy while it runs, and the errors of the transport.

#include <asio/error.hpp>

#include <system_error>

#include "pgwire/connection.hpp"
#include "wirestream/watchdog.hpp"

namespace pgwire {

struct Connection::Watch : wirestream::Watchdog {
  using Watchdog::Watchdog;
};

namespace detail {

inline Error io_error(const std::error_code& ec) {
  if (ec == asio::error::eof) return Error{ErrorKind::io, "the server closed the connection", std::nullopt, ec};
  return Error{ErrorKind::io, "connection failed: " + ec.message(), std::nullopt, ec};
}

template <class T>
Result<T> failure(Error e) {
  return ondrel::Unexpected(std::move(e));
}

// Arms the limits of one operation: its deadline or cancellation closes the transport, so the
// pending I/O ends at once and the connection breaks.
class OpScope {
 public:
  OpScope(Connection& c, const ondrel::Limits& limits)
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

// Marks the connection busy for the requests of one operation. An operation abandoned before it
// settled (its coroutine destroyed by the caller) leaves the exchange half-read: the connection
// breaks.
class BusyGuard {
 public:
  BusyGuard(Connection& c, std::size_t requests) : c_(c) {
    c_.busy_ = true;
    c_.requests_in_flight_ = requests;
  }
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
}  // namespace pgwire
