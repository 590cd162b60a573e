#pragma once
// Rows as they arrive, kept as raw values in one buffer: a text row's values as the server wrote
// them, a binary row's values in their wire form. decode_value() turns a cell into a typed value.
// A batch is reused: reset() keeps its memory.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "mywire/error.hpp"
#include "mywire/messages.hpp"

namespace mywire {

enum class RowFormat { text, binary };

class RowBatch {
 public:
  void reset(std::size_t columns, RowFormat format);
  std::size_t size() const { return columns_ == 0 ? 0 : cells_.size() / columns_; }
  bool empty() const { return cells_.empty(); }
  std::size_t columns() const { return columns_; }
  RowFormat format() const { return format_; }
  // nullopt for NULL.
  std::optional<std::string_view> cell(std::size_t row, std::size_t column) const {
    const Cell& c = cells_[row * columns_ + column];
    if (c.length == null_length) return std::nullopt;
    return std::string_view(data_.data() + c.offset, c.length);
  }
  // Bytes held for values: what a slow consumer makes the client keep.
  std::size_t buffered_bytes() const { return data_.size(); }

  // A text row: one length-encoded string per column, 0xFB for NULL.
  Result<void> append_text_row(std::string_view payload);
  // A binary row: 0x00, the NULL bitmap (offset by 2 bits), then each value in its type's form.
  Result<void> append_binary_row(std::string_view payload, const std::vector<Column>& columns);

 private:
  static constexpr std::uint32_t null_length = 0xFFFFFFFF;
  struct Cell {
    std::uint64_t offset;
    std::uint32_t length;
  };
  void undo(std::size_t cells, std::size_t bytes) {
    cells_.resize(cells);
    data_.resize(bytes);
  }

  std::size_t columns_ = 0;
  RowFormat format_ = RowFormat::text;
  std::string data_;
  std::vector<Cell> cells_;
};

}  // namespace mywire
