#include "core/result_values/sqlserver_value_display.hpp"

#include <string>
#include <variant>

#include "core/result_values/row_display_budget.hpp"
#include "core/sqlserver/sqlserver_cell_text.hpp"

namespace ondrel::result_values {
namespace {

using quorvane::ColumnKind;

SqlValue limited_text(std::string text, std::uint64_t limit) {
  if (over_value_limit(text.size(), limit)) return SqlValue::unavailable(std::string(kOverDisplayLimitReason));
  return SqlValue::text(std::move(text));
}

std::string_view fixed_type_name(quorvane::TdsFixedLenType type) noexcept {
  using T = quorvane::TdsFixedLenType;
  switch (type) {
    case T::Null: return "null";
    case T::Int1: return "tinyint";
    case T::Bit: return "bit";
    case T::Int2: return "smallint";
    case T::Int4: return "int";
    case T::Datetime4: return "smalldatetime";
    case T::Float4: return "real";
    case T::Money: return "money";
    case T::Datetime: return "datetime";
    case T::Float8: return "float";
    case T::Money4: return "smallmoney";
    case T::Int8: return "bigint";
  }
  return "null";
}

std::string_view var_type_name(quorvane::TdsVarLenType type) noexcept {
  using T = quorvane::TdsVarLenType;
  switch (type) {
    case T::Guid: return "uniqueidentifier";
    case T::Intn: return "int";
    case T::Bitn: return "bit";
    case T::Decimaln: return "decimal";
    case T::Numericn: return "numeric";
    case T::Floatn: return "float";
    case T::Money: return "money";
    case T::Datetimen: return "datetime";
    case T::Daten: return "date";
    case T::Timen: return "time";
    case T::Datetime2: return "datetime2";
    case T::DatetimeOffsetn: return "datetimeoffset";
    case T::BigVarBin: return "varbinary";
    case T::BigVarChar: return "varchar";
    case T::BigBinary: return "binary";
    case T::BigChar: return "char";
    case T::NVarchar: return "nvarchar";
    case T::NChar: return "nchar";
    case T::Xml: return "xml";
    case T::Udt: return "udt";
    case T::Text: return "text";
    case T::Image: return "image";
    case T::NText: return "ntext";
    case T::SSVariant: return "sql_variant";
  }
  return "null";
}

std::string_view type_name(const quorvane::TdsTypeInfo& type) noexcept {
  if (const auto* fixed = type.fixed()) return fixed_type_name(*fixed);
  if (const auto* sized = type.sized()) return var_type_name(sized->type);
  if (const auto* precise = type.precision()) return var_type_name(precise->ty);
  if (type.xml() != nullptr) return "xml";
  return "udt";
}

}  // namespace

SqlValue sqlserver_value_for_display(const quorvane::TdsColumnData& value, std::uint64_t limit) {
  if (value.is_null()) return SqlValue::null();
  switch (value.kind()) {
    case ColumnKind::U8:
    case ColumnKind::I16:
    case ColumnKind::I32:
    case ColumnKind::I64:
    case ColumnKind::F32:
    case ColumnKind::F64:
    case ColumnKind::Numeric: return SqlValue::number(*sqlserver::sqlserver_cell_text(value));
    case ColumnKind::Bit: return SqlValue::boolean(*value.get<bool>());
    case ColumnKind::String: {
      const std::string& text = *value.get<std::string>();
      if (over_value_limit(text.size(), limit)) return SqlValue::unavailable(std::string(kOverDisplayLimitReason));
      return SqlValue::text(text);
    }
    case ColumnKind::Binary: {
      const std::uint64_t shown = std::uint64_t{value.get<quorvane::Bytes>()->size()} * 2 + 2;
      if (over_value_limit(shown, limit)) return SqlValue::unavailable(std::string(kOverDisplayLimitReason));
      return SqlValue::text(*sqlserver::sqlserver_cell_text(value));
    }
    case ColumnKind::Xml:
      // The document is its own text: test its size before copying it.
      if (over_value_limit(value.get<quorvane::XmlData>()->data.size(), limit)) {
        return SqlValue::unavailable(std::string(kOverDisplayLimitReason));
      }
      return SqlValue::text(*sqlserver::sqlserver_cell_text(value));
    default: return limited_text(*sqlserver::sqlserver_cell_text(value), limit);
  }
}

SqlColumnMetadata sqlserver_result_column(std::string_view name, const quorvane::TdsTypeInfo& type) {
  SqlColumnMetadata column;
  column.name = name.empty() ? "(No column name)" : std::string(name);
  column.database_type = std::string(type_name(type));
  return column;
}

}  // namespace ondrel::result_values
