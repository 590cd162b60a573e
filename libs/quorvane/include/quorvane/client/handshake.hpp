#pragma once
// Opens a SQL Server session over a connected byte stream: optional TDS 8.0 strict TLS,
// PRELOGIN, encryption choice, TLS inside PRELOGIN packets, LOGIN7 and the login response.
// The whole handshake runs under the configuration's handshake bound and the caller's limits; on any
// failure the stream, and with it the socket, is closed before the error is returned.

#include <memory>
#include <string>

#include <asio/awaitable.hpp>

#include "base/limits.hpp"
#include "quorvane/client/byte_stream.hpp"
#include "quorvane/client/tds_config.hpp"
#include "quorvane/client/tds_connection.hpp"

namespace quorvane {

// The level the connection runs at, or the refusal "Server does not allow the requested
// encryption level.".
TdsResult<TdsEncryptionLevel> negotiate_encryption(TdsEncryptionLevel configured, TdsEncryptionLevel server);
std::string_view encryption_level_name(TdsEncryptionLevel level);

// `limits` bound the whole connect, as `config.handshake_timeout` does; running out of the latter is
// an I/O timed-out error whose text names the bound.
asio::awaitable<TdsResult<std::unique_ptr<TdsConnection>>> connect_tds(TdsConfig config,
                                                                       std::unique_ptr<TdsByteStream> stream,
                                                                       ondrel::Limits limits);

}  // namespace quorvane
