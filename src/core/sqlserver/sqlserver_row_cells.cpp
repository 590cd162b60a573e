#include "core/sqlserver/sqlserver_row_cells.hpp"

#include <charconv>
#include <limits>

#include "base/utf8.hpp"
#include "core/sqlserver/sqlserver_cell_text.hpp"

namespace ondrel::sqlserver {
namespace {

using quorvane::TdsColumnData;

const TdsColumnData* cell(const quorvane::TdsRow& row, std::size_t index) {
  const auto cells = row.cells();
  if (index >= cells.size() || cells[index].second->is_null()) return nullptr;
  return cells[index].second;
}

std::optional<std::int64_t> whole_number_text(std::string_view text) {
  text = utf8::trim_white_space(text);
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    // "+-5" must not read as -5.
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<std::string> sqlserver_cell_text_at(const quorvane::TdsRow& row, std::size_t index) {
  const TdsColumnData* value = cell(row, index);
  if (value == nullptr) return std::nullopt;
  return sqlserver_cell_text(*value);
}

std::optional<std::int64_t> sqlserver_cell_i64(const quorvane::TdsRow& row, std::size_t index) {
  const TdsColumnData* value = cell(row, index);
  if (value == nullptr) return std::nullopt;
  if (const auto* v = value->get<std::uint8_t>()) return *v;
  if (const auto* v = value->get<std::int16_t>()) return *v;
  if (const auto* v = value->get<std::int32_t>()) return *v;
  if (const auto* v = value->get<std::int64_t>()) return *v;
  if (const auto* v = value->get<std::string>()) return whole_number_text(*v);
  if (const auto* v = value->get<quorvane::TdsNumeric>()) {
    const quorvane::i128 whole = v->integer_part();
    if (whole < std::numeric_limits<std::int64_t>::min() || whole > std::numeric_limits<std::int64_t>::max()) {
      return std::nullopt;
    }
    return static_cast<std::int64_t>(whole);
  }
  return std::nullopt;
}

std::optional<bool> sqlserver_cell_bool(const quorvane::TdsRow& row, std::size_t index) {
  const TdsColumnData* value = cell(row, index);
  if (value == nullptr) return std::nullopt;
  if (const auto* v = value->get<bool>()) return *v;
  if (value->kind() == quorvane::ColumnKind::U8) return *value->get<std::uint8_t>() != 0;
  if (value->kind() == quorvane::ColumnKind::I32) return *value->get<std::int32_t>() != 0;
  return std::nullopt;
}

}  // namespace ondrel::sqlserver
