#pragma once
// Numbers of the MySQL client/server protocol that the client and its callers share.

#include <cstdint>

namespace mywire {

namespace capability {
inline constexpr std::uint32_t long_password = 1u << 0;
inline constexpr std::uint32_t found_rows = 1u << 1;
inline constexpr std::uint32_t long_flag = 1u << 2;
inline constexpr std::uint32_t connect_with_db = 1u << 3;
inline constexpr std::uint32_t compress = 1u << 5;
inline constexpr std::uint32_t local_files = 1u << 7;
inline constexpr std::uint32_t protocol_41 = 1u << 9;
inline constexpr std::uint32_t interactive = 1u << 10;
inline constexpr std::uint32_t ssl = 1u << 11;
inline constexpr std::uint32_t transactions = 1u << 13;
inline constexpr std::uint32_t secure_connection = 1u << 15;
inline constexpr std::uint32_t multi_statements = 1u << 16;
inline constexpr std::uint32_t multi_results = 1u << 17;
inline constexpr std::uint32_t ps_multi_results = 1u << 18;
inline constexpr std::uint32_t plugin_auth = 1u << 19;
inline constexpr std::uint32_t connect_attrs = 1u << 20;
inline constexpr std::uint32_t plugin_auth_lenenc_data = 1u << 21;
inline constexpr std::uint32_t session_track = 1u << 23;
inline constexpr std::uint32_t deprecate_eof = 1u << 24;
// Bit 0 in the greeting of a MariaDB server is clear: the greeting then carries MariaDB's
// extended capabilities in its reserved bytes.
inline constexpr std::uint32_t mysql = 1u << 0;
}  // namespace capability

namespace server_status {
inline constexpr std::uint16_t in_transaction = 1u << 0;
inline constexpr std::uint16_t autocommit = 1u << 1;
inline constexpr std::uint16_t more_results = 1u << 3;
inline constexpr std::uint16_t cursor_exists = 1u << 6;
inline constexpr std::uint16_t last_row_sent = 1u << 7;
inline constexpr std::uint16_t in_transaction_read_only = 1u << 13;
inline constexpr std::uint16_t session_state_changed = 1u << 14;
}  // namespace server_status

namespace command {
inline constexpr std::uint8_t quit = 0x01;
inline constexpr std::uint8_t init_db = 0x02;
inline constexpr std::uint8_t query = 0x03;
inline constexpr std::uint8_t ping = 0x0e;
inline constexpr std::uint8_t stmt_prepare = 0x16;
inline constexpr std::uint8_t stmt_execute = 0x17;
inline constexpr std::uint8_t stmt_close = 0x19;
inline constexpr std::uint8_t stmt_reset = 0x1a;
inline constexpr std::uint8_t reset_connection = 0x1f;
}  // namespace command

// Column types as the protocol numbers them.
enum class ColumnType : std::uint8_t {
  decimal = 0,
  tiny = 1,
  short_ = 2,
  long_ = 3,
  float_ = 4,
  double_ = 5,
  null = 6,
  timestamp = 7,
  longlong = 8,
  int24 = 9,
  date = 10,
  time = 11,
  datetime = 12,
  year = 13,
  newdate = 14,
  varchar = 15,
  bit = 16,
  timestamp2 = 17,
  datetime2 = 18,
  time2 = 19,
  typed_array = 20,
  vector = 242,
  unknown = 243,
  json = 245,
  newdecimal = 246,
  enum_ = 247,
  set = 248,
  tiny_blob = 249,
  medium_blob = 250,
  long_blob = 251,
  blob = 252,
  var_string = 253,
  string = 254,
  geometry = 255,
};

namespace column_flag {
inline constexpr std::uint16_t not_null = 1u << 0;
inline constexpr std::uint16_t primary_key = 1u << 1;
inline constexpr std::uint16_t unique_key = 1u << 2;
inline constexpr std::uint16_t blob = 1u << 4;
inline constexpr std::uint16_t unsigned_ = 1u << 5;
inline constexpr std::uint16_t binary = 1u << 7;
inline constexpr std::uint16_t enum_ = 1u << 8;
inline constexpr std::uint16_t auto_increment = 1u << 9;
inline constexpr std::uint16_t set = 1u << 11;
}  // namespace column_flag

// The character set number that marks binary data (not text).
inline constexpr std::uint16_t binary_charset = 63;
// utf8mb4_general_ci: what the client announces at login.
inline constexpr std::uint8_t utf8mb4_charset = 45;

// The longest payload of one packet; a longer one continues in the next.
inline constexpr std::size_t max_packet_chunk = 0xFFFFFF;

}  // namespace mywire
