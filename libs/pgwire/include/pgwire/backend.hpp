#pragma once
// Decoding of the messages a server sends. Every length is checked against the bytes at hand
// before it is used: a hostile or broken peer yields ErrorKind::protocol, never a read out of
// bounds. Decoded messages hold views into the frame's bytes; copy what must outlive them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "pgwire/error.hpp"
#include "pgwire/frontend.hpp"

namespace pgwire {

// The largest message accepted by default. DataRow carries whole values, and the server caps a
// value at 1 GiB; callers may lower the limit.
inline constexpr std::size_t default_max_message = 0x40000000;

struct Frame {
  char type = 0;
  std::string_view body;
  std::size_t size() const { return 5 + body.size(); }
};

// Splits the next complete message off the front of `data`. No value means more bytes are needed.
Result<std::optional<Frame>> next_frame(std::string_view data, std::size_t max_message = default_max_message);

// The single-byte answer to SSLRequest: 'S' accepts, 'N' declines. Anything else (a server that
// sends an ErrorResponse, or too old to know the request) is a protocol error.
Result<bool> parse_ssl_answer(char byte);

struct AuthRequest {
  std::int32_t code = 0;  // 0 ok, 3 cleartext, 5 md5, 10 SASL, 11 SASL continue, 12 SASL final
  std::string_view data;  // md5 salt, SASL mechanism list or SASL payload
};

struct BackendKey {
  std::int32_t process_id = 0;
  std::int32_t secret_key = 0;
};

struct ParameterStatus {
  std::string_view name;
  std::string_view value;
};

struct ReadyForQuery {
  char status = 'I';  // I idle, T in a transaction block, E in a failed transaction block
};

struct Column {
  std::string name;
  std::uint32_t table_oid = 0;
  std::int16_t column_number = 0;
  std::uint32_t type_oid = 0;
  std::int16_t type_size = 0;
  std::int32_t type_modifier = -1;
  Format format = Format::text;
};

struct RowDescription {
  std::vector<Column> columns;
};

struct ParameterDescription {
  std::vector<std::uint32_t> types;
};

// A DataRow whose field count and lengths have been checked against its body.
struct DataRow {
  std::string_view body;
  std::uint16_t count = 0;
};

struct CommandComplete {
  std::string_view tag;
};

struct Notice {
  ServerMessage message;
};

struct ErrorResponse {
  ServerMessage message;
};

struct Notification {
  std::int32_t process_id = 0;
  std::string_view channel;
  std::string_view payload;
};

struct CopyResponse {
  char kind = 'G';  // G copy in, H copy out, W copy both
  Format format = Format::text;
  std::vector<Format> column_formats;
};

struct CopyData {
  std::string_view data;
};

struct NegotiateProtocol {
  std::int32_t newest_minor = 0;
  std::vector<std::string_view> unknown_options;
};

struct ParseComplete {};
struct BindComplete {};
struct CloseComplete {};
struct NoData {};
struct EmptyQuery {};
struct PortalSuspended {};
struct CopyDone {};

using BackendMessage =
    std::variant<AuthRequest, BackendKey, ParameterStatus, ReadyForQuery, RowDescription,
                 ParameterDescription, DataRow, CommandComplete, Notice, ErrorResponse,
                 Notification, CopyResponse, CopyData, NegotiateProtocol, ParseComplete,
                 BindComplete, CloseComplete, NoData, EmptyQuery, PortalSuspended, CopyDone>;

Result<BackendMessage> parse_backend_message(const Frame& frame);

// Walks the fields of a checked DataRow. A field without a value is SQL NULL.
class DataRowFields {
 public:
  explicit DataRowFields(const DataRow& row)
      : rest_(row.body.size() >= 2 ? row.body.substr(2) : std::string_view{}), left_(row.count) {}
  bool next(std::optional<std::string_view>& field);

 private:
  std::string_view rest_;
  std::uint16_t left_;
};

// The row count at the end of a command tag ("INSERT 0 5", "SELECT 3"), when it has one.
std::optional<std::uint64_t> rows_affected(std::string_view tag);

}  // namespace pgwire
