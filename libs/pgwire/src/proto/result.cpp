#include "pgwire/result.hpp"

#include <limits>

namespace pgwire {

std::optional<std::string_view> RowBatch::cell(std::size_t row, std::size_t column) const {
  const auto& c = cells_.at(row * column_count_ + column);
  if (c.length < 0) return std::nullopt;
  return std::string_view(data_).substr(c.offset, static_cast<std::size_t>(c.length));
}

void RowBatch::clear() {
  data_.clear();
  cells_.clear();
  rows_ = 0;
}

Result<void> RowBatch::append(const DataRow& row) {
  if (row.count != column_count_) return fail(ErrorKind::protocol, "row has a different number of fields than its description");
  if (data_.size() + row.body.size() > std::numeric_limits<std::uint32_t>::max()) {
    return fail(ErrorKind::usage, "row batch over 4 GiB");
  }
  DataRowFields fields(row);
  std::optional<std::string_view> field;
  while (fields.next(field)) {
    if (!field) {
      cells_.push_back(Cell{static_cast<std::uint32_t>(data_.size()), -1});
    } else {
      cells_.push_back(Cell{static_cast<std::uint32_t>(data_.size()), static_cast<std::int32_t>(field->size())});
      data_.append(*field);
    }
  }
  if (column_count_ == 0) ++rows_;
  return {};
}

Result<Value> StatementResult::value(std::size_t row, std::size_t column) const {
  const auto raw = rows.cell(row, column);
  if (!raw) return Value{Null{}};
  const auto& c = columns.at(column);
  return decode_value(c.type_oid, c.format, *raw, styles);
}

}  // namespace pgwire
