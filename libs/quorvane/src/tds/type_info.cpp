#include "quorvane/tds/type_info.hpp"

#include <algorithm>

#include "base/status_macros.hpp"
#include "quorvane/tds/utf16.hpp"
#include "quorvane/tds/wire_strings.hpp"

namespace quorvane {

std::optional<TdsFixedLenType> fixed_len_type(std::uint8_t code) {
  switch (code) {
    case 0x1F: case 0x30: case 0x32: case 0x34: case 0x38: case 0x3A:
    case 0x3B: case 0x3C: case 0x3D: case 0x3E: case 0x7A: case 0x7F:
      return static_cast<TdsFixedLenType>(code);
    default:
      return std::nullopt;
  }
}

std::optional<TdsVarLenType> var_len_type(std::uint8_t code) {
  switch (code) {
    case 0x24: case 0x26: case 0x68: case 0x6A: case 0x6C: case 0x6D: case 0x6E: case 0x6F:
    case 0x28: case 0x29: case 0x2A: case 0x2B: case 0xA5: case 0xA7: case 0xAD: case 0xAF:
    case 0xE7: case 0xEF: case 0xF1: case 0xF0: case 0x23: case 0x22: case 0x63: case 0x62:
      return static_cast<TdsVarLenType>(code);
    default:
      return std::nullopt;
  }
}

std::string_view type_name(TdsFixedLenType t) {
  switch (t) {
    case TdsFixedLenType::Null: return "Null";
    case TdsFixedLenType::Int1: return "Int1";
    case TdsFixedLenType::Bit: return "Bit";
    case TdsFixedLenType::Int2: return "Int2";
    case TdsFixedLenType::Int4: return "Int4";
    case TdsFixedLenType::Datetime4: return "Datetime4";
    case TdsFixedLenType::Float4: return "Float4";
    case TdsFixedLenType::Money: return "Money";
    case TdsFixedLenType::Datetime: return "Datetime";
    case TdsFixedLenType::Float8: return "Float8";
    case TdsFixedLenType::Money4: return "Money4";
    case TdsFixedLenType::Int8: return "Int8";
  }
  return "";
}

std::string_view type_name(TdsVarLenType t) {
  switch (t) {
    case TdsVarLenType::Guid: return "Guid";
    case TdsVarLenType::Intn: return "Intn";
    case TdsVarLenType::Bitn: return "Bitn";
    case TdsVarLenType::Decimaln: return "Decimaln";
    case TdsVarLenType::Numericn: return "Numericn";
    case TdsVarLenType::Floatn: return "Floatn";
    case TdsVarLenType::Money: return "Money";
    case TdsVarLenType::Datetimen: return "Datetimen";
    case TdsVarLenType::Daten: return "Daten";
    case TdsVarLenType::Timen: return "Timen";
    case TdsVarLenType::Datetime2: return "Datetime2";
    case TdsVarLenType::DatetimeOffsetn: return "DatetimeOffsetn";
    case TdsVarLenType::BigVarBin: return "BigVarBin";
    case TdsVarLenType::BigVarChar: return "BigVarChar";
    case TdsVarLenType::BigBinary: return "BigBinary";
    case TdsVarLenType::BigChar: return "BigChar";
    case TdsVarLenType::NVarchar: return "NVarchar";
    case TdsVarLenType::NChar: return "NChar";
    case TdsVarLenType::Xml: return "Xml";
    case TdsVarLenType::Udt: return "Udt";
    case TdsVarLenType::Text: return "Text";
    case TdsVarLenType::Image: return "Image";
    case TdsVarLenType::NText: return "NText";
    case TdsVarLenType::SSVariant: return "SSVariant";
  }
  return "";
}

static bool has_collation(TdsVarLenType t) {
  switch (t) {
    case TdsVarLenType::Text: case TdsVarLenType::NText: case TdsVarLenType::BigVarChar:
    case TdsVarLenType::BigChar: case TdsVarLenType::NVarchar: case TdsVarLenType::NChar:
      return true;
    default:
      return false;
  }
}

static bool is_lob(TdsVarLenType t) {
  return t == TdsVarLenType::Image || t == TdsVarLenType::Text || t == TdsVarLenType::NText;
}

TdsTypeInfo TdsTypeInfo::decode(WireReader& r) {
  const std::uint8_t code = r.u8();
  if (auto f = fixed_len_type(code)) return TdsTypeInfo(*f);
  const auto v = var_len_type(code);
  if (!v) {
    r.fail_protocol("invalid or unsupported column type: " + std::to_string(code));
    return TdsTypeInfo(TdsFixedLenType::Null);
  }
  switch (*v) {
    case TdsVarLenType::Udt: {
      UdtInfo u;
      u.max_byte_size = r.u16();
      u.db_name = read_b_varchar(r);
      u.schema_name = read_b_varchar(r);
      u.type_name = read_b_varchar(r);
      u.assembly_qualified_name = read_us_varchar(r);
      return TdsTypeInfo(std::move(u));
    }
    case TdsVarLenType::Xml: {
      XmlTypeInfo x;
      if (r.u8() == 1) {
        auto schema = std::make_shared<XmlSchema>();
        schema->db_name = read_b_varchar(r);
        schema->owner = read_b_varchar(r);
        schema->collection = read_us_varchar(r);
        x.schema = std::move(schema);
      }
      return TdsTypeInfo(std::move(x));
    }
    default:
      break;
  }
  std::size_t len;
  switch (*v) {
    case TdsVarLenType::Daten: len = 3; break;
    case TdsVarLenType::BigVarBin: case TdsVarLenType::BigVarChar: case TdsVarLenType::BigBinary:
    case TdsVarLenType::BigChar: case TdsVarLenType::NVarchar: case TdsVarLenType::NChar:
      len = r.u16();
      break;
    case TdsVarLenType::Text: case TdsVarLenType::Image: case TdsVarLenType::NText: case TdsVarLenType::SSVariant:
      len = r.u32();
      break;
    default:
      len = r.u8();
      break;
  }
  std::optional<Collation> collation;
  if (has_collation(*v)) {
    Collation c;
    c.info = r.u32();
    c.sort_id = r.u8();
    collation = c;
  }
  if (*v == TdsVarLenType::Decimaln || *v == TdsVarLenType::Numericn) {
    const std::uint8_t precision = r.u8();
    const std::uint8_t scale = r.u8();
    if (precision > 38 || scale > precision) {
      r.fail_protocol("decimal/numeric: invalid precision " + std::to_string(precision) + " / scale " +
                      std::to_string(scale));
    }
    return TdsTypeInfo(VarLenPrecision{*v, len, precision, scale});
  }
  return TdsTypeInfo(VarLenContext{*v, len, collation});
}

TdsStatus encode_var_len_context(const VarLenContext& c, Bytes& out) {
  out.push_back(static_cast<std::uint8_t>(c.type));
  switch (c.type) {
    case TdsVarLenType::Image: case TdsVarLenType::Text: case TdsVarLenType::NText: case TdsVarLenType::SSVariant:
      put_u32(out, static_cast<std::uint32_t>(c.len));
      break;
    case TdsVarLenType::BigVarBin: case TdsVarLenType::BigVarChar: case TdsVarLenType::BigBinary:
    case TdsVarLenType::BigChar: case TdsVarLenType::NVarchar: case TdsVarLenType::NChar:
      put_u16(out, static_cast<std::uint16_t>(c.len));
      break;
    case TdsVarLenType::Daten: case TdsVarLenType::Xml:
      break;
    case TdsVarLenType::Udt:
      return fail(TdsError::protocol("encoding a Udt var-len context is not supported"));
    default:
      out.push_back(static_cast<std::uint8_t>(c.len));
      break;
  }
  if (c.collation) {
    put_u32(out, c.collation->info);
    out.push_back(c.collation->sort_id);
  }
  return {};
}

TdsStatus TdsTypeInfo::encode(Bytes& out) const {
  if (const auto* f = fixed()) {
    out.push_back(static_cast<std::uint8_t>(*f));
    return {};
  }
  if (const auto* s = sized()) return encode_var_len_context(*s, out);
  if (const auto* p = precision()) {
    out.push_back(static_cast<std::uint8_t>(p->ty));
    out.push_back(static_cast<std::uint8_t>(p->size));
    out.push_back(p->precision);
    out.push_back(p->scale);
    return {};
  }
  if (const auto* x = xml()) {
    out.push_back(0xF1);
    if (!x->schema) {
      out.push_back(0);
      return {};
    }
    out.push_back(1);
    ONDREL_RETURN_IF_ERROR(write_b_varchar(out, x->schema->db_name));
    ONDREL_RETURN_IF_ERROR(write_b_varchar(out, x->schema->owner));
    return write_us_varchar(out, x->schema->collection);
  }
  const auto* u = udt();
  out.push_back(0xF0);
  put_u16(out, u->max_byte_size);
  ONDREL_RETURN_IF_ERROR(write_b_varchar(out, u->db_name));
  ONDREL_RETURN_IF_ERROR(write_b_varchar(out, u->schema_name));
  ONDREL_RETURN_IF_ERROR(write_b_varchar(out, u->type_name));
  return write_us_varchar(out, u->assembly_qualified_name);
}

std::string TdsTypeInfo::debug() const {
  if (const auto* f = fixed()) return "FixedLen(" + std::string(type_name(*f)) + ")";
  if (const auto* s = sized()) {
    std::string text = "VarLenSized(VarLenContext { type: " + std::string(type_name(s->type)) +
                       ", len: " + std::to_string(s->len) + ", collation: ";
    text += s->collation ? "Some(Collation { info: " + std::to_string(s->collation->info) +
                               ", sort_id: " + std::to_string(s->collation->sort_id) + " })"
                         : std::string("None");
    return text + " })";
  }
  if (const auto* p = precision()) {
    return "VarLenSizedPrecision { ty: " + std::string(type_name(p->ty)) + ", size: " + std::to_string(p->size) +
           ", precision: " + std::to_string(p->precision) + ", scale: " + std::to_string(p->scale) + " }";
  }
  if (xml()) return "Xml { schema: " + std::string(xml()->schema ? "Some(..)" : "None") + ", size: 18446744073709551614 }";
  return "Udt(UdtInfo { type_name: " + udt()->type_name + " })";
}

BaseMetaDataColumn BaseMetaDataColumn::decode(WireReader& r) {
  BaseMetaDataColumn c;
  r.u32();  // user type, not kept
  c.flags = r.u16() & kColumnFlagMask;
  c.ty = TdsTypeInfo::decode(r);
  if (const auto* s = c.ty.sized(); s != nullptr && is_lob(s->type)) {
    const std::uint8_t parts = r.u8();
    for (unsigned i = 0; i < parts && r.ok(); ++i) read_us_varchar(r);
  }
  return c;
}

TdsStatus BaseMetaDataColumn::encode(Bytes& out) const {
  put_u16(out, flags);
  ONDREL_RETURN_IF_ERROR(ty.encode(out));
  if (const auto* s = ty.sized(); s != nullptr && is_lob(s->type)) {
    const std::string_view name = table_name ? std::string_view(*table_name) : std::string_view();
    const auto units = utf16_length(name);
    if (!units) return fail(TdsError::utf8());
    if (*units > 65535) {
      return fail(TdsError::bulk_input("table name is too long (" + std::to_string(*units) +
                                       " UTF-16 code units, max 65535)"));
    }
    put_u16(out, static_cast<std::uint16_t>(*units));
    append_utf16le(out, name);
  }
  return {};
}

TokenColMetaData TokenColMetaData::decode(WireReader& r) {
  TokenColMetaData meta;
  const std::uint16_t count = r.u16();
  if (count == 0xFFFF) return meta;
  // A column takes at least 8 bytes on the wire: reserve no more than the bytes at hand can hold.
  meta.columns.reserve(std::min<std::size_t>({count, kMaxReserve, r.remaining() / 8}));
  for (unsigned i = 0; i < count && r.ok(); ++i) {
    MetaDataColumn c;
    c.base = BaseMetaDataColumn::decode(r);
    c.col_name = read_b_varchar(r);
    meta.columns.push_back(std::move(c));
  }
  return meta;
}

}  // namespace quorvane
