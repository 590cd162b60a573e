#include "core/sql_run/display_budget.hpp"

#include "core/sql_run/json_text_writer.hpp"

namespace ondrel::sql_run {
namespace {

std::uint64_t saturating_add(std::uint64_t a, std::uint64_t b) noexcept { return a > kUnlimited - b ? kUnlimited : a + b; }

std::uint64_t saturating_mul2(std::uint64_t a) noexcept { return a > kUnlimited / 2 ? kUnlimited : a * 2; }

// The bytes around a kind's text in its event form: {"kind":"text","value":""} is 26 bytes.
std::uint64_t base_overhead(SqlValueKind kind) noexcept {
  switch (kind) {
    case SqlValueKind::number: return 28;
    case SqlValueKind::unavailable: return 44;
    default: return 26;
  }
}

}  // namespace

std::uint64_t sql_value_cost(const SqlValue& value) noexcept {
  std::uint64_t length = 0;
  switch (value.kind()) {
    case SqlValueKind::null: length = 15; break;
    case SqlValueKind::boolean: length = value.flag() ? 31 : 32; break;
    default:
      length = saturating_add(saturating_add(value.content().size(), json_escape_overhead(value.content())),
                              base_overhead(value.kind()));
      break;
  }
  return saturating_add(saturating_mul2(length), 64);
}

SqlValue charge_row_display_budget(RowDisplayBudget& budget, SqlValue value) {
  const std::uint64_t cost = sql_value_cost(value);
  if (budget.remaining >= cost) {
    budget.remaining -= cost;
    budget.used = saturating_add(budget.used, cost);
    return value;
  }
  SqlValue marker = SqlValue::unavailable(std::string(budget.marker));
  const std::uint64_t marker_cost = sql_value_cost(marker);
  budget.remaining = budget.remaining >= marker_cost ? budget.remaining - marker_cost : 0;
  budget.used = saturating_add(budget.used, marker_cost);
  return marker;
}

SqlValue capped_value(SqlValueKind kind, std::string text, std::uint64_t cap) {
  if (text.size() > cap) return SqlValue::unavailable(std::string(kValueOverCapReason));
  switch (kind) {
    case SqlValueKind::number: return SqlValue::number(std::move(text));
    case SqlValueKind::json: return SqlValue::json(std::move(text));
    case SqlValueKind::unavailable: return SqlValue::unavailable(std::move(text));
    default: return SqlValue::text(std::move(text));
  }
}

}  // namespace ondrel::sql_run
