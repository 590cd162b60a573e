#pragma once
// Server answers written as TDS token streams, and the client's requests read back, for the fake
// TDS server of the SQL Server tests. Everything is built from the protocol documentation's
// layouts, not from our client's encoder.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "support/tds/fake_server.hpp"

namespace quorvane::test {

// Column types a canned result set may use; the nullable wire forms (INTN, BITN, FLTN, NVARCHAR).
enum class ColType : std::uint8_t { TinyInt, SmallInt, Int, BigInt, Bit, Float, NVarChar };
struct Col {
  std::string name;
  ColType type = ColType::Int;
};
using Cell = std::variant<std::nullptr_t, std::int64_t, std::string, bool, double>;

RawBytes colmetadata(const std::vector<Col>& columns);
RawBytes row_token(const std::vector<Col>& columns, const std::vector<Cell>& cells);
// COLMETADATA, one ROW per row and a DONE with the row count (command SELECT).
RawBytes result_set(const std::vector<Col>& columns, const std::vector<std::vector<Cell>>& rows, bool more = false);

inline constexpr std::uint16_t kDoneFinal = 0x00;
inline constexpr std::uint16_t kDoneMore = 0x01;
inline constexpr std::uint16_t kDoneError = 0x02;
inline constexpr std::uint16_t kDoneCount = 0x10;
inline constexpr std::uint16_t kDoneAttention = 0x20;
// DONE (0xFD), DONEPROC (0xFE) or DONEINPROC (0xFF).
RawBytes done_token(std::uint16_t status, std::uint16_t command = 0, std::uint64_t count = 0, std::uint8_t token = 0xFD);
// ERROR (0xAA) or INFO (0xAB).
RawBytes message_token(std::uint32_t number, const std::string& text, std::uint32_t line = 1, std::uint8_t state = 1,
                       std::uint8_t severity = 16, std::uint8_t token = 0xAA);
RawBytes envchange_database(const std::string& new_name, const std::string& old_name);
RawBytes login_ack();
// A PRELOGIN answer with the given ENCRYPTION byte; `instance_rejected` answers INSTOPT 0x01.
RawBytes prelogin_answer(std::uint8_t encryption, bool instance_rejected = false);

// The SQL text of a SQL batch message (type 1), or of the statement of an sp_executesql call
// (type 3); none for other messages.
std::optional<std::string> request_sql(const ReceivedMessage& message);
// The parameter values of an sp_executesql call, after "stmt" and "params", in their debug form.
std::vector<std::string> request_parameters(const ReceivedMessage& message);

}  // namespace quorvane::test
