#pragma once
// The server's messages and the client's login messages, decoded and encoded without I/O. Every
// decoder checks each length before it reads and names what did not fit.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mywire/error.hpp"
#include "mywire/protocol.hpp"

namespace mywire {

// The end of a command that succeeded: an OK packet, or the EOF packet that ends rows on servers
// that still send one (which carries only the warnings and the status flags).
struct OkPacket {
  std::uint64_t affected_rows = 0;
  std::uint64_t last_insert_id = 0;
  std::uint16_t status_flags = 0;
  std::uint16_t warnings = 0;
  std::string info;
  std::string session_state;  // the raw session-state changes, when the server tracks them

  bool in_transaction() const { return (status_flags & server_status::in_transaction) != 0; }
  bool autocommit() const { return (status_flags & server_status::autocommit) != 0; }
  bool more_results() const { return (status_flags & server_status::more_results) != 0; }
};

// `header` is the first byte: 0x00 for an OK packet, 0xFE for one that ends rows.
Result<OkPacket> parse_ok(std::string_view payload, std::uint32_t capabilities);
Result<OkPacket> parse_eof(std::string_view payload);
Result<ServerError> parse_err(std::string_view payload);
// An 0xFE packet ends rows (rather than being a row whose first value is longer than 16 MiB) when
// it is shorter than one chunk; with the old EOF packets, when it is shorter than 9 bytes.
bool is_end_of_rows(std::string_view payload, std::uint32_t capabilities);

struct Column {
  std::string schema;
  std::string table;      // the alias
  std::string org_table;
  std::string name;       // the alias
  std::string org_name;
  std::uint16_t charset = 0;
  std::uint32_t length = 0;
  ColumnType type = ColumnType::null;
  std::uint16_t flags = 0;
  std::uint8_t decimals = 0;

  bool is_unsigned() const { return (flags & column_flag::unsigned_) != 0; }
  bool is_binary() const { return charset == binary_charset; }
  bool not_null() const { return (flags & column_flag::not_null) != 0; }
};

Result<Column> parse_column(std::string_view payload);
// The column count that opens a result set.
Result<std::uint64_t> parse_column_count(std::string_view payload);

struct ServerGreeting {
  std::uint8_t protocol_version = 0;
  std::string server_version;
  std::uint32_t connection_id = 0;
  std::string nonce;  // the authentication data of both parts, without the trailing NUL
  std::uint32_t capabilities = 0;
  std::uint8_t charset = 0;
  std::uint16_t status_flags = 0;
  std::string auth_plugin;  // empty when the server names none
  bool mariadb = false;     // MariaDB clears capability bit 0 and marks its version text
};

Result<ServerGreeting> parse_greeting(std::string_view payload);

// The request to switch to TLS (sent in place of the login, which then follows encrypted).
std::string encode_ssl_request(std::uint32_t capabilities, std::uint32_t max_packet);

struct LoginMessage {
  std::uint32_t capabilities = 0;
  std::uint32_t max_packet = 0;
  std::string user;
  std::string auth_response;
  std::string database;
  std::string auth_plugin;
  std::vector<std::pair<std::string, std::string>> attributes;
};
std::string encode_login(const LoginMessage& login);

// An authentication switch (0xFE): the method to use now and its data.
struct AuthSwitch {
  std::string plugin;
  std::string data;
};
Result<AuthSwitch> parse_auth_switch(std::string_view payload);

}  // namespace mywire
