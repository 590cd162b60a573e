#pragma once
// Records of the PostgreSQL detail panes as the page receives them: the columns of an index sample,
// a table's indexes, check constraints, column statistics and foreign keys, a binary cell preview
// and a column's top values. Every key is always written, absent values as null; numbers that are
// not finite are written as null.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "contracts/json.hpp"

namespace ondrel::postgres_details {

// "sample_postgres_index": one column of the sampled index.
struct IndexSampleColumn {
  std::string label;
  bool is_key = false;
  bool descending = false;
  Json to_json() const;
};

// "inspect_postgres_table": one index of the table.
struct TableIndex {
  std::string name;
  std::vector<std::string> columns;
  bool unique = false;
  bool primary = false;
  bool partial = false;
  std::string method;
  Json to_json() const;
};

struct CheckConstraint {
  std::string name;
  std::vector<std::string> columns;
  std::string definition;
  Json to_json() const;
};

// The planner's statistics of one column (pg_stats).
struct ColumnStatistics {
  std::string column_name;
  double null_fraction = 0;
  double distinct_values = 0;
  std::int32_t average_width = 0;
  std::optional<double> correlation;
  std::optional<std::vector<std::optional<std::string>>> most_common_values;
  std::optional<std::vector<double>> most_common_frequencies;
  std::optional<std::vector<std::optional<std::string>>> histogram_bounds;
  Json to_json() const;
};

struct ForeignKey {
  std::string constraint_name;
  std::string source_schema;
  std::string source_table;
  std::vector<std::string> source_columns;
  std::string target_schema;
  std::string target_table;
  std::vector<std::string> target_columns;
  Json to_json() const;
};

// "inspect_postgres_cell": a binary value shown by its length, its first bytes in hexadecimal and,
// when small enough, the whole value in base64.
struct BinaryValuePreview {
  std::uint64_t length = 0;
  std::string prefix_hex;
  std::optional<std::string> full_base64;
  Json to_json() const;
};

// "profile_postgres_column": one of the column's most frequent values.
struct TopValue {
  std::optional<std::string> value;
  std::uint64_t count = 0;
  Json to_json() const;
};

}  // namespace ondrel::postgres_details
