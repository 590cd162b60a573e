#pragma once
// The client's commands as packet payloads.

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "mywire/error.hpp"
#include "mywire/value.hpp"

namespace mywire {

// A parameter of a prepared statement. Text goes as a string in the connection's character set;
// ByteParam as binary data.
struct ByteParam {
  std::string value;
};
using Param = std::variant<Null, std::int64_t, std::uint64_t, double, std::string, ByteParam, Date, DateTime, Time>;

std::string encode_command(std::uint8_t command);
std::string encode_query(std::string_view sql);
std::string encode_init_db(std::string_view database);
std::string encode_prepare(std::string_view sql);
std::string encode_close_statement(std::uint32_t statement);
// Fails when the number of parameters differs from what the statement takes.
Result<std::string> encode_execute(std::uint32_t statement, std::size_t param_count, std::span<const Param> params);

}  // namespace mywire
