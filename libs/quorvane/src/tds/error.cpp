#include "quorvane/tds/error.hpp"

namespace quorvane {

std::string TokenError::fmt() const {
  return "'" + message + "' on server " + server + " executing " + procedure + " on line " +
         std::to_string(line) + " (code: " + std::to_string(code) + ", state: " + std::to_string(state) +
         ", class: " + std::to_string(class_) + ")";
}

TdsError TdsError::io(IoKind kind, std::string message) {
  TdsError e;
  e.kind = TdsErrorKind::Io;
  e.io_kind = kind;
  e.message = std::move(message);
  return e;
}
TdsError TdsError::eof() { return io(IoKind::UnexpectedEof, "failed to fill whole buffer"); }

static TdsError with_text(TdsErrorKind kind, std::string text) {
  TdsError e;
  e.kind = kind;
  e.message = std::move(text);
  return e;
}
TdsError TdsError::protocol(std::string text) { return with_text(TdsErrorKind::Protocol, std::move(text)); }
TdsError TdsError::encoding(std::string text) { return with_text(TdsErrorKind::Encoding, std::move(text)); }
TdsError TdsError::conversion(std::string text) { return with_text(TdsErrorKind::Conversion, std::move(text)); }
TdsError TdsError::bulk_input(std::string text) { return with_text(TdsErrorKind::BulkInput, std::move(text)); }
TdsError TdsError::parse_int(std::string cause) { return with_text(TdsErrorKind::ParseInt, std::move(cause)); }
TdsError TdsError::utf8() { return with_text(TdsErrorKind::Utf8, {}); }
TdsError TdsError::utf16() { return with_text(TdsErrorKind::Utf16, {}); }
TdsError TdsError::from_server(TokenError error) {
  TdsError e;
  e.kind = TdsErrorKind::Server;
  e.server = std::move(error);
  return e;
}
TdsError TdsError::tls(std::string text) {
  TdsError e;
  e.kind = TdsErrorKind::Tls;
  e.message = std::move(text);
  return e;
}

TdsError TdsError::sspi(std::string text) {
  TdsError e;
  e.kind = TdsErrorKind::Sspi;
  e.message = std::move(text);
  return e;
}

TdsError TdsError::routing(std::string host, std::uint16_t port) {
  TdsError e;
  e.kind = TdsErrorKind::Routing;
  e.host = std::move(host);
  e.port = port;
  return e;
}

std::string TdsError::display() const {
  switch (kind) {
    case TdsErrorKind::Io: return "An error occurred during the attempt of performing I/O: " + message;
    case TdsErrorKind::Protocol: return "Protocol error: " + message;
    case TdsErrorKind::Encoding: return "Encoding error: " + message;
    case TdsErrorKind::Conversion: return "Conversion error: " + message;
    case TdsErrorKind::Utf8: return "UTF-8 error";
    case TdsErrorKind::Utf16: return "UTF-16 error";
    case TdsErrorKind::ParseInt: return "Error parsing an integer: " + message;
    case TdsErrorKind::Server: return "Token error: " + server.fmt();
    case TdsErrorKind::Tls: return "Error forming TLS connection: " + message;
    case TdsErrorKind::Sspi: return "SSPI error: " + message;
    case TdsErrorKind::Routing:
      return "Server requested a connection to an alternative address: `" + host + ":" + std::to_string(port) + "`";
    case TdsErrorKind::BulkInput: return "BULK UPLOAD input failure: " + message;
  }
  return message;
}

}  // namespace quorvane
