#pragma once

#include <memory>
#include <string>

#include "pgwire/byte_stream.hpp"
#include "pgwire/tls.hpp"

namespace pgwire::detail {

// Runs the TLS handshake over `inner` (after the server accepted SSLRequest) and returns the
// encrypted stream. `server_name` is sent as SNI and, under TlsVerify::full, checked against the
// certificate.
asio::awaitable<Result<std::unique_ptr<ByteStream>>> start_tls(std::unique_ptr<ByteStream> inner,
                                                               const TlsConnector& connector,
                                                               std::string server_name);

// A transport failure as this client's error.
Error from_failure(wirestream::Failure failure);

}  // namespace pgwire::detail
