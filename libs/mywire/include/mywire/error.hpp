#pragma once
// Errors of the MySQL/MariaDB client, as values. A server's ERR packet keeps its number, SQL state
// and message.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>

#include "base/expected.hpp"
#include "base/status_macros.hpp"

namespace mywire {

struct ServerError {
  std::uint16_t code = 0;
  std::string sqlstate;  // five characters, empty when the server sent none
  std::string message;
};

enum class ErrorKind {
  io,              // the transport failed or the peer closed it
  timeout,         // the operation's deadline passed
  cancelled,       // the caller cancelled the operation
  protocol,        // the peer sent something this client cannot accept
  server,          // the server answered with an ERR packet
  authentication,  // the login could not be completed on our side (a method we may not use)
  tls,             // TLS could not be set up or verified
  tls_refused,     // TLS was required and the server does not offer it
  broken,          // an earlier failure left the connection out of sync
  usage,           // the call itself was invalid
};

struct Error {
  ErrorKind kind = ErrorKind::protocol;
  std::string text;
  std::optional<ServerError> server;  // set for ErrorKind::server
  std::error_code io;                 // the transport's code for ErrorKind::io, when known

  bool is_server() const { return server.has_value(); }
  std::uint16_t server_code() const { return server ? server->code : 0; }
};

template <class T>
using Result = ondrel::Expected<T, Error>;

inline ondrel::Unexpected<Error> fail(ErrorKind kind, std::string text) {
  return ondrel::Unexpected(Error{kind, std::move(text), std::nullopt, {}});
}

inline Error server_error(ServerError e) {
  std::string text = e.message;
  return Error{ErrorKind::server, std::move(text), std::move(e), {}};
}

std::string_view to_string(ErrorKind kind);

}  // namespace mywire
