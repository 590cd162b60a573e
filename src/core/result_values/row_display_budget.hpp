#pragma once
// The display limits of result values: a cap on one value's text and a budget per row, so that a
// few huge cells cannot flood the page.

#include <cstddef>
#include <cstdint>
#include <limits>
#include <string_view>

#include "core/result_values/sql_value.hpp"

namespace ondrel::result_values {

// A value whose display text is longer than this many bytes is not sent. A run may lift the limit
// by passing kNoValueLimit.
inline constexpr std::uint64_t kSqlValueDisplayLimit = 262'144;
inline constexpr std::uint64_t kNoValueLimit = std::numeric_limits<std::uint64_t>::max();
inline constexpr std::string_view kOverDisplayLimitReason = "Value exceeds the SQL display limit (256 KiB).";
inline constexpr std::string_view kNotUtf8Reason = "Value is not valid UTF-8 text.";

inline constexpr std::uint64_t kSqlRowDisplayBudget = 1'048'576;
inline constexpr std::string_view kSqlRowBudgetReason = "Value exceeds the SQL row display budget.";
// The SQLite editor runner words its stand-in for the cells past the budget differently.
inline constexpr std::string_view kSqliteRowBudgetReason = "Row exceeds the SQL display budget.";

inline bool over_value_limit(std::uint64_t display_bytes, std::uint64_t limit) noexcept { return display_bytes > limit; }

// One per row while it is converted, charged in column order.
struct RowDisplayBudget {
  std::string_view reason = kSqlRowBudgetReason;  // static text
  std::uint64_t remaining = kSqlRowDisplayBudget;
  std::uint64_t used = 0;

  static RowDisplayBudget for_sql_runs() noexcept { return {}; }
  // What a run that lifted its display limits charges against: it never runs out.
  static RowDisplayBudget unlimited() noexcept {
    return {kSqlRowBudgetReason, std::numeric_limits<std::uint64_t>::max(), 0};
  }
};

// The value unchanged when its cost fits the remaining budget; otherwise an unavailable value with
// the budget's reason, whose own (small) cost is charged instead, never taking the remaining
// amount below 0. Once a large value has used the budget up, every later value of the row is
// replaced.
SqlValue charge_row_display_budget(RowDisplayBudget& budget, SqlValue value);

}  // namespace ondrel::result_values
