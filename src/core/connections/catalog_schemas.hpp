#pragma once
// The table list of a session's database as the object tree shows it: schemas in a fixed order,
// each with its tables, stamped with the session that produced the list and when. The builders
// turn each engine's listing rows into that record.

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"
#include "contracts/error.hpp"
#include "contracts/json.hpp"

namespace ondrel::connections {

enum class CatalogTableKind : std::uint8_t { table, partitioned_table };

// "table" or "partitionedTable".
std::string_view catalog_table_kind_name(CatalogTableKind kind) noexcept;

struct CatalogTable {
  std::string name;
  CatalogTableKind kind = CatalogTableKind::table;
  friend bool operator==(const CatalogTable&, const CatalogTable&) = default;
};

struct CatalogSchema {
  std::string name;
  std::vector<CatalogTable> tables;
  friend bool operator==(const CatalogSchema&, const CatalogSchema&) = default;
};

struct CatalogSchemas {
  std::string profileId;
  std::string sessionGeneration;
  std::string loadedAt;  // decimal milliseconds since the Unix epoch, as text
  std::vector<CatalogSchema> schemas;

  // {"profileId", "sessionGeneration", "loadedAt", "schemas": [{"name", "tables": [{"name",
  // "kind"}]}]}, in this order.
  Json to_json() const;
  friend bool operator==(const CatalogSchemas&, const CatalogSchemas&) = default;
};

// Orders two names by their lower-cased forms (Unicode simple case mapping), ties broken by their
// exact bytes, so "Sales" comes right before "sales".
std::strong_ordering cmp_names_case_insensitive(std::string_view a, std::string_view b);

// One row of the PostgreSQL listing: a schema with one of its tables, or a schema without any
// (no table name and no kind).
struct PostgresTableListRow {
  std::string schema;
  std::optional<std::string> table;
  std::optional<std::string> kind;  // "r" table, "p" partitioned table
};

// The listing's rows sorted by schema, the table-less row first, then table, each by
// cmp_names_case_insensitive, and grouped by exactly equal schema names. An unknown kind fails the
// whole list with metadata_query_failed.
Expected<CatalogSchemas, AppError> postgres_catalog_schemas(std::string profile_id, std::string generation,
                                                            std::vector<PostgresTableListRow> rows);

struct SqlServerTableListRow {
  std::string schema;
  std::string table;
  bool partitioned = false;
};

// Consecutive rows of one schema form one schema, in the order given (the query sorts).
Expected<CatalogSchemas, AppError> sqlserver_catalog_schemas(std::string profile_id, std::string generation,
                                                             const std::vector<SqlServerTableListRow>& rows);

// One schema named after the current database (possibly empty), its tables in the order given.
Expected<CatalogSchemas, AppError> mysql_catalog_schemas(std::string profile_id, std::string generation,
                                                         std::string database, std::vector<std::string> tables);

// The loadedAt stamp for now; metadata_query_failed when the clock stands before the Unix epoch.
Expected<std::string, AppError> catalog_loaded_at_now();

}  // namespace ondrel::connections
