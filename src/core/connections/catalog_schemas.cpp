#include "core/connections/catalog_schemas.hpp"

#include <algorithm>
#include <chrono>
#include <cwctype>
#include <locale.h>

#include "base/status_macros.hpp"
#include "base/utf8.hpp"

namespace ondrel::connections {
namespace {

AppError metadata_failed() { return AppError::of(ErrorCode::metadata_query_failed); }

// glibc's built-in C.UTF-8 locale carries the Unicode case tables; the process's own locale is
// left alone.
locale_t unicode_case_locale() {
  static const locale_t locale = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  return locale;
}

char32_t lower_scalar(char32_t c) {
  if (c < 0x80) return (c >= U'A' && c <= U'Z') ? c - U'A' + U'a' : c;
  const locale_t locale = unicode_case_locale();
  if (locale == static_cast<locale_t>(nullptr)) return c;
  return static_cast<char32_t>(towlower_l(static_cast<wint_t>(c), locale));
}

// Walks both names scalar by scalar; a malformed byte reads as U+FFFD (the byte tie-break then
// still orders such names).
std::strong_ordering compare_lowered(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    const char32_t ca = lower_scalar(utf8::scalar_at(a, i));
    const char32_t cb = lower_scalar(utf8::scalar_at(b, j));
    if (ca != cb) return ca <=> cb;
    i += utf8::scalar_length_at(a, i);
    j += utf8::scalar_length_at(b, j);
  }
  if (i < a.size()) return std::strong_ordering::greater;
  if (j < b.size()) return std::strong_ordering::less;
  return std::strong_ordering::equal;
}

Expected<CatalogSchemas, AppError> stamped(std::string profile_id, std::string generation,
                                           std::vector<CatalogSchema> schemas) {
  ONDREL_ASSIGN_OR_RETURN(auto loaded_at, catalog_loaded_at_now());
  return CatalogSchemas{std::move(profile_id), std::move(generation), std::move(loaded_at), std::move(schemas)};
}

}  // namespace

std::string_view catalog_table_kind_name(CatalogTableKind kind) noexcept {
  return kind == CatalogTableKind::partitioned_table ? "partitionedTable" : "table";
}

Json CatalogSchemas::to_json() const {
  Json out = Json::object();
  out["profileId"] = profileId;
  out["sessionGeneration"] = sessionGeneration;
  out["loadedAt"] = loadedAt;
  Json list = Json::array();
  for (const auto& schema : schemas) {
    Json tables = Json::array();
    for (const auto& table : schema.tables) {
      Json entry = Json::object();
      entry["name"] = table.name;
      entry["kind"] = std::string(catalog_table_kind_name(table.kind));
      tables.push_back(std::move(entry));
    }
    Json entry = Json::object();
    entry["name"] = schema.name;
    entry["tables"] = std::move(tables);
    list.push_back(std::move(entry));
  }
  out["schemas"] = std::move(list);
  return out;
}

std::strong_ordering cmp_names_case_insensitive(std::string_view a, std::string_view b) {
  if (const auto folded = compare_lowered(a, b); folded != std::strong_ordering::equal) return folded;
  return a <=> b;
}

Expected<std::string, AppError> catalog_loaded_at_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  if (since_epoch.count() < 0) return Unexpected(metadata_failed());
  return std::to_string(std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

Expected<CatalogSchemas, AppError> postgres_catalog_schemas(std::string profile_id, std::string generation,
                                                            std::vector<PostgresTableListRow> rows) {
  for (const auto& row : rows) {
    if (row.table && (!row.kind || (*row.kind != "r" && *row.kind != "p"))) return Unexpected(metadata_failed());
  }
  std::stable_sort(rows.begin(), rows.end(), [](const PostgresTableListRow& x, const PostgresTableListRow& y) {
    if (const auto schema = cmp_names_case_insensitive(x.schema, y.schema); schema != 0) return schema < 0;
    if (x.table.has_value() != y.table.has_value()) return !x.table.has_value();
    if (!x.table) return false;
    return cmp_names_case_insensitive(*x.table, *y.table) < 0;
  });
  std::vector<CatalogSchema> schemas;
  for (auto& row : rows) {
    if (schemas.empty() || schemas.back().name != row.schema) schemas.push_back(CatalogSchema{row.schema, {}});
    if (!row.table) continue;
    const auto kind = *row.kind == "p" ? CatalogTableKind::partitioned_table : CatalogTableKind::table;
    schemas.back().tables.push_back(CatalogTable{std::move(*row.table), kind});
  }
  return stamped(std::move(profile_id), std::move(generation), std::move(schemas));
}

Expected<CatalogSchemas, AppError> sqlserver_catalog_schemas(std::string profile_id, std::string generation,
                                                             const std::vector<SqlServerTableListRow>& rows) {
  std::vector<CatalogSchema> schemas;
  for (const auto& row : rows) {
    if (schemas.empty() || schemas.back().name != row.schema) schemas.push_back(CatalogSchema{row.schema, {}});
    const auto kind = row.partitioned ? CatalogTableKind::partitioned_table : CatalogTableKind::table;
    schemas.back().tables.push_back(CatalogTable{row.table, kind});
  }
  return stamped(std::move(profile_id), std::move(generation), std::move(schemas));
}

Expected<CatalogSchemas, AppError> mysql_catalog_schemas(std::string profile_id, std::string generation,
                                                         std::string database, std::vector<std::string> tables) {
  CatalogSchema schema{std::move(database), {}};
  for (auto& name : tables) schema.tables.push_back(CatalogTable{std::move(name), CatalogTableKind::table});
  std::vector<CatalogSchema> schemas;
  schemas.push_back(std::move(schema));
  return stamped(std::move(profile_id), std::move(generation), std::move(schemas));
}

}  // namespace ondrel::connections
