#pragma once
// Recognising a database server from the first bytes of its opening handshake, without I/O: what
// to send, how many bytes to read, and which engine the bytes that came back belong to. Nothing
// here sends credentials or goes past the first answer, so a probe never opens a session.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace ondrel::local_servers {

inline constexpr std::string_view kPostgresEngine = "postgresql";
inline constexpr std::string_view kMysqlEngine = "mysql";
inline constexpr std::string_view kMariadbEngine = "mariadb";
inline constexpr std::string_view kSqlServerEngine = "sqlserver";

// PostgreSQL: the startup message that asks for TLS (length 8, request code 80877103). Every
// server answers it with one byte before it wants anything else.
inline constexpr std::array<std::uint8_t, 8> kPostgresSslRequest{0x00, 0x00, 0x00, 0x08, 0x04, 0xD2, 0x16, 0x2F};
std::optional<std::string_view> engine_from_ssl_answer(std::uint8_t answer) noexcept;

// MySQL and MariaDB speak first: a packet header (3-byte little-endian length, sequence number)
// and the greeting.
inline constexpr std::size_t kMysqlHeaderLength = 4;
inline constexpr std::size_t kMysqlGreetingMaxLength = 1024;
// The greeting length the header announces; none unless the sequence is 0 and the length 1..1024.
std::optional<std::size_t> mysql_greeting_length(std::span<const std::uint8_t, kMysqlHeaderLength> header) noexcept;
// Protocol 10 gives "mariadb" when the server version names MariaDB (any case), else "mysql"; an
// error packet (a refused host) gives "mysql"; anything else nothing.
std::optional<std::string_view> engine_from_mysql_greeting(std::span<const std::uint8_t> payload) noexcept;

// SQL Server: a pre-login packet offering version 0.0.0.0 and no encryption.
inline constexpr std::array<std::uint8_t, 26> kSqlServerPrelogin{
    0x12, 0x01, 0x00, 0x1A, 0x00, 0x00, 0x01, 0x00,  // pre-login, end of message, length 26, packet 1
    0x00, 0x00, 0x0B, 0x00, 0x06,                    // VERSION at 11, 6 bytes
    0x01, 0x00, 0x11, 0x00, 0x01,                    // ENCRYPTION at 17, 1 byte
    0xFF,                                            // end of the option list
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00,              // version
    0x00,                                            // encryption off
};
inline constexpr std::size_t kTdsHeaderLength = 8;
inline constexpr std::size_t kTdsAnswerMaxLength = 4096;
// The payload length of a tabular-result answer whose whole length is 9..4096; none otherwise.
std::optional<std::size_t> sqlserver_answer_payload_length(std::span<const std::uint8_t, kTdsHeaderLength> header) noexcept;
// "sqlserver" when the option list is well formed, ends with its terminator and holds a VERSION
// of at least 6 bytes.
std::optional<std::string_view> engine_from_prelogin_answer(std::span<const std::uint8_t> payload) noexcept;

}  // namespace ondrel::local_servers
