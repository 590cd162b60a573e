#pragma once
// The result-set view of a response, without I/O: column lists, rows, rows-affected totals and
// server messages, built from the tokens of the token stream.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "quorvane/tds/tokens.hpp"

namespace quorvane {

enum class TdsColumnType : std::uint8_t {
  Null, Bit, Int1, Int2, Int4, Int8, Datetime4, Float4, Float8, Money, Datetime, Money4, Guid, Intn, Bitn,
  Decimaln, Numericn, Floatn, Datetimen, Daten, Timen, Datetime2, DatetimeOffsetn, BigVarBin, BigVarChar,
  BigBinary, BigChar, NVarchar, NChar, Xml, Udt, Text, Image, NText, SSVariant,
};
TdsColumnType column_type_from_type_info(const TdsTypeInfo& ty);

struct TdsColumn {
  std::string name;
  TdsColumnType column_type = TdsColumnType::Null;
};
using TdsColumns = std::shared_ptr<const std::vector<TdsColumn>>;

struct TdsRow {
  std::vector<TdsColumnData> data;
  TdsColumns columns;
  std::size_t result_index = 0;

  // (column, value) pairs; as many as the shorter of the two lists.
  std::vector<std::pair<const TdsColumn*, const TdsColumnData*>> cells() const;
  std::vector<TdsColumnData> into_values() && { columns.reset(); return std::move(data); }
};

struct TdsResultMetadata {
  TdsColumns columns;
  std::size_t result_index = 0;
};

struct TdsResultItem {
  enum class Kind : std::uint8_t { Metadata, Row };
  Kind kind = Kind::Metadata;
  TdsResultMetadata metadata;
  TdsRow row;
};

// Turns tokens into result items and keeps the running totals.
class TdsResultAssembler {
 public:
  // Bookkeeping applied to every consumed token.
  void tally(const TdsReceivedToken& token);
  // Tallies the token and gives the item it yields, if any. A ROW before any column metadata of
  // this response is a protocol error.
  TdsResult<std::optional<TdsResultItem>> take(TdsReceivedToken&& token);

  std::optional<std::uint64_t> rows_affected() const {
    return has_rows_affected_ ? std::optional<std::uint64_t>(rows_affected_) : std::nullopt;
  }
  std::vector<std::string> take_messages() { return std::exchange(messages_, {}); }

 private:
  std::optional<std::size_t> result_index_;
  TdsColumns columns_;
  std::vector<std::string> messages_;
  std::uint64_t rows_affected_ = 0;
  bool has_rows_affected_ = false;
  bool skip_next_count_ = false;
};

inline constexpr std::uint16_t kSelectCommand = 0xC1;

}  // namespace quorvane
