#pragma once
// The one error type of the TDS client. Every fallible operation returns it as a value.

#include <cstdint>
#include <string>

#include "base/expected.hpp"

namespace quorvane {

// A server ERROR or INFO token. Also the payload of TdsError::Server.
struct TokenError {
  std::uint32_t code = 0;
  std::uint8_t state = 0;
  std::uint8_t class_ = 0;
  std::string message;
  std::string server;
  std::string procedure;
  std::uint32_t line = 0;

  // The text users see of a server error.
  std::string fmt() const;
  bool operator==(const TokenError&) const = default;
};
using TokenInfo = TokenError;

enum class TdsErrorKind : std::uint8_t {
  Io, Protocol, Encoding, Conversion, Utf8, Utf16, ParseInt, Server, Tls, Sspi, Routing, BulkInput,
};

enum class IoKind : std::uint8_t {
  UnexpectedEof, Other, InvalidData, BrokenPipe, TimedOut, WriteZero, ConnectionRefused,
  Interrupted,  // the caller cancelled the operation
};

struct TdsError {
  TdsErrorKind kind = TdsErrorKind::Protocol;
  IoKind io_kind = IoKind::Other;  // meaningful for Io
  std::string message;             // Io message, or the text of the text-carrying variants
  TokenError server;               // meaningful for Server
  std::string host;                // meaningful for Routing
  std::uint16_t port = 0;

  static TdsError io(IoKind kind, std::string message);
  static TdsError eof();  // the response ended inside a field
  static TdsError protocol(std::string text);
  static TdsError encoding(std::string text);
  static TdsError conversion(std::string text);
  static TdsError bulk_input(std::string text);
  static TdsError parse_int(std::string cause);
  static TdsError utf8();
  static TdsError utf16();
  static TdsError from_server(TokenError error);
  static TdsError routing(std::string host, std::uint16_t port);
  static TdsError tls(std::string text);
  static TdsError sspi(std::string text);

  std::string display() const;
  bool is_eof() const { return kind == TdsErrorKind::Io && io_kind == IoKind::UnexpectedEof; }
};

template <class T>
using TdsResult = ondrel::Expected<T, TdsError>;
using TdsStatus = ondrel::Expected<void, TdsError>;

inline ondrel::Unexpected<TdsError> fail(TdsError error) { return ondrel::Unexpected<TdsError>(std::move(error)); }

}  // namespace quorvane
