#include "quorvane/tds/column_data.hpp"
#include "quorvane/tds/utf16.hpp"

namespace quorvane {
namespace {

using V = TdsVarLenType;

// Records the refusal on the reader; the value returned with it is never looked at.
TdsColumnData variant_error(WireReader& r, const std::string& text) {
  r.fail_protocol("sql_variant: " + text);
  return TdsColumnData::null(ColumnKind::String);
}

unsigned expected_props(V t) {
  switch (t) {
    case V::Guid: case V::Daten: return 0;
    case V::Timen: case V::Datetime2: case V::DatetimeOffsetn: return 1;
    case V::Decimaln: case V::Numericn: case V::BigVarBin: case V::BigBinary: return 2;
    case V::BigVarChar: case V::BigChar: case V::NVarchar: case V::NChar: return 7;
    default: return 0xFF;
  }
}

bool expect_len(WireReader& r, std::size_t v, std::size_t want) {
  if (v == want) return true;
  variant_error(r, "expected value length " + std::to_string(want) + ", got " + std::to_string(v));
  return false;
}

}  // namespace

TdsColumnData decode_sql_variant(WireReader& r) {
  const std::uint32_t total = r.u32();
  if (total == 0) return TdsColumnData::null(ColumnKind::String);
  if (total == 1) return variant_error(r, "invalid total length 1");
  const std::uint8_t base = r.u8();
  const std::uint8_t props = r.u8();
  if (total < props + 2u) {
    return variant_error(r, "total length " + std::to_string(total) + " too small for " + std::to_string(props) +
                  " property bytes");
  }
  const std::size_t v = total - props - 2u;
  if (v > 8000) return variant_error(r, "value length " + std::to_string(v) + " exceeds the maximum");
  if (auto f = fixed_len_type(base)) {
    if (props != 0) return variant_error(r, "fixed base type " + std::string(type_name(*f)) + " must not carry property bytes");
    return decode_fixed_len(r, *f);
  }
  const auto t = var_len_type(base);
  if (!t) {
    std::string hex = hex_lower(base);
    if (hex.size() < 2) hex.insert(hex.begin(), '0');
    return variant_error(r, "unknown base type 0x" + hex);
  }
  const unsigned want = expected_props(*t);
  if (want == 0xFF) return variant_error(r, "unsupported base type " + std::string(type_name(*t)));
  if (props != want) {
    return variant_error(r, "expected " + std::to_string(want) + " property byte(s), got " + std::to_string(props));
  }
  switch (*t) {
    case V::Guid: {
      if (!expect_len(r, v, 16)) return TdsColumnData::null(ColumnKind::Guid);
      // The whole response is here and holds fewer bytes than the value announced.
      if (!r.streaming() && r.remaining() < 16) return variant_error(r, "short guid");
      const auto b = r.array<16>();
      return TdsColumnData::guid(
          Guid{b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]});
    }
    case V::Daten: {
      if (!expect_len(r, v, 3)) return TdsColumnData::null(ColumnKind::Date);
      const auto p = r.array<3>();
      return TdsColumnData::date(Date{std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16)});
    }
    case V::Timen: {
      const std::uint8_t scale = r.u8();
      return TdsColumnData::time(read_time(r, scale, v));
    }
    case V::Datetime2: {
      const std::uint8_t scale = r.u8();
      if (v < 3) return variant_error(r, "datetime2 value too short");
      return TdsColumnData::datetime2(read_datetime2(r, scale, v - 3));
    }
    case V::DatetimeOffsetn: {
      const std::uint8_t scale = r.u8();
      if (v < 5) return variant_error(r, "datetimeoffset value too short");
      if (v - 5 >= 256) return variant_error(r, "datetimeoffset time length too large");
      return TdsColumnData::datetimeoffset(read_datetimeoffset(r, scale, v - 5));
    }
    case V::Decimaln:
    case V::Numericn: {
      r.u8();  // precision, not needed to read the value
      const std::uint8_t scale = r.u8();
      if (v == 0) return variant_error(r, "empty numeric value");
      if (scale > kMaxNumericScale) return variant_error(r, "invalid numeric scale " + std::to_string(scale));
      const std::uint8_t sign = r.u8();
      if (sign > 1) return variant_error(r, "invalid numeric sign");
      const std::size_t mlen = v - 1;
      if (mlen != 4 && mlen != 8 && mlen != 12 && mlen != 16) {
        return variant_error(r, "invalid numeric magnitude length " + std::to_string(mlen));
      }
      const auto p = r.span(mlen);
      if (!r.ok()) return TdsColumnData::null(ColumnKind::Numeric);  // the reader holds the failure
      u128 m = 0;
      for (std::size_t i = mlen; i-- > 0;) m = (m << 8) | p[i];
      if (m >> 127 != 0) return variant_error(r, "numeric magnitude out of range");
      const i128 value = sign == 1 ? static_cast<i128>(m) : -static_cast<i128>(m);
      return TdsColumnData::numeric(TdsNumeric::new_with_scale(value, scale));
    }
    case V::BigVarBin:
    case V::BigBinary:
      r.u16();
      return TdsColumnData::binary(r.bytes(v));
    case V::BigVarChar:
    case V::BigChar: {
      Collation c;
      c.info = r.u32();
      c.sort_id = r.u8();
      r.u16();
      const auto bytes = r.span(v);
      if (!r.ok()) return TdsColumnData::null(ColumnKind::String);  // the reader holds the failure
      auto enc = c.encoding();
      if (!enc) {
        r.fail(std::move(enc).error());
        return TdsColumnData::null(ColumnKind::String);
      }
      auto text = decode_codepage(*enc, bytes);
      if (!text) {
        if (text.error().message == "invalid sequence") {
          r.fail(TdsError::encoding("sql_variant: invalid sequence"));
        } else {
          r.fail(std::move(text).error());
        }
        return TdsColumnData::null(ColumnKind::String);
      }
      return TdsColumnData::string(std::move(*text));
    }
    default: {  // NVarchar, NChar
      r.skip(5);
      r.u16();
      const auto bytes = r.span(v);
      if (v % 2 != 0) return variant_error(r, "invalid nchar length");
      if (!r.ok()) return TdsColumnData::null(ColumnKind::String);  // the reader holds the failure
      auto text = decode_utf16le(bytes, Utf16Mode::Strict);
      if (!text) {
        r.fail(TdsError::utf16());
        return TdsColumnData::null(ColumnKind::String);
      }
      return TdsColumnData::string(std::move(*text));
    }
  }
}

}  // namespace quorvane
