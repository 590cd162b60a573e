#pragma once
// Writing values: self-describing (TYPE_INFO chosen from the value, for RPC parameters) or by a
// declared type (table-valued parameter cells), plus the T-SQL declaration of a parameter.

#include <string>

#include "quorvane/tds/column_data.hpp"

namespace quorvane {

std::string sql_type_declaration(const TdsColumnData& value);

// `declared` null: self-describing mode. On failure bytes may have been appended; the caller
// discards the whole message.
TdsStatus encode_column(const TdsColumnData& value, Bytes& out, const TdsTypeInfo* declared);
TdsStatus encode_xml(const XmlData& xml, Bytes& out);
TdsStatus encode_sql_variant(Bytes& out, const TdsColumnData& value);

}  // namespace quorvane
