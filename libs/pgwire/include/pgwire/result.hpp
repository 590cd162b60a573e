#pragma once
// Rows and results as the client hands them to callers. A RowBatch keeps its rows in one buffer,
// so a batch that is cleared and refilled reuses its memory.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "pgwire/backend.hpp"
#include "pgwire/value.hpp"

namespace pgwire {

class RowBatch {
 public:
  std::size_t size() const { return column_count_ == 0 ? rows_ : cells_.size() / column_count_; }
  bool empty() const { return size() == 0; }
  std::size_t column_count() const { return column_count_; }
  // The raw value of a cell in the column's wire format; no value for SQL NULL.
  std::optional<std::string_view> cell(std::size_t row, std::size_t column) const;
  // Bytes held, including reserved capacity: what a caller's memory bound is about.
  std::size_t capacity_bytes() const { return data_.capacity() + cells_.capacity() * sizeof(Cell); }

  void clear();
  // Appends a checked DataRow; its field count must equal the batch's column count.
  Result<void> append(const DataRow& row);
  void set_column_count(std::size_t n) { column_count_ = n; }

 private:
  struct Cell {
    std::uint32_t offset;
    std::int32_t length;  // -1 for NULL
  };
  std::string data_;
  std::vector<Cell> cells_;
  std::size_t column_count_ = 0;
  std::size_t rows_ = 0;  // rows of zero columns
};

// The answer to one statement.
struct StatementResult {
  std::vector<Column> columns;
  RowBatch rows;
  std::string command_tag;  // empty for an empty query
  bool empty_query = false;
  TextStyles styles;  // the server's DateStyle as last reported when the rows arrived

  Result<Value> value(std::size_t row, std::size_t column) const;
};

// The answer to one request: one entry per statement of a simple query, one for an extended
// query.
struct QueryResult {
  std::vector<StatementResult> statements;
  std::vector<std::uint32_t> parameter_types;  // of a described statement
  char transaction_status = 'I';
};

struct StatementDescription {
  std::vector<std::uint32_t> parameter_types;
  std::vector<Column> columns;  // empty when the statement returns no rows
};

}  // namespace pgwire
