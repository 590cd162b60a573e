#pragma once
// TYPE_INFO: how the wire describes the type of a column or parameter, and COLMETADATA columns.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "quorvane/tds/collation.hpp"
#include "quorvane/tds/wire.hpp"

namespace quorvane {

enum class TdsFixedLenType : std::uint8_t {
  Null = 0x1F, Int1 = 0x30, Bit = 0x32, Int2 = 0x34, Int4 = 0x38, Datetime4 = 0x3A,
  Float4 = 0x3B, Money = 0x3C, Datetime = 0x3D, Float8 = 0x3E, Money4 = 0x7A, Int8 = 0x7F,
};

enum class TdsVarLenType : std::uint8_t {
  Guid = 0x24, Intn = 0x26, Bitn = 0x68, Decimaln = 0x6A, Numericn = 0x6C, Floatn = 0x6D, Money = 0x6E,
  Datetimen = 0x6F, Daten = 0x28, Timen = 0x29, Datetime2 = 0x2A, DatetimeOffsetn = 0x2B, BigVarBin = 0xA5,
  BigVarChar = 0xA7, BigBinary = 0xAD, BigChar = 0xAF, NVarchar = 0xE7, NChar = 0xEF, Xml = 0xF1, Udt = 0xF0,
  Text = 0x23, Image = 0x22, NText = 0x63, SSVariant = 0x62,
};

std::optional<TdsFixedLenType> fixed_len_type(std::uint8_t code);
std::optional<TdsVarLenType> var_len_type(std::uint8_t code);
std::string_view type_name(TdsFixedLenType t);
std::string_view type_name(TdsVarLenType t);

struct VarLenContext {
  TdsVarLenType type = TdsVarLenType::Intn;
  std::size_t len = 0;  // declared maximum length; the scale for the time types
  std::optional<Collation> collation;
  bool operator==(const VarLenContext&) const = default;
};

struct XmlSchema {
  std::string db_name;
  std::string owner;
  std::string collection;
  bool operator==(const XmlSchema&) const = default;
};

struct UdtInfo {
  std::uint16_t max_byte_size = 0;
  std::string db_name, schema_name, type_name, assembly_qualified_name;
  bool operator==(const UdtInfo&) const = default;
};

struct VarLenPrecision {
  TdsVarLenType ty = TdsVarLenType::Numericn;
  std::size_t size = 0;
  std::uint8_t precision = 0;
  std::uint8_t scale = 0;
  bool operator==(const VarLenPrecision&) const = default;
};

struct XmlTypeInfo {
  std::shared_ptr<const XmlSchema> schema;
  std::uint64_t size = 0xFFFFFFFFFFFFFFFEull;
};

class TdsTypeInfo {
 public:
  using Variant = std::variant<TdsFixedLenType, VarLenContext, VarLenPrecision, XmlTypeInfo, UdtInfo>;
  TdsTypeInfo() : v_(TdsFixedLenType::Null) {}
  TdsTypeInfo(Variant v) : v_(std::move(v)) {}
  static TdsTypeInfo var_len(TdsVarLenType t, std::size_t len, std::optional<Collation> c = std::nullopt) {
    return TdsTypeInfo(VarLenContext{t, len, c});
  }

  const Variant& variant() const { return v_; }
  const TdsFixedLenType* fixed() const { return std::get_if<TdsFixedLenType>(&v_); }
  const VarLenContext* sized() const { return std::get_if<VarLenContext>(&v_); }
  const VarLenPrecision* precision() const { return std::get_if<VarLenPrecision>(&v_); }
  const XmlTypeInfo* xml() const { return std::get_if<XmlTypeInfo>(&v_); }
  const UdtInfo* udt() const { return std::get_if<UdtInfo>(&v_); }

  static TdsTypeInfo decode(WireReader& r);  // a failure is kept by the reader
  TdsStatus encode(Bytes& out) const;
  std::string debug() const;

 private:
  Variant v_;
};

TdsStatus encode_var_len_context(const VarLenContext& c, Bytes& out);

// Named column flag bits; others are dropped when read.
inline constexpr std::uint16_t kColumnFlagMask = 0xED3F;
namespace column_flag {
inline constexpr std::uint16_t Nullable = 0x1, CaseSensitive = 0x2, Updateable = 0x4, UpdateableUnknown = 0x8,
                               Identity = 0x10, Computed = 0x20, FixedLenClrType = 0x100, SparseColumnSet = 0x400,
                               Encrypted = 0x800, Hidden = 0x2000, Key = 0x4000, NullableUnknown = 0x8000;
}

struct BaseMetaDataColumn {
  std::uint16_t flags = 0;
  TdsTypeInfo ty;
  std::optional<std::string> table_name;

  static BaseMetaDataColumn decode(WireReader& r);  // a failure is kept by the reader
  TdsStatus encode(Bytes& out) const;
};

struct MetaDataColumn {
  BaseMetaDataColumn base;
  std::string col_name;
};

struct TokenColMetaData {
  std::vector<MetaDataColumn> columns;
  static TokenColMetaData decode(WireReader& r);  // a failure is kept by the reader
};

inline constexpr std::size_t kMaxReserve = 8192;

}  // namespace quorvane
