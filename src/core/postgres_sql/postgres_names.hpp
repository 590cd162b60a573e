#pragma once
// Small pure choices several PostgreSQL features share: how a result column's type is shown, which
// databases to try when listing databases, the default schema, which of two errors to report, and
// a keyword test.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pgwire/error.hpp"

namespace ondrel::postgres_sql {

// A type as the client describes a result column.
struct PostgresColumnType {
  std::uint32_t oid = 0;
  std::string name;                                   // the catalog name ("int4", "_int4", a domain's name)
  std::shared_ptr<const PostgresColumnType> element;  // arrays only
};

// "integer" for int4, "timestamp with time zone" for timestamptz, the element's name and "[]" for
// an array (one pair whatever the dimensions), the type's own name otherwise.
std::string result_column_type_display_name(const PostgresColumnType& type);

// "postgres", "template1", then the trimmed requested name when it is neither and not empty.
std::vector<std::string> postgres_database_candidates(std::string_view requested);

// The preferred name when listed, else "public" when listed, else the first schema.
std::optional<std::string> choose_default_schema(const std::vector<std::string>& schemas, std::string_view preferred);

// The earlier error when the step failed only because the transaction was already aborted
// (25P02) and both are server errors; the step's error otherwise.
pgwire::Error prefer_root_cause_error(pgwire::Error step, std::optional<pgwire::Error> earlier);

// True when `text` begins with exactly `word` (case-sensitive) followed by the end or a
// character that is not an ASCII letter, digit, "_" or "$".
bool starts_with_keyword(std::string_view text, std::string_view word);

}  // namespace ondrel::postgres_sql
