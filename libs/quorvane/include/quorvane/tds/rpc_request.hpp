#pragma once
// RPC requests (a stored procedure call with typed parameters) and table-valued parameters.

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "quorvane/tds/column_data.hpp"

namespace quorvane {

struct TdsTvp {
  std::vector<std::vector<TdsColumnData>> rows;
  std::optional<std::vector<MetaDataColumn>> columns;
  std::string schema;
  std::string type_name;
  TdsStatus encode(Bytes& out) const;
};

struct TdsRpcParam {
  std::string name;
  std::uint8_t flags = 0;  // fByRefValue 0x01, fDefaultValue 0x02
  std::variant<TdsColumnData, TdsTvp> value;
  TdsStatus encode(Bytes& out) const;
};

struct TdsRpcProcedure {
  std::optional<std::uint16_t> id;  // well-known procedure number, or
  std::string name;                 // the procedure's name when id is absent
};

inline constexpr std::uint16_t kSpExecuteSql = 10;

struct TdsRpcRequest {
  std::vector<TdsRpcParam> params;
  TdsRpcProcedure procedure;
  std::uint64_t transaction_descriptor = 0;
  std::uint16_t option_flags = 0;
  TdsStatus encode(Bytes& out) const;
};

}  // namespace quorvane
