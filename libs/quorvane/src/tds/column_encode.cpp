#include "quorvane/tds/column_encode.hpp"

#include <cmath>
#include <limits>

#include "base/status_macros.hpp"
#include "quorvane/tds/utf16.hpp"

namespace quorvane {
namespace {

using V = TdsVarLenType;
using F = TdsFixedLenType;

constexpr std::size_t kMaxString = 4000;
constexpr std::size_t kMaxBinary = 8000;
constexpr std::uint64_t kPlpUnknown = 0xFFFFFFFFFFFFFFFEull;

void put_guid(Bytes& out, const Guid& g) {
  const std::uint8_t order[16] = {3, 2, 1, 0, 5, 4, 7, 6, 8, 9, 10, 11, 12, 13, 14, 15};
  for (auto i : order) out.push_back(g[i]);
}

TdsStatus put_plp(Bytes& out, std::span<const std::uint8_t> bytes) {
  if (bytes.size() > 0xFFFFFFFFull) return fail(TdsError::protocol("PLP value of " + std::to_string(bytes.size()) + " bytes does not fit one chunk"));
  put_u64(out, kPlpUnknown);
  if (!bytes.empty()) {
    put_u32(out, static_cast<std::uint32_t>(bytes.size()));
    put_bytes(out, bytes);
  }
  put_u32(out, 0);
  return {};
}

TdsResult<Bytes> utf16_of(const std::string& text) {
  Bytes b;
  if (!append_utf16le(b, text)) return fail(TdsError::utf8());
  return b;
}

TdsError type_mismatch(const TdsTypeInfo& declared, const TdsColumnData& value) {
  return TdsError::bulk_input("invalid data type, expecting Some(" + declared.debug() + ") but found " + value.debug());
}

TdsStatus encode_self(const TdsColumnData& v, Bytes& out) {
  const auto& val = v.value();
  const bool null = v.is_null();
  auto fixed_n = [&](std::uint8_t code, std::uint8_t len, auto write) -> TdsStatus {
    out.push_back(code);
    out.push_back(len);
    if (null) {
      out.push_back(0);
    } else {
      out.push_back(len);
      write();
    }
    return {};
  };
  switch (v.kind()) {
    case ColumnKind::U8: return fixed_n(0x26, 1, [&] { out.push_back(std::get<std::uint8_t>(val)); });
    case ColumnKind::I16: return fixed_n(0x26, 2, [&] { put_u16(out, static_cast<std::uint16_t>(std::get<std::int16_t>(val))); });
    case ColumnKind::I32: return fixed_n(0x26, 4, [&] { put_u32(out, static_cast<std::uint32_t>(std::get<std::int32_t>(val))); });
    case ColumnKind::I64: return fixed_n(0x26, 8, [&] { put_u64(out, static_cast<std::uint64_t>(std::get<std::int64_t>(val))); });
    case ColumnKind::F32: return fixed_n(0x6D, 4, [&] { std::uint32_t b; float f = std::get<float>(val); std::memcpy(&b, &f, 4); put_u32(out, b); });
    case ColumnKind::F64: return fixed_n(0x6D, 8, [&] { std::uint64_t b; double d = std::get<double>(val); std::memcpy(&b, &d, 8); put_u64(out, b); });
    case ColumnKind::Bit: return fixed_n(0x68, 1, [&] { out.push_back(std::get<bool>(val) ? 1 : 0); });
    case ColumnKind::Guid: return fixed_n(0x24, 16, [&] { put_guid(out, std::get<Guid>(val)); });
    default: break;
  }
  if (null) {
    out.push_back(0x1F);
    return {};
  }
  switch (v.kind()) {
    case ColumnKind::String: {
      const auto& s = std::get<std::string>(val);
      ONDREL_ASSIGN_OR_RETURN(auto u, utf16_of(s));
      out.push_back(0xE7);
      if (s.size() <= kMaxString) {
        put_u16(out, 8000);
        put_u32(out, 0);
        out.push_back(0);
        put_u16(out, static_cast<std::uint16_t>(u.size()));
        put_bytes(out, u);
        return {};
      }
      put_u16(out, 0xFFFF);
      put_u32(out, 0);
      out.push_back(0);
      return put_plp(out, u);
    }
    case ColumnKind::Binary: {
      const auto& b = std::get<Bytes>(val);
      out.push_back(0xA5);
      if (b.size() <= kMaxBinary) {
        put_u16(out, 8000);
        put_u16(out, static_cast<std::uint16_t>(b.size()));
        put_bytes(out, b);
        return {};
      }
      put_u16(out, 0xFFFF);
      return put_plp(out, b);
    }
    case ColumnKind::Numeric: {
      const auto& n = std::get<TdsNumeric>(val);
      out.push_back(0x6C);
      out.push_back(n.encoded_len());
      out.push_back(n.precision());
      out.push_back(n.scale());
      n.encode(out);
      return {};
    }
    case ColumnKind::Xml:
      out.push_back(0xF1);
      out.push_back(0);
      return encode_xml(std::get<XmlData>(val), out);
    case ColumnKind::DateTime:
      out.insert(out.end(), {0x6F, 8, 8});
      std::get<DateTime>(val).encode(out);
      return {};
    case ColumnKind::SmallDateTime:
      out.insert(out.end(), {0x6F, 4, 4});
      std::get<SmallDateTime>(val).encode(out);
      return {};
    case ColumnKind::Time: {
      const auto& t = std::get<Time>(val);
      ONDREL_ASSIGN_OR_RETURN(auto len, t.encoded_len());
      out.insert(out.end(), {0x29, t.scale, len});
      return t.encode(out);
    }
    case ColumnKind::Date:
      out.insert(out.end(), {0x28, 3});
      return std::get<Date>(val).encode(out);
    case ColumnKind::DateTime2: {
      const auto& d = std::get<DateTime2>(val);
      ONDREL_ASSIGN_OR_RETURN(auto len, d.time.encoded_len());
      out.insert(out.end(), {0x2A, d.time.scale, static_cast<std::uint8_t>(len + 3)});
      return d.encode(out);
    }
    case ColumnKind::DateTimeOffset: {
      const auto& d = std::get<DateTimeOffset>(val);
      ONDREL_ASSIGN_OR_RETURN(auto len, d.datetime2.time.encoded_len());
      out.insert(out.end(), {0x2B, d.datetime2.time.scale, static_cast<std::uint8_t>(len + 5)});
      return d.encode(out);
    }
    default: break;
  }
  return fail(TdsError::protocol("unencodable value"));
}

// Rescales to the declared scale, halves away from zero.
TdsResult<TdsNumeric> rescale(const TdsNumeric& n, std::uint8_t target) {
  const auto overflow = [] { return fail(TdsError::protocol("numeric rescale overflow")); };
  if (target > kMaxNumericScale) return fail(TdsError::protocol("numeric rescale: declared scale " + std::to_string(target) + " exceeds 38"));
  const i128 v = n.value();
  if (n.scale() == target) return n;
  if (n.scale() < target) {
    i128 out;
    if (__builtin_mul_overflow(v, pow10_i128(target - n.scale()), &out)) return overflow();
    return TdsNumeric::new_with_scale(out, target);
  }
  const unsigned diff = n.scale() - target;
  if (diff > 38) return overflow();
  const i128 d = pow10_i128(diff);
  i128 adjusted;
  if (v >= 0 ? __builtin_add_overflow(v, d / 2, &adjusted) : __builtin_sub_overflow(v, d / 2, &adjusted)) {
    return overflow();
  }
  return TdsNumeric::new_with_scale(adjusted / d, target);
}

TdsStatus encode_text_declared(const std::string& s, const TdsTypeInfo& declared, const VarLenContext& c, Bytes& out) {
  Bytes encoded;
  const bool unicode = c.type == V::NText || c.type == V::NVarchar || c.type == V::NChar;
  if (unicode) {
    ONDREL_ASSIGN_OR_RETURN(auto u, utf16_of(s));
    encoded = std::move(u);
  } else {
    if (!c.collation) return fail(TdsError::protocol("string column missing collation"));
    ONDREL_ASSIGN_OR_RETURN(auto enc, c.collation->encoding());
    ONDREL_ASSIGN_OR_RETURN(auto bytes, encode_codepage(enc == TextEncoding::Utf16Le ? TextEncoding::Utf16Le : enc, s));
    encoded = std::move(bytes);
  }
  if (c.type == V::Text || c.type == V::NText) {
    if (encoded.size() > 0xFFFFFFFFull) return fail(TdsError::protocol("text value does not fit a u32 length"));
    out.push_back(16);
    out.insert(out.end(), 24, 0);
    put_u32(out, static_cast<std::uint32_t>(encoded.size()));
    put_bytes(out, encoded);
    return {};
  }
  if (c.type != V::NText && encoded.size() > c.len) {
    return fail(TdsError::bulk_input("Encoded string length " + std::to_string(encoded.size()) +
                                     " exceed column limit " + std::to_string(c.len)));
  }
  (void)declared;
  if (c.len > 0xFFFE) return put_plp(out, encoded);
  put_u16(out, static_cast<std::uint16_t>(encoded.size()));
  put_bytes(out, encoded);
  return {};
}

TdsStatus encode_declared(const TdsColumnData& v, Bytes& out, const TdsTypeInfo& declared) {
  if (const auto* s = declared.sized(); s != nullptr && s->type == V::SSVariant) return encode_sql_variant(out, v);
  const auto mismatch = [&] { return fail(type_mismatch(declared, v)); };
  const auto* fixed = declared.fixed();
  const auto* sized = declared.sized();
  const auto* prec = declared.precision();
  const auto& val = v.value();
  const bool null = v.is_null();
  const auto is = [&](V t) { return sized != nullptr && sized->type == t; };
  const auto isf = [&](F t) { return fixed != nullptr && *fixed == t; };
  if (fixed != nullptr && null) return mismatch();

  switch (v.kind()) {
    case ColumnKind::U8:
    case ColumnKind::I16:
    case ColumnKind::I32:
    case ColumnKind::I64: {
      static constexpr F fixed_for[] = {F::Int1, F::Int2, F::Int4, F::Int8};
      static constexpr std::uint8_t size_for[] = {1, 2, 4, 8};
      const int k = static_cast<int>(v.kind());
      if (!isf(fixed_for[k]) && !is(V::Intn)) return mismatch();
      if (is(V::Intn)) {
        if (null) {
          out.push_back(0);
          return {};
        }
        out.push_back(size_for[k]);
      }
      std::uint64_t bits = 0;
      std::visit([&](const auto& x) {
        using T = std::decay_t<decltype(x)>;
        if constexpr (std::is_integral_v<T> && !std::is_same_v<T, bool>) bits = static_cast<std::uint64_t>(x);
      }, val);
      for (int i = 0; i < size_for[k]; ++i) out.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
      return {};
    }
    case ColumnKind::F32: {
      if (!isf(F::Float4) && !is(V::Floatn)) return mismatch();
      if (is(V::Floatn)) {
        if (null) { out.push_back(0); return {}; }
        out.push_back(4);
      }
      std::uint32_t b;
      const float f = std::get<float>(val);
      std::memcpy(&b, &f, 4);
      put_u32(out, b);
      return {};
    }
    case ColumnKind::F64: {
      if (isf(F::Money4)) return encode_money_f64(out, 4, std::get<double>(val), false);
      if (isf(F::Money)) return encode_money_f64(out, 8, std::get<double>(val), false);
      if (is(V::Money)) {
        if (null) { out.push_back(0); return {}; }
        return encode_money_f64(out, sized->len, std::get<double>(val), true);
      }
      if (!isf(F::Float8) && !is(V::Floatn)) return mismatch();
      if (is(V::Floatn)) {
        if (null) { out.push_back(0); return {}; }
        out.push_back(8);
      }
      std::uint64_t b;
      const double d = std::get<double>(val);
      std::memcpy(&b, &d, 8);
      put_u64(out, b);
      return {};
    }
    case ColumnKind::Bit:
      if (isf(F::Bit)) { out.push_back(std::get<bool>(val) ? 1 : 0); return {}; }
      if (!is(V::Bitn)) return mismatch();
      if (null) { out.push_back(0); return {}; }
      out.insert(out.end(), {1, static_cast<std::uint8_t>(std::get<bool>(val) ? 1 : 0)});
      return {};
    case ColumnKind::String: {
      if (!(is(V::Text) || is(V::NText) || is(V::BigVarChar) || is(V::BigChar) || is(V::NVarchar) || is(V::NChar))) {
        return mismatch();
      }
      if (null) {
        if (is(V::Text) || is(V::NText)) out.push_back(0);
        else if (sized->len > 0xFFFE) put_u64(out, 0xFFFFFFFFFFFFFFFFull);
        else put_u16(out, 0xFFFF);
        return {};
      }
      return encode_text_declared(std::get<std::string>(val), declared, *sized, out);
    }
    case ColumnKind::Guid:
      if (!is(V::Guid)) return mismatch();
      if (null) { out.push_back(0); return {}; }
      out.push_back(16);
      put_guid(out, std::get<Guid>(val));
      return {};
    case ColumnKind::Binary: {
      if (!is(V::BigVarBin) && !is(V::BigBinary)) return mismatch();
      if (null) {
        if (sized->len > 0xFFFE) put_u64(out, 0xFFFFFFFFFFFFFFFFull);
        else put_u16(out, 0xFFFF);
        return {};
      }
      const auto& b = std::get<Bytes>(val);
      if (b.size() > sized->len) {
        return fail(TdsError::bulk_input("Binary length " + std::to_string(b.size()) + " exceed column limit " +
                                         std::to_string(sized->len)));
      }
      if (sized->len > 0xFFFE) return put_plp(out, b);
      put_u16(out, static_cast<std::uint16_t>(b.size()));
      put_bytes(out, b);
      return {};
    }
    case ColumnKind::Numeric: {
      if (isf(F::Money4)) return encode_money_numeric(out, 4, std::get<TdsNumeric>(val), false);
      if (isf(F::Money)) return encode_money_numeric(out, 8, std::get<TdsNumeric>(val), false);
      if (is(V::Money)) {
        if (null) { out.push_back(0); return {}; }
        return encode_money_numeric(out, sized->len, std::get<TdsNumeric>(val), true);
      }
      if (prec == nullptr || (prec->ty != V::Decimaln && prec->ty != V::Numericn)) return mismatch();
      if (null) { out.push_back(0); return {}; }
      ONDREL_ASSIGN_OR_RETURN(auto scaled, rescale(std::get<TdsNumeric>(val), prec->scale));
      scaled.encode(out);
      return {};
    }
    case ColumnKind::Xml:
      if (declared.xml() == nullptr) return mismatch();
      if (null) { put_u64(out, 0xFFFFFFFFFFFFFFFFull); return {}; }
      return encode_xml(std::get<XmlData>(val), out);
    case ColumnKind::DateTime:
      if (isf(F::Datetime)) { std::get<DateTime>(val).encode(out); return {}; }
      if (!is(V::Datetimen)) return mismatch();
      if (null) { out.push_back(0); return {}; }
      out.push_back(8);
      std::get<DateTime>(val).encode(out);
      return {};
    case ColumnKind::SmallDateTime:
      if (isf(F::Datetime4)) { std::get<SmallDateTime>(val).encode(out); return {}; }
      if (!is(V::Datetimen)) return mismatch();
      if (null) { out.push_back(0); return {}; }
      out.push_back(4);
      std::get<SmallDateTime>(val).encode(out);
      return {};
    case ColumnKind::Time: {
      if (!is(V::Timen)) return mismatch();
      if (null) { out.push_back(0); return {}; }
      const auto& t = std::get<Time>(val);
      ONDREL_ASSIGN_OR_RETURN(auto len, t.encoded_len());
      out.push_back(len);
      return t.encode(out);
    }
    case ColumnKind::Date:
      if (!is(V::Daten)) return mismatch();
      if (null) { out.push_back(0); return {}; }
      out.push_back(3);
      return std::get<Date>(val).encode(out);
    case ColumnKind::DateTime2: {
      if (is(V::Datetimen)) {
        if (null) { out.push_back(0); return {}; }
        ONDREL_ASSIGN_OR_RETURN(auto dt, std::get<DateTime2>(val).to_datetime());
        out.push_back(8);
        dt.encode(out);
        return {};
      }
      if (!is(V::Datetime2)) return mismatch();
      if (null) { out.push_back(0); return {}; }
      DateTime2 d = std::get<DateTime2>(val);
      const auto target = static_cast<std::uint8_t>(sized->len);
      if (d.time.scale != target) {
        const double scaled = std::trunc(static_cast<double>(d.time.increments) *
                                         std::pow(10.0, static_cast<double>(target) - d.time.scale));
        d.time.increments = scaled >= 18446744073709551615.0 ? std::numeric_limits<std::uint64_t>::max()
                            : scaled <= 0 ? 0 : static_cast<std::uint64_t>(scaled);
        d.time.scale = target;
      }
      ONDREL_ASSIGN_OR_RETURN(auto len, d.time.encoded_len());
      out.push_back(static_cast<std::uint8_t>(len + 3));
      return d.encode(out);
    }
    case ColumnKind::DateTimeOffset: {
      if (!is(V::DatetimeOffsetn)) return mismatch();
      if (null) { out.push_back(0); return {}; }
      const auto& d = std::get<DateTimeOffset>(val);
      ONDREL_ASSIGN_OR_RETURN(auto len, d.datetime2.time.encoded_len());
      out.push_back(static_cast<std::uint8_t>(len + 5));
      return d.encode(out);
    }
  }
  return mismatch();
}

}  // namespace

std::string sql_type_declaration(const TdsColumnData& v) {
  switch (v.kind()) {
    case ColumnKind::U8: return "tinyint";
    case ColumnKind::I16: return "smallint";
    case ColumnKind::I32: return "int";
    case ColumnKind::I64: return "bigint";
    case ColumnKind::F32: return "float(24)";
    case ColumnKind::F64: return "float(53)";
    case ColumnKind::Bit: return "bit";
    case ColumnKind::String: {
      const auto* s = v.get<std::string>();
      // Anything longer than 4000 bytes is nvarchar(max); ntext takes no length, so there is no
      // ntext(max) to declare.
      return s == nullptr || s->size() <= kMaxString ? "nvarchar(4000)" : "nvarchar(max)";
    }
    case ColumnKind::Guid: return "uniqueidentifier";
    case ColumnKind::Binary: {
      const auto* b = v.get<Bytes>();
      return b != nullptr && b->size() <= kMaxBinary ? "varbinary(8000)" : "varbinary(max)";
    }
    case ColumnKind::Numeric: {
      const auto* n = v.get<TdsNumeric>();
      if (n == nullptr) return "numeric";
      return "numeric(" + std::to_string(n->precision()) + "," + std::to_string(n->scale()) + ")";
    }
    case ColumnKind::Xml: return "xml";
    case ColumnKind::DateTime: return "datetime";
    case ColumnKind::SmallDateTime: return "smalldatetime";
    case ColumnKind::Time: return "time";
    case ColumnKind::Date: return "date";
    case ColumnKind::DateTime2: return "datetime2";
    case ColumnKind::DateTimeOffset: return "datetimeoffset";
  }
  return "";
}

TdsStatus encode_xml(const XmlData& xml, Bytes& out) {
  ONDREL_ASSIGN_OR_RETURN(auto u, utf16_of(xml.data));
  if (u.size() / 2 >= (std::size_t{1} << 31)) return fail(TdsError::protocol("xml payload byte length overflows u32"));
  return put_plp(out, u);
}

TdsStatus encode_column(const TdsColumnData& value, Bytes& out, const TdsTypeInfo* declared) {
  return declared == nullptr ? encode_self(value, out) : encode_declared(value, out, *declared);
}

TdsStatus encode_sql_variant(Bytes& out, const TdsColumnData& v) {
  if (v.is_null()) {
    put_u32(out, 0);
    return {};
  }
  Bytes b;
  const auto& val = v.value();
  const auto simple = [&](std::uint8_t type) {
    b.push_back(type);
    b.push_back(0);
  };
  switch (v.kind()) {
    case ColumnKind::U8: simple(0x30); b.push_back(std::get<std::uint8_t>(val)); break;
    case ColumnKind::I16: simple(0x34); put_u16(b, static_cast<std::uint16_t>(std::get<std::int16_t>(val))); break;
    case ColumnKind::I32: simple(0x38); put_u32(b, static_cast<std::uint32_t>(std::get<std::int32_t>(val))); break;
    case ColumnKind::I64: simple(0x7F); put_u64(b, static_cast<std::uint64_t>(std::get<std::int64_t>(val))); break;
    case ColumnKind::F32: { simple(0x3B); std::uint32_t x; float f = std::get<float>(val); std::memcpy(&x, &f, 4); put_u32(b, x); break; }
    case ColumnKind::F64: { simple(0x3E); std::uint64_t x; double d = std::get<double>(val); std::memcpy(&x, &d, 8); put_u64(b, x); break; }
    case ColumnKind::Bit: simple(0x32); b.push_back(std::get<bool>(val) ? 1 : 0); break;
    case ColumnKind::String: {
      ONDREL_ASSIGN_OR_RETURN(auto u, utf16_of(std::get<std::string>(val)));
      if (u.size() > 8000) {
        return fail(TdsError::conversion("sql_variant: string of " + std::to_string(u.size()) +
                                         " bytes exceeds the 8000 byte limit"));
      }
      b.insert(b.end(), {0xE7, 7, 0, 0, 0, 0, 0, 0x40, 0x1F});
      put_bytes(b, u);
      break;
    }
    case ColumnKind::Guid: simple(0x24); put_guid(b, std::get<Guid>(val)); break;
    case ColumnKind::Binary: {
      const auto& bytes = std::get<Bytes>(val);
      if (bytes.size() > 8000) {
        return fail(TdsError::conversion("sql_variant: binary of " + std::to_string(bytes.size()) + " bytes exceeds the 8000 byte limit"));
      }
      b.insert(b.end(), {0xA5, 2, 0x40, 0x1F});
      put_bytes(b, bytes);
      break;
    }
    case ColumnKind::Numeric: {
      const auto& n = std::get<TdsNumeric>(val);
      b.insert(b.end(), {0x6C, 2, n.precision(), n.scale()});
      Bytes enc;
      n.encode(enc);
      b.insert(b.end(), enc.begin() + 1, enc.end());
      break;
    }
    case ColumnKind::Xml: return fail(TdsError::conversion("sql_variant: xml is not a valid sql_variant base type"));
    case ColumnKind::DateTime: simple(0x3D); std::get<DateTime>(val).encode(b); break;
    case ColumnKind::SmallDateTime: simple(0x3A); std::get<SmallDateTime>(val).encode(b); break;
    case ColumnKind::Time: {
      const auto& t = std::get<Time>(val);
      b.insert(b.end(), {0x29, 1, t.scale});
      ONDREL_RETURN_IF_ERROR(t.encode(b));
      break;
    }
    case ColumnKind::Date: {
      simple(0x28);
      ONDREL_RETURN_IF_ERROR(std::get<Date>(val).encode(b));
      break;
    }
    case ColumnKind::DateTime2: {
      const auto& d = std::get<DateTime2>(val);
      b.insert(b.end(), {0x2A, 1, d.time.scale});
      ONDREL_RETURN_IF_ERROR(d.encode(b));
      break;
    }
    case ColumnKind::DateTimeOffset: {
      const auto& d = std::get<DateTimeOffset>(val);
      b.insert(b.end(), {0x2B, 1, d.datetime2.time.scale});
      ONDREL_RETURN_IF_ERROR(d.encode(b));
      break;
    }
  }
  put_u32(out, static_cast<std::uint32_t>(b.size()));
  put_bytes(out, b);
  return {};
}

}  // namespace quorvane
