#include "mywire/rows.hpp"

#include "mywire/protocol.hpp"

namespace mywire {
namespace {

ondrel::Unexpected<Error> malformed_row(const char* why) {
  return fail(ErrorKind::protocol, std::string("malformed row: ") + why);
}

// The wire width of a fixed-size binary value; 0 for a length-prefixed one.
std::size_t fixed_width(ColumnType type) {
  switch (type) {
    case ColumnType::tiny: return 1;
    case ColumnType::short_:
    case ColumnType::year: return 2;
    case ColumnType::long_:
    case ColumnType::int24:
    case ColumnType::float_: return 4;
    case ColumnType::longlong:
    case ColumnType::double_: return 8;
    default: return 0;
  }
}

bool is_temporal(ColumnType type) {
  return type == ColumnType::date || type == ColumnType::datetime || type == ColumnType::timestamp ||
         type == ColumnType::time || type == ColumnType::newdate || type == ColumnType::datetime2 ||
         type == ColumnType::timestamp2 || type == ColumnType::time2;
}

// Reads a length-encoded length at p (within end): the length and the bytes it took, or 0 taken
// when it does not fit or uses a prefix that no length may use.
struct Length {
  std::uint64_t value = 0;
  std::size_t taken = 0;
};
Length read_length(const unsigned char* p, const unsigned char* end) {
  if (p >= end) return {};
  const unsigned first = *p;
  if (first < 0xFB) return {first, 1};
  std::size_t width = first == 0xFC ? 2 : first == 0xFD ? 3 : first == 0xFE ? 8 : 0;
  if (width == 0 || static_cast<std::size_t>(end - p) < 1 + width) return {};
  std::uint64_t v = 0;
  for (std::size_t i = 0; i < width; ++i) v |= std::uint64_t{p[1 + i]} << (8 * i);
  return {v, 1 + width};
}

}  // namespace

void RowBatch::reset(std::size_t columns, RowFormat format) {
  columns_ = columns;
  format_ = format;
  data_.clear();
  cells_.clear();
}

Result<void> RowBatch::append_text_row(std::string_view payload) {
  const std::size_t cells_before = cells_.size();
  const std::size_t bytes_before = data_.size();
  auto p = reinterpret_cast<const unsigned char*>(payload.data());
  const auto end = p + payload.size();
  for (std::size_t c = 0; c < columns_; ++c) {
    if (p >= end) {
      undo(cells_before, bytes_before);
      return malformed_row("it has fewer values than the result set has columns");
    }
    if (*p == 0xFB) {
      cells_.push_back(Cell{0, null_length});
      ++p;
      continue;
    }
    const Length len = read_length(p, end);
    if (len.taken == 0) {
      undo(cells_before, bytes_before);
      return malformed_row("a value's length is cut short or uses an invalid prefix");
    }
    p += len.taken;
    if (len.value > static_cast<std::uint64_t>(end - p) || len.value >= null_length) {
      undo(cells_before, bytes_before);
      return malformed_row("a value is longer than the rest of the row");
    }
    cells_.push_back(Cell{data_.size(), static_cast<std::uint32_t>(len.value)});
    data_.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(len.value));
    p += len.value;
  }
  if (p != end) {
    undo(cells_before, bytes_before);
    return malformed_row("it has more values than the result set has columns");
  }
  return {};
}

Result<void> RowBatch::append_binary_row(std::string_view payload, const std::vector<Column>& columns) {
  if (columns.size() != columns_) return fail(ErrorKind::usage, "the row batch was set up for another result set");
  const std::size_t cells_before = cells_.size();
  const std::size_t bytes_before = data_.size();
  auto p = reinterpret_cast<const unsigned char*>(payload.data());
  const auto end = p + payload.size();
  const std::size_t bitmap = (columns_ + 7 + 2) / 8;
  if (payload.size() < 1 + bitmap || *p != 0x00) return malformed_row("its header or NULL bitmap is cut short");
  const unsigned char* nulls = p + 1;
  p += 1 + bitmap;
  for (std::size_t c = 0; c < columns_; ++c) {
    const std::size_t bit = c + 2;
    if ((nulls[bit / 8] >> (bit % 8)) & 1) {
      cells_.push_back(Cell{0, null_length});
      continue;
    }
    const ColumnType type = columns[c].type;
    std::uint64_t length = 0;
    if (const std::size_t width = fixed_width(type); width != 0) {
      length = width;
    } else if (is_temporal(type)) {
      if (p >= end) {
        undo(cells_before, bytes_before);
        return malformed_row("a date or time value is cut short");
      }
      length = *p++;
    } else {
      const Length len = read_length(p, end);
      if (len.taken == 0) {
        undo(cells_before, bytes_before);
        return malformed_row("a value's length is cut short or uses an invalid prefix");
      }
      p += len.taken;
      length = len.value;
    }
    if (length > static_cast<std::uint64_t>(end - p) || length >= null_length) {
      undo(cells_before, bytes_before);
      return malformed_row("a value is longer than the rest of the row");
    }
    cells_.push_back(Cell{data_.size(), static_cast<std::uint32_t>(length)});
    data_.append(reinterpret_cast<const char*>(p), static_cast<std::size_t>(length));
    p += length;
  }
  if (p != end) {
    undo(cells_before, bytes_before);
    return malformed_row("it has bytes after its last value");
  }
  return {};
}

}  // namespace mywire
