#pragma once
// The grid edits of one table as the page sends them to be applied.

#include <optional>
#include <string>
#include <vector>

#include "contracts/json_reader.hpp"

namespace ondrel::table_edits {

// A cell value: null, or text that the server converts to the column's type.
struct TableEditValue {
  std::optional<std::string> text;  // none: null
  static json::Read<TableEditValue> from_json(const Json& value);
  friend bool operator==(const TableEditValue&, const TableEditValue&) = default;
};

enum class TableRowIdentityKind : unsigned char { primary_key, unique_index };

// How a row is addressed: the key's columns and, one per column, the values the grid read.
struct TableRowIdentity {
  TableRowIdentityKind kind = TableRowIdentityKind::primary_key;
  std::string name;
  std::vector<std::string> columns;
  std::vector<std::string> values;
  static json::Read<TableRowIdentity> from_json(const Json& value);
};

struct TableEditCellChange {
  std::string column;
  TableEditValue original;  // what the grid read
  TableEditValue proposed;
  static json::Read<TableEditCellChange> from_json(const Json& value);
};

struct TableEditCellValue {
  std::string column;
  TableEditValue value;
  static json::Read<TableEditCellValue> from_json(const Json& value);
};

using TableEditInsertValue = TableEditCellValue;

struct TableEditRowChange {
  TableRowIdentity identity;
  std::vector<TableEditCellChange> changes;
  static json::Read<TableEditRowChange> from_json(const Json& value);
};

struct TableEditInsert {
  std::vector<TableEditInsertValue> values;
  static json::Read<TableEditInsert> from_json(const Json& value);
};

struct TableEditDelete {
  TableRowIdentity identity;
  std::vector<TableEditCellValue> original;  // the row's cells as the grid read them
  static json::Read<TableEditDelete> from_json(const Json& value);
};

struct TableEditChangeSet {
  std::string profile_id;
  std::string pane_id;
  std::string session_generation;
  std::string schema_name;
  std::string table_name;
  std::vector<TableEditRowChange> rows;
  std::vector<TableEditInsert> inserts;
  std::vector<TableEditDelete> deletes;
  static json::Read<TableEditChangeSet> from_json(const Json& value);
};

}  // namespace ondrel::table_edits
