#include <cstring>
#include <optional>

#include "quorvane/tds/column_data.hpp"
#include "quorvane/tds/utf16.hpp"

namespace quorvane {
namespace {

using V = TdsVarLenType;

std::string len_error(const char* what, unsigned len) {
  return std::string(what) + ": length of " + std::to_string(len) + " is invalid";
}

// Records a refusal on the reader; the value returned with it is never looked at.
TdsColumnData refuse(WireReader& r, TdsError error) {
  r.fail(std::move(error));
  return TdsColumnData::null(ColumnKind::I32);
}
TdsColumnData refuse(WireReader& r, std::string reason) { return refuse(r, TdsError::protocol(std::move(reason))); }

TdsColumnData int_null(std::size_t declared) {
  switch (declared) {
    case 1: return TdsColumnData::null(ColumnKind::U8);
    case 2: return TdsColumnData::null(ColumnKind::I16);
    case 4: return TdsColumnData::null(ColumnKind::I32);
    default: return TdsColumnData::null(ColumnKind::I64);
  }
}

TdsColumnData read_int(WireReader& r, unsigned len) {
  switch (len) {
    case 1: return TdsColumnData::u8(r.u8());
    case 2: return TdsColumnData::i16(static_cast<std::int16_t>(r.u16()));
    case 4: return TdsColumnData::i32(static_cast<std::int32_t>(r.u32()));
    default: return TdsColumnData::i64(static_cast<std::int64_t>(r.u64()));
  }
}

TdsColumnData read_float(WireReader& r, unsigned len) {
  if (len == 4) {
    const std::uint32_t bits = r.u32();
    float f;
    std::memcpy(&f, &bits, 4);
    return TdsColumnData::f32(f);
  }
  const std::uint64_t bits = r.u64();
  double d;
  std::memcpy(&d, &bits, 8);
  return TdsColumnData::f64(d);
}

TdsColumnData decode_money(WireReader& r, unsigned len) {
  std::int64_t amount;
  if (len == 8) {
    const auto high = static_cast<std::int32_t>(r.u32());
    const std::uint32_t low = r.u32();
    amount = static_cast<std::int64_t>((static_cast<std::uint64_t>(static_cast<std::uint32_t>(high)) << 32) | low);
  } else if (len == 4) {
    amount = static_cast<std::int32_t>(r.u32());
  } else if (len == 0) {
    return TdsColumnData::null(ColumnKind::Numeric);
  } else {
    return refuse(r, len_error("money", len));
  }
  return TdsColumnData::numeric(TdsNumeric::new_with_scale(amount, 4));
}

TdsColumnData decode_datetimen(WireReader& r, unsigned len, unsigned declared) {
  if (len == 8) {
    const auto days = static_cast<std::int32_t>(r.u32());
    return TdsColumnData::datetime(DateTime{days, r.u32()});
  }
  if (len == 4) {
    const std::uint16_t days = r.u16();
    return TdsColumnData::smalldatetime(SmallDateTime{days, r.u16()});
  }
  if (len == 0 && declared == 4) return TdsColumnData::null(ColumnKind::SmallDateTime);
  if (len == 0 && declared == 8) return TdsColumnData::null(ColumnKind::DateTime);
  return refuse(r, len_error("datetimen", declared));
}

Guid read_guid(WireReader& r) {
  const auto b = r.array<16>();
  return Guid{b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]};
}

// Length-prefixed or PLP bytes. Nothing is allocated until the bytes themselves have arrived.
std::optional<Bytes> read_var_bytes(WireReader& r, std::size_t declared) {
  if (declared < 0xFFFF) {
    const std::uint16_t n = r.u16();
    if (n == 0xFFFF) return std::nullopt;
    return r.bytes(n);
  }
  const std::uint64_t total = r.u64();
  if (total == 0xFFFFFFFFFFFFFFFFull) return std::nullopt;
  // Walk the chunk headers first without copying: a value that has not fully arrived is decoded
  // again later, and this keeps each retry proportional to the number of chunks, not bytes. The
  // size limit is checked here, before the data of a chunk is awaited.
  const std::size_t start = r.pos();
  std::size_t size = 0;
  for (;;) {
    const std::uint32_t c = r.u32();
    if (c == 0) break;  // also once a read has failed
    if (size + c > kMaxPlpBytes) {
      r.fail_protocol("PLP value exceeds the maximum supported size of 2147483647 bytes");
      return std::nullopt;
    }
    r.skip(c);
    size += c;
  }
  if (!r.ok()) return std::nullopt;
  r.seek(start);
  Bytes out;
  out.reserve(size);  // every byte of it has arrived
  for (;;) {
    const std::uint32_t c = r.u32();
    if (c == 0) return out;
    const auto chunk = r.span(c);
    out.insert(out.end(), chunk.begin(), chunk.end());
  }
}

std::string decode_text_bytes(WireReader& r, const Bytes& bytes, TextEncoding enc) {
  auto text = decode_codepage(enc, bytes);
  if (!text) {
    r.fail(std::move(text).error());
    return {};
  }
  return std::move(*text);
}

std::optional<TextEncoding> collation_encoding(WireReader& r, const std::optional<Collation>& c) {
  if (!c) {
    r.fail_protocol("string column missing collation");
    return std::nullopt;
  }
  auto enc = c->encoding();
  if (!enc) {
    r.fail(std::move(enc).error());
    return std::nullopt;
  }
  return *enc;
}

// varchar, char, nvarchar, nchar and XML text. `lossy` applies to nvarchar and nchar only.
std::optional<std::string> decode_string(WireReader& r, V type, std::size_t declared,
                                         const std::optional<Collation>& collation, bool lossy) {
  auto bytes = read_var_bytes(r, declared);
  if (!bytes) return std::nullopt;
  if (type == V::BigVarChar || type == V::BigChar) {
    const auto enc = collation_encoding(r, collation);
    if (!enc) return std::nullopt;
    return decode_text_bytes(r, *bytes, *enc);
  }
  if (bytes->size() % 2 != 0) {
    r.fail_protocol("nvarchar: invalid plp length");
    return std::nullopt;
  }
  const bool use_lossy = lossy && (type == V::NVarchar || type == V::NChar);
  auto text = decode_utf16le(*bytes, use_lossy ? Utf16Mode::Lossy : Utf16Mode::Strict);
  if (!text) {
    r.fail_protocol("nvarchar: invalid UTF-16 sequence");
    return std::nullopt;
  }
  return std::move(*text);
}

// Legacy text and ntext: text pointer, timestamp, then a u32-counted value.
TdsColumnData decode_text(WireReader& r, const std::optional<Collation>& collation, bool lossy) {
  const std::uint8_t ptr = r.u8();
  if (ptr == 0) return TdsColumnData::null(ColumnKind::String);
  r.skip(ptr);
  r.skip(8);
  if (collation) {
    const auto enc = collation_encoding(r, collation);
    const std::uint32_t n = r.u32();
    const auto data = r.span(n);
    if (!enc || !r.ok()) return TdsColumnData::null(ColumnKind::I32);  // the reader holds the failure
    return TdsColumnData::string(decode_text_bytes(r, Bytes(data.begin(), data.end()), *enc));
  }
  const std::uint32_t n = r.u32();
  if (n % 2 != 0) return refuse(r, "ntext: odd byte length " + std::to_string(n) + " is invalid");
  const auto data = r.span(n);
  if (!r.ok()) return TdsColumnData::null(ColumnKind::I32);  // the reader holds the failure
  auto text = decode_utf16le(data, lossy ? Utf16Mode::Lossy : Utf16Mode::Strict);
  if (!text) return refuse(r, TdsError::utf16());
  return TdsColumnData::string(std::move(*text));
}

TdsColumnData decode_image(WireReader& r) {
  const std::uint8_t ptr = r.u8();
  if (ptr == 0) return TdsColumnData::null(ColumnKind::Binary);
  r.skip(ptr);
  r.skip(8);
  const std::uint32_t n = r.u32();
  return TdsColumnData::binary(r.bytes(n));
}

TdsColumnData decode_decimal(WireReader& r, std::uint8_t scale) {
  const std::uint8_t len = r.u8();
  if (len == 0) return TdsColumnData::null(ColumnKind::Numeric);
  const std::uint8_t sign = r.u8();
  if (sign > 1) return refuse(r, "decimal: invalid sign");
  if (len != 5 && len != 9 && len != 13 && len != 17) {
    return refuse(r, "decimal/numeric: invalid length of " + std::to_string(len) + " received");
  }
  const auto p = r.span(len - 1u);
  if (!r.ok()) return TdsColumnData::null(ColumnKind::I32);  // the reader holds the failure
  u128 m = 0;
  for (int i = len - 2; i >= 0; --i) m = (m << 8) | p[static_cast<std::size_t>(i)];
  if (len == 17 && (p[15] & 0x80) != 0) return refuse(r, "decimal/numeric: magnitude exceeds the representable range");
  const i128 v = sign == 1 ? static_cast<i128>(m) : -static_cast<i128>(m);
  return TdsColumnData::numeric(TdsNumeric::new_with_scale(v, scale));
}

TdsColumnData decode_var_len(WireReader& r, const VarLenContext& c, const DecodeOptions& opts) {
  switch (c.type) {
    case V::Intn: {
      const std::uint8_t len = r.u8();
      if (len == 0) return int_null(c.len);
      if (len != 1 && len != 2 && len != 4 && len != 8) return refuse(r, len_error("intn", len));
      return read_int(r, len);
    }
    case V::Bitn: {
      const std::uint8_t len = r.u8();
      if (len == 0) return TdsColumnData::null(ColumnKind::Bit);
      if (len != 1) return refuse(r, len_error("bitn", len));
      return TdsColumnData::bit(r.u8() != 0);
    }
    case V::Floatn: {
      const std::uint8_t len = r.u8();
      if (len == 0) return TdsColumnData::null(c.len == 4 ? ColumnKind::F32 : ColumnKind::F64);
      if (len != 4 && len != 8) return refuse(r, len_error("floatn", len));
      return read_float(r, len);
    }
    case V::Money: return decode_money(r, r.u8());
    case V::Datetimen: return decode_datetimen(r, r.u8(), static_cast<std::uint8_t>(c.len));
    case V::Guid: {
      const std::uint8_t len = r.u8();
      if (len == 0) return TdsColumnData::null(ColumnKind::Guid);
      if (len != 16) return refuse(r, len_error("guid", len));
      return TdsColumnData::guid(read_guid(r));
    }
    case V::Daten: {
      const std::uint8_t len = r.u8();
      if (len == 0) return TdsColumnData::null(ColumnKind::Date);
      if (len != 3) return refuse(r, len_error("daten", len));
      const auto p = r.array<3>();
      return TdsColumnData::date(Date{std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16)});
    }
    case V::Timen: {
      const std::uint8_t len = r.u8();
      if (len == 0) return TdsColumnData::null(ColumnKind::Time);
      if (len < 3 || len > 5) return refuse(r, "timen: invalid value length " + std::to_string(len));
      return TdsColumnData::time(read_time(r, static_cast<std::uint8_t>(c.len), len));
    }
    case V::Datetime2: {
      const std::uint8_t len = r.u8();
      if (len == 0) return TdsColumnData::null(ColumnKind::DateTime2);
      if (len < 3) return refuse(r, "datetime2: invalid value length " + std::to_string(len));
      return TdsColumnData::datetime2(read_datetime2(r, static_cast<std::uint8_t>(c.len), len - 3u));
    }
    case V::DatetimeOffsetn: {
      const std::uint8_t len = r.u8();
      if (len == 0) return TdsColumnData::null(ColumnKind::DateTimeOffset);
      if (len < 5) return refuse(r, "datetimeoffset: invalid value length " + std::to_string(len));
      return TdsColumnData::datetimeoffset(read_datetimeoffset(r, static_cast<std::uint8_t>(c.len), len - 5u));
    }
    case V::BigVarBin:
    case V::BigBinary: {
      auto bytes = read_var_bytes(r, c.len);
      return bytes ? TdsColumnData::binary(std::move(*bytes)) : TdsColumnData::null(ColumnKind::Binary);
    }
    case V::BigVarChar:
    case V::BigChar:
    case V::NVarchar:
    case V::NChar: {
      auto text = decode_string(r, c.type, c.len, c.collation, opts.lossy_utf16);
      return text ? TdsColumnData::string(std::move(*text)) : TdsColumnData::null(ColumnKind::String);
    }
    case V::Text:
      if (!c.collation) return refuse(r, "text column missing collation");
      return decode_text(r, c.collation, false);
    case V::NText: return decode_text(r, std::nullopt, opts.lossy_utf16);
    case V::Image: return decode_image(r);
    case V::SSVariant: return decode_sql_variant(r);
    case V::Decimaln:
    case V::Numericn:
    case V::Xml:
    case V::Udt:
      break;
  }
  return refuse(r, "unsupported column type: " + std::string(type_name(c.type)));
}

}  // namespace

