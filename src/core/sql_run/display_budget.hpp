#pragma once
// The two display limits of result values: a cap on one value's bytes and a budget of cost units
// per row, so that one huge value or one very wide row cannot make a batch enormous.

#include <cstdint>
#include <limits>
#include <string>
#include <string_view>

#include "core/sql_run/sql_value.hpp"

namespace ondrel::sql_run {

inline constexpr std::uint64_t kValueDisplayCap = 262'144;     // bytes of one value's text
inline constexpr std::uint64_t kRowDisplayBudget = 1'048'576;  // cost units per row
inline constexpr std::uint64_t kBatchCostLimit = 1'048'576;    // summed row cost that closes a batch
inline constexpr std::uint64_t kUnlimited = std::numeric_limits<std::uint64_t>::max();

inline constexpr std::string_view kValueOverCapReason = "Value exceeds the SQL display limit (256 KiB).";
inline constexpr std::string_view kInvalidUtf8Reason = "Value is not valid UTF-8 text.";
// The stand-in of a value the row can no longer pay for. The SQLite runner has its own wording.
inline constexpr std::string_view kRowBudgetReason = "Value exceeds the SQL row display budget.";
inline constexpr std::string_view kSqliteRowBudgetMarker = "Row exceeds the SQL display budget.";

struct DisplayLimits {
  std::uint64_t value_cap = kValueDisplayCap;
  std::uint64_t row_budget = kRowDisplayBudget;

  static DisplayLimits standard() { return {}; }
  static DisplayLimits lifted() { return {kUnlimited, kUnlimited}; }
};

struct RowDisplayBudget {
  std::string_view marker = kRowBudgetReason;  // static text
  std::uint64_t remaining = kRowDisplayBudget;
  std::uint64_t used = 0;

  static RowDisplayBudget start(std::uint64_t budget, std::string_view marker = kRowBudgetReason) {
    return RowDisplayBudget{marker, budget, 0};
  }
};

// The length of the value's JSON event form, estimated from its text, doubled, plus 64: null 94,
// true 126, false 128, an empty text 116. Saturates.
std::uint64_t sql_value_cost(const SqlValue& value) noexcept;

// Keeps the value when the row can pay for it; otherwise sends the budget's marker in its place
// and charges the marker instead (the remaining budget never goes below zero).
SqlValue charge_row_display_budget(RowDisplayBudget& budget, SqlValue value);

// A text-like value under the value cap: longer than `cap` bytes becomes unavailable with the
// display-limit reason; exactly `cap` bytes is kept.
SqlValue capped_value(SqlValueKind kind, std::string text, std::uint64_t cap);

}  // namespace ondrel::sql_run
