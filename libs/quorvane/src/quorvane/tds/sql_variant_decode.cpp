#include "quorvane/tds/column_data.hpp"
#include "quorvane/tds/utf16.hpp"

namespace quorvane {
namespace {

using V = TdsVarLenType;

[[noreturn]] void variant_error(const std::string& text) { throw_protocol("sql_variant: " + text); }

unsigned expected_props(V t) {
  switch (t) {
    case V::Guid: case V::Daten: return 0;
    case V::Timen: case V::Datetime2: case V::DatetimeOffsetn: return 1;
    case V::Decimaln: case V::Numericn: case V::BigVarBin: case V::BigBinary: return 2;
    case V::BigVarChar: case V::BigChar: case V::NVarchar: case V::NChar: return 7;
    default: return 0xFF;
  }
}

void expect_len(std::size_t v, std::size_t want) {
  if (v != want) variant_error("expected value length " + std::to_string(want) + ", got " + std::to_string(v));
}

}  // namespace

TdsColumnData decode_sql_variant(WireReader& r) {
  const std::uint32_t total = r.u32();
  if (total == 0) return TdsColumnData::null(ColumnKind::String);
  if (total == 1) variant_error("invalid total length 1");
  const std::uint8_t base = r.u8();
  const std::uint8_t props = r.u8();
  if (total < props + 2u) {
    variant_error("total length " + std::to_string(total) + " too small for " + std::to_string(props) +
                  " property bytes");
  }
  const std::size_t v = total - props - 2u;
  if (v > 8000) variant_error("value length " + std::to_string(v) + " exceeds the maximum");
  if (auto f = fixed_len_type(base)) {
    if (props != 0) variant_error("fixed base type " + std::string(type_name(*f)) + " must not carry property bytes");
    return decode_fixed_len(r, *f);
  }
  const auto t = var_len_type(base);
  if (!t) {
    std::string hex = hex_lower(base);
    if (hex.size() < 2) hex.insert(hex.begin(), '0');
    variant_error("unknown base type 0x" + hex);
  }
  const unsigned want = expected_props(*t);
  if (want == 0xFF) variant_error("unsupported base type " + std::string(type_name(*t)));
  if (props != want) {
    variant_error("expected " + std::to_string(want) + " property byte(s), got " + std::to_string(props));
  }
  switch (*t) {
    case V::Guid: {
      expect_len(v, 16);
      const auto* b = r.take(16);
      return TdsColumnData::guid(
          Guid{b[3], b[2], b[1], b[0], b[5], b[4], b[7], b[6], b[8], b[9], b[10], b[11], b[12], b[13], b[14], b[15]});
    }
    case V::Daten: {
      expect_len(v, 3);
      const auto* p = r.take(3);
      return TdsColumnData::date(Date{std::uint32_t{p[0]} | (std::uint32_t{p[1]} << 8) | (std::uint32_t{p[2]} << 16)});
    }
    case V::Timen: {
      const std::uint8_t scale = r.u8();
      return TdsColumnData::time(read_time(r, scale, v));
    }
    case V::Datetime2: {
      const std::uint8_t scale = r.u8();
      if (v < 3) variant_error("datetime2 value too short");
      return TdsColumnData::datetime2(read_datetime2(r, scale, v - 3));
    }
    case V::DatetimeOffsetn: {
      const std::uint8_t scale = r.u8();
      if (v < 5) variant_error("datetimeoffset value too short");
      if (v - 5 >= 256) variant_error("datetimeoffset time length too large");
      return TdsColumnData::datetimeoffset(read_datetimeoffset(r, scale, v - 5));
    }
    case V::Decimaln:
    case V::Numericn: {
      r.u8();  // precision, not needed to read the value
      const std::uint8_t scale = r.u8();
      if (v == 0) variant_error("empty numeric value");
      if (scale > kMaxNumericScale) variant_error("invalid numeric scale " + std::to_string(scale));
      const std::uint8_t sign = r.u8();
      if (sign > 1) variant_error("invalid numeric sign");
      const std::size_t mlen = v - 1;
      if (mlen != 4 && mlen != 8 && mlen != 12 && mlen != 16) {
        variant_error("invalid numeric magnitude length " + std::to_string(mlen));
      }
      const auto* p = r.take(mlen);
      u128 m = 0;
      for (std::size_t i = mlen; i-- > 0;) m = (m << 8) | p[i];
      if (m >> 127 != 0) variant_error("numeric magnitude out of range");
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
      auto enc = c.encoding();
      if (!enc) throw_error(enc.error());
      auto text = decode_codepage(*enc, bytes);
      if (!text) {
        if (text.error().message == "invalid sequence") throw_error(TdsError::encoding("sql_variant: invalid sequence"));
        throw_error(text.error());
      }
      return TdsColumnData::string(std::move(*text));
    }
    default: {  // NVarchar, NChar
      r.take(5);
      r.u16();
      const auto bytes = r.span(v);
      if (v % 2 != 0) variant_error("invalid nchar length");
      auto text = decode_utf16le(bytes, Utf16Mode::Strict);
      if (!text) throw_error(TdsError::utf16());
      return TdsColumnData::string(std::move(*text));
    }
  }
}

}  // namespace quorvane