TdsColumnData decode_fixed_len(WireReader& r, TdsFixedLenType t) {
  switch (t) {
    case TdsFixedLenType::Null: return TdsColumnData::null(ColumnKind::I32);
    case TdsFixedLenType::Int1: return TdsColumnData::u8(r.u8());
    case TdsFixedLenType::Bit: return TdsColumnData::bit(r.u8() != 0);
    case TdsFixedLenType::Int2: return read_int(r, 2);
    case TdsFixedLenType::Int4: return read_int(r, 4);
    case TdsFixedLenType::Int8: return read_int(r, 8);
    case TdsFixedLenType::Float4: return read_float(r, 4);
    case TdsFixedLenType::Float8: return read_float(r, 8);
    case TdsFixedLenType::Datetime4: return decode_datetimen(r, 4, 4);
    case TdsFixedLenType::Datetime: return decode_datetimen(r, 8, 8);
    case TdsFixedLenType::Money4: return decode_money(r, 4);
    case TdsFixedLenType::Money: return decode_money(r, 8);
  }
  return refuse(r, "invalid fixed-length type");
}

TdsColumnData decode_column(WireReader& r, const TdsTypeInfo& ty, const DecodeOptions& opts) {
  if (const auto* f = ty.fixed()) return decode_fixed_len(r, *f);
  if (const auto* s = ty.sized()) return decode_var_len(r, *s, opts);
  if (const auto* p = ty.precision()) {
    if (p->ty != V::Decimaln && p->ty != V::Numericn) {
      return refuse(r, "unexpected type " + std::string(type_name(p->ty)) + " for a precision/scale-typed column");
    }
    return decode_decimal(r, p->scale);
  }
  if (const auto* x = ty.xml()) {
    auto text = decode_string(r, V::Xml, 0xFFFF, std::nullopt, false);
    if (!text) return TdsColumnData::null(ColumnKind::Xml);
    return TdsColumnData::xml(XmlData{std::move(*text), x->schema});
  }
  auto bytes = read_var_bytes(r, 0xFFFFFFFF);
  return bytes ? TdsColumnData::binary(std::move(*bytes)) : TdsColumnData::null(ColumnKind::Binary);
}

