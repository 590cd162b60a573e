#pragma once
// The transport under a connection: wirestream's byte streams (a TCP or Unix socket, TLS over
// either, or a stream the caller brings), with their failures given as this client's errors.

#include <asio/any_io_executor.hpp>
#include <asio/awaitable.hpp>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

#include "base/limits.hpp"
#include "pgwire/error.hpp"
#include "wirestream/byte_stream.hpp"

namespace pgwire {

using wirestream::ByteStream;
using wirestream::Keepalive;

// Connects to a literal IPv4 or IPv6 address, or resolves `host` when it is not one, trying each
// address in turn. `connect_timeout` bounds each TCP connect (zero: only the limits apply).
asio::awaitable<Result<std::unique_ptr<ByteStream>>> connect_tcp(asio::any_io_executor executor, std::string host,
                                                                 std::uint16_t port, Keepalive keepalive,
                                                                 std::chrono::milliseconds connect_timeout,
                                                                 ondrel::Limits limits);

asio::awaitable<Result<std::unique_ptr<ByteStream>>> connect_unix(asio::any_io_executor executor, std::string path,
                                                                  ondrel::Limits limits);

}  // namespace pgwire
