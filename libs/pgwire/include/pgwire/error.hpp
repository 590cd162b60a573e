#pragma once
// Errors of the PostgreSQL client, as values. A server's ErrorResponse keeps every field it sent.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "base/expected.hpp"

namespace pgwire {

// The fields of an ErrorResponse or NoticeResponse, keyed by the protocol's one-letter codes.
class ServerMessage {
 public:
  std::vector<std::pair<char, std::string>> fields;

  // Empty when the server did not send the field.
  std::string_view field(char code) const;
  std::string_view severity() const;  // the untranslated severity when present
  std::string_view sqlstate() const { return field('C'); }
  std::string_view message() const { return field('M'); }
  std::string_view detail() const { return field('D'); }
  std::string_view hint() const { return field('H'); }
  std::string_view position() const { return field('P'); }
  std::string_view internal_position() const { return field('p'); }
  std::string_view internal_query() const { return field('q'); }
  std::string_view where() const { return field('W'); }
  std::string_view schema() const { return field('s'); }
  std::string_view table() const { return field('t'); }
  std::string_view column() const { return field('c'); }
  std::string_view data_type() const { return field('d'); }
  std::string_view constraint() const { return field('n'); }
  std::string_view file() const { return field('F'); }
  std::string_view line() const { return field('L'); }
  std::string_view routine() const { return field('R'); }
};

enum class ErrorKind {
  io,               // the transport failed or the peer closed it
  timeout,          // the operation's deadline passed
  cancelled,        // the caller cancelled the operation
  protocol,         // the peer sent something this client cannot accept
  server,           // the server answered with an ErrorResponse
  authentication,   // the login could not be completed on our side
  password_missing, // the server asks for a password and the caller gave none
  tls,              // TLS could not be set up or verified
  tls_refused,      // TLS was required and the server does not offer it
  broken,           // an earlier failure left the connection out of sync
  usage,            // the call itself was invalid (for example a NUL byte in a text)
};

struct QueryResult;

struct Error {
  ErrorKind kind = ErrorKind::protocol;
  std::string text;
  std::optional<ServerMessage> server;  // set for ErrorKind::server
  std::error_code io;                   // the transport's code for ErrorKind::io, when known
  // A request of several statements that fails part-way (a simple query whose second statement
  // fails) still delivers the statements that completed before the failure, rows and all.
  std::shared_ptr<const QueryResult> completed = nullptr;

  std::string_view sqlstate() const { return server ? server->sqlstate() : std::string_view{}; }
};

template <class T>
using Result = ondrel::Expected<T, Error>;

inline ondrel::Unexpected<Error> fail(ErrorKind kind, std::string text) {
  return ondrel::Unexpected(Error{kind, std::move(text), std::nullopt, {}});
}

// A server's ErrorResponse as an error; its primary message is the text.
Error server_error(ServerMessage message);

std::string_view to_string(ErrorKind kind);

}  // namespace pgwire
