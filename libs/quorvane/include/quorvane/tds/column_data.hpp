#pragma once
// TdsColumnData: the SQL Server value, used for decoded cells and for parameters alike. Every
// variant holds an optional value; an absent value is the SQL NULL of that type.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <variant>

#include "quorvane/tds/type_info.hpp"
#include "quorvane/tds/values.hpp"

namespace quorvane {

struct XmlData {
  std::string data;
  std::shared_ptr<const XmlSchema> schema;
  bool operator==(const XmlData& o) const { return data == o.data; }
};

using Guid = std::array<std::uint8_t, 16>;  // RFC 4122 byte order

enum class ColumnKind : std::uint8_t {
  U8, I16, I32, I64, F32, F64, Bit, String, Guid, Binary, Numeric, Xml, DateTime, SmallDateTime, Time, Date,
  DateTime2, DateTimeOffset,
};
std::string_view kind_name(ColumnKind k);

class TdsColumnData {
 public:
  using Value = std::variant<std::monostate, std::uint8_t, std::int16_t, std::int32_t, std::int64_t, float, double,
                             bool, std::string, Guid, Bytes, TdsNumeric, XmlData, DateTime, SmallDateTime, Time,
                             Date, DateTime2, DateTimeOffset>;

  TdsColumnData() : kind_(ColumnKind::I32) {}
  static TdsColumnData null(ColumnKind k) { return TdsColumnData(k, std::monostate{}); }
  static TdsColumnData u8(std::uint8_t v) { return TdsColumnData(ColumnKind::U8, v); }
  static TdsColumnData i16(std::int16_t v) { return TdsColumnData(ColumnKind::I16, v); }
  static TdsColumnData i32(std::int32_t v) { return TdsColumnData(ColumnKind::I32, v); }
  static TdsColumnData i64(std::int64_t v) { return TdsColumnData(ColumnKind::I64, v); }
  static TdsColumnData f32(float v) { return TdsColumnData(ColumnKind::F32, v); }
  static TdsColumnData f64(double v) { return TdsColumnData(ColumnKind::F64, v); }
  static TdsColumnData bit(bool v) { return TdsColumnData(ColumnKind::Bit, v); }
  static TdsColumnData string(std::string v) { return TdsColumnData(ColumnKind::String, std::move(v)); }
  static TdsColumnData guid(Guid v) { return TdsColumnData(ColumnKind::Guid, v); }
  static TdsColumnData binary(Bytes v) { return TdsColumnData(ColumnKind::Binary, std::move(v)); }
  static TdsColumnData numeric(TdsNumeric v) { return TdsColumnData(ColumnKind::Numeric, v); }
  static TdsColumnData xml(XmlData v) { return TdsColumnData(ColumnKind::Xml, std::move(v)); }
  static TdsColumnData datetime(DateTime v) { return TdsColumnData(ColumnKind::DateTime, v); }
  static TdsColumnData smalldatetime(SmallDateTime v) { return TdsColumnData(ColumnKind::SmallDateTime, v); }
  static TdsColumnData time(Time v) { return TdsColumnData(ColumnKind::Time, v); }
  static TdsColumnData date(Date v) { return TdsColumnData(ColumnKind::Date, v); }
  static TdsColumnData datetime2(DateTime2 v) { return TdsColumnData(ColumnKind::DateTime2, v); }
  static TdsColumnData datetimeoffset(DateTimeOffset v) { return TdsColumnData(ColumnKind::DateTimeOffset, v); }

  ColumnKind kind() const { return kind_; }
  bool is_null() const { return std::holds_alternative<std::monostate>(value_); }
  template <class T>
  const T* get() const { return std::get_if<T>(&value_); }
  const Value& value() const { return value_; }

  // Parameter values offer this; a column value is its own parameter.
  TdsColumnData to_column_data() const { return *this; }

  // Variant name and Some(value) / None, for diagnostics and error texts.
  std::string debug() const;
  bool operator==(const TdsColumnData& o) const { return kind_ == o.kind_ && value_ == o.value_; }

 private:
  TdsColumnData(ColumnKind k, Value v) : kind_(k), value_(std::move(v)) {}
  ColumnKind kind_;
  Value value_;
};

struct DecodeOptions {
  bool lossy_utf16 = false;
};

// Reads one value of a column of the given type. A failure is kept by the reader, and the value
// returned with it means nothing.
TdsColumnData decode_column(WireReader& r, const TdsTypeInfo& ty, const DecodeOptions& opts);
TdsColumnData decode_fixed_len(WireReader& r, TdsFixedLenType t);
// The value that a NULL of this column type decodes to (NBCROW). Refused (on the reader) for
// Datetimen with a declared length other than 4 or 8.
TdsColumnData null_for_type(WireReader& r, const TdsTypeInfo& ty);
TdsColumnData decode_sql_variant(WireReader& r);

// Value-returning wrapper for callers outside the codec.
TdsResult<TdsColumnData> decode_column_value(std::span<const std::uint8_t> bytes, const TdsTypeInfo& ty,
                                             const DecodeOptions& opts, std::size_t* consumed = nullptr);

inline constexpr std::uint32_t kMaxPlpBytes = 2147483647u;

}  // namespace quorvane
