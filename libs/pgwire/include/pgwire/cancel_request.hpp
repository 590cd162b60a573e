#pragma once
// Cancelling what a session runs: a CancelRequest sent over a new connection of its own.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "base/limits.hpp"
#include "pgwire/backend.hpp"
#include "pgwire/byte_stream.hpp"
#include "pgwire/error.hpp"
#include "pgwire/tls.hpp"

namespace pgwire {

// What a cancel request for a session needs. A session over a caller's stream has no address.
struct CancelTarget {
  std::string host;
  std::string address;
  std::uint16_t port = 0;
  std::string unix_socket;
  bool reachable = false;
  bool tls = false;  // the session runs TLS, so the cancel request does too
  std::shared_ptr<const TlsConnector> tls_connector;
  std::chrono::milliseconds connect_timeout{0};
  Keepalive keepalive;
  BackendKey key;
};

// Opens a new connection to the target, sends the CancelRequest and closes it. Success means
// the request was delivered, not that anything was running.
asio::awaitable<Result<void>> send_cancel_request(asio::any_io_executor executor, CancelTarget target,
                                                  ondrel::Limits limits);

}  // namespace pgwire
