#pragma once
// What the page asks the lock forecast: a forecast of statements or of an editor script, and the
// live view of the locks held on the relations a forecast touches.

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "contracts/json_reader.hpp"
#include "core/sql_plans/sql_plan_records.hpp"

namespace ondrel::lock_forecast {

// PostgreSQL's table lock modes, weakest first.
enum class LockMode : std::uint8_t {
  access_share,
  row_share,
  row_exclusive,
  share_update_exclusive,
  share,
  share_row_exclusive,
  exclusive,
  access_exclusive,
};

// An editor script from which the forecast takes the statements of the scope. In the array form
// all three elements are required, cursorOffset as null or a number.
struct ForecastScript {
  std::string sql;
  sql_plans::SqlExecutionScope scope = sql_plans::SqlExecutionScope::Script;
  std::optional<std::uint64_t> cursor_offset;

  static json::Read<ForecastScript> from_json(const Json& value);
};

// The argument "request" of "forecast_locks"; also read as an array in this field order. Only
// profileId and inTransaction are required; the lists default to empty.
struct ForecastLocksRequest {
  std::string profile_id;
  std::vector<std::string> statements;
  std::optional<ForecastScript> script;
  bool in_transaction = false;
  std::vector<std::uint32_t> safer;  // statement positions whose safer rewrite is asked for
  std::optional<std::string> default_schema;
  std::optional<std::string> editor_id;

  static json::Read<ForecastLocksRequest> from_json(const Json& value);
};

// A relation to watch and the lock mode the forecast takes on it.
struct LiveRelationRequest {
  std::uint32_t oid = 0;
  LockMode mode = LockMode::access_share;

  static json::Read<LiveRelationRequest> from_json(const Json& value);
};

// The argument "request" of "forecast_locks_live".
struct ForecastLocksLiveRequest {
  std::string profile_id;
  std::vector<LiveRelationRequest> relations;
  std::optional<std::string> editor_id;

  static json::Read<ForecastLocksLiveRequest> from_json(const Json& value);
};

}  // namespace ondrel::lock_forecast

template <>
struct ondrel::json::EnumWords<ondrel::lock_forecast::LockMode> {
  static constexpr std::array<std::string_view, 8> words{"accessShare", "rowShare",          "rowExclusive",
                                                         "shareUpdateExclusive", "share", "shareRowExclusive",
                                                         "exclusive",   "accessExclusive"};
};