TdsColumnData null_for_type(WireReader& r, const TdsTypeInfo& ty) {
  if (ty.fixed()) return TdsColumnData::null(ColumnKind::I32);
  if (ty.precision()) return TdsColumnData::null(ColumnKind::Numeric);
  if (ty.xml()) return TdsColumnData::null(ColumnKind::Xml);
  if (ty.udt()) return TdsColumnData::null(ColumnKind::Binary);
  const auto& c = *ty.sized();
  switch (c.type) {
    case V::Intn: return int_null(c.len);
    case V::Bitn: return TdsColumnData::null(ColumnKind::Bit);
    case V::Floatn: return TdsColumnData::null(c.len == 4 ? ColumnKind::F32 : ColumnKind::F64);
    case V::Money: case V::Decimaln: case V::Numericn: return TdsColumnData::null(ColumnKind::Numeric);
    case V::Datetimen:
      if (c.len == 4) return TdsColumnData::null(ColumnKind::SmallDateTime);
      if (c.len == 8) return TdsColumnData::null(ColumnKind::DateTime);
      return refuse(r, len_error("datetimen", static_cast<std::uint8_t>(c.len)));
    case V::Guid: return TdsColumnData::null(ColumnKind::Guid);
    case V::Daten: return TdsColumnData::null(ColumnKind::Date);
    case V::Timen: return TdsColumnData::null(ColumnKind::Time);
    case V::Datetime2: return TdsColumnData::null(ColumnKind::DateTime2);
    case V::DatetimeOffsetn: return TdsColumnData::null(ColumnKind::DateTimeOffset);
    case V::BigVarBin: case V::BigBinary: case V::Image: case V::Udt: return TdsColumnData::null(ColumnKind::Binary);
    case V::Xml: return TdsColumnData::null(ColumnKind::Xml);
    default: return TdsColumnData::null(ColumnKind::String);
  }
}

TdsResult<TdsColumnData> decode_column_value(std::span<const std::uint8_t> bytes, const TdsTypeInfo& ty,
                                             const DecodeOptions& opts, std::size_t* consumed) {
  WireReader r(bytes);
  auto value = decode_column(r, ty, opts);
  if (!r.ok()) return fail(r.take_error());
  if (consumed != nullptr) *consumed = r.pos();
  return value;
}

}  // namespace quorvane
