#include "core/table_edits/table_edit_records.hpp"

#include <array>

namespace ondrel::table_edits {
namespace {

constexpr std::array<std::string_view, 2> kValueKinds = {"null", "text"};
constexpr std::array<std::string_view, 2> kIdentityKinds = {"primaryKey", "uniqueIndex"};

}  // namespace

json::Read<TableEditValue> TableEditValue::from_json(const Json& value) {
  if (!value.is_object()) return Unexpected(json::invalid_type(value, "internally tagged enum TableEditValue"));
  const Json* kind = json::member(value, "kind");
  if (kind == nullptr) return Unexpected(json::missing_field("kind"));
  auto index = json::read_variant(*kind, kValueKinds, "enum TableEditValue");
  if (!index) return Unexpected(std::move(index).error());
  if (*index == 0) return TableEditValue{};
  const Json* text = json::member(value, "value");
  if (text == nullptr) return Unexpected(json::missing_field("value"));
  if (!text->is_string()) return Unexpected(json::invalid_type(*text, "a string"));
  return TableEditValue{text->get<std::string>()};
}

json::Read<TableRowIdentity> TableRowIdentity::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct TableRowIdentity", 4);
  if (!reader) return Unexpected(std::move(reader).error());
  TableRowIdentity out;
  Json kind;
  reader->required("kind", kind);
  reader->required("name", out.name);
  reader->required("columns", out.columns);
  reader->required("values", out.values);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  auto index = json::read_variant(kind, kIdentityKinds, "enum TableRowIdentityKind");
  if (!index) return Unexpected(std::move(index).error());
  out.kind = static_cast<TableRowIdentityKind>(*index);
  return out;
}

json::Read<TableEditCellChange> TableEditCellChange::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct TableEditCellChange", 3);
  if (!reader) return Unexpected(std::move(reader).error());
  TableEditCellChange out;
  reader->required("column", out.column);
  reader->required("original", out.original);
  reader->required("proposed", out.proposed);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

json::Read<TableEditCellValue> TableEditCellValue::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct TableEditCellValue", 2);
  if (!reader) return Unexpected(std::move(reader).error());
  TableEditCellValue out;
  reader->required("column", out.column);
  reader->required("value", out.value);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

json::Read<TableEditRowChange> TableEditRowChange::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct TableEditRowChange", 2);
  if (!reader) return Unexpected(std::move(reader).error());
  TableEditRowChange out;
  reader->required("identity", out.identity);
  reader->required("changes", out.changes);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

json::Read<TableEditInsert> TableEditInsert::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct TableEditInsert", 1);
  if (!reader) return Unexpected(std::move(reader).error());
  TableEditInsert out;
  reader->required("values", out.values);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

json::Read<TableEditDelete> TableEditDelete::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct TableEditDelete", 2);
  if (!reader) return Unexpected(std::move(reader).error());
  TableEditDelete out;
  reader->required("identity", out.identity);
  reader->required("original", out.original);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

json::Read<TableEditChangeSet> TableEditChangeSet::from_json(const Json& value) {
  auto reader = json::RecordReader::open(value, "struct TableEditChangeSet", 8);
  if (!reader) return Unexpected(std::move(reader).error());
  TableEditChangeSet out;
  reader->required("profileId", out.profile_id);
  reader->required("paneId", out.pane_id);
  reader->required("sessionGeneration", out.session_generation);
  reader->required("schemaName", out.schema_name);
  reader->required("tableName", out.table_name);
  reader->required("rows", out.rows);
  reader->required("inserts", out.inserts);
  reader->required("deletes", out.deletes);
  if (auto done = reader->finish(); !done) return Unexpected(std::move(done).error());
  return out;
}

}  // namespace ondrel::table_edits
