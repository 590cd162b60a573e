#include "quorvane/tds/rpc_request.hpp"

#include "base/status_macros.hpp"
#include "quorvane/tds/column_encode.hpp"
#include "quorvane/tds/packet.hpp"
#include "quorvane/tds/utf16.hpp"
#include "quorvane/tds/wire_strings.hpp"

namespace quorvane {

TdsStatus TdsRpcRequest::encode(Bytes& out) const {
  put_all_headers(out, transaction_descriptor);
  if (procedure.id) {
    put_u16(out, 0xFFFF);
    put_u16(out, *procedure.id);
  } else {
    const auto units = utf16_length(procedure.name);
    if (!units) return fail(TdsError::utf8());
    if (*units > 65535) {
      return fail(TdsError::protocol("RPC procedure name is too long (" + std::to_string(*units) +
                                     " UTF-16 code units, max 65535)"));
    }
    put_u16(out, static_cast<std::uint16_t>(*units));
    append_utf16le(out, procedure.name);
  }
  put_u16(out, option_flags);
  for (const auto& p : params) {
    ONDREL_RETURN_IF_ERROR(p.encode(out));
  }
  return {};
}

TdsStatus TdsRpcParam::encode(Bytes& out) const {
  ONDREL_RETURN_IF_ERROR(write_b_varchar(out, name));
  out.push_back(flags);
  if (const auto* v = std::get_if<TdsColumnData>(&value)) return encode_column(*v, out, nullptr);
  return std::get<TdsTvp>(value).encode(out);
}

TdsStatus TdsTvp::encode(Bytes& out) const {
  out.push_back(0xF3);
  out.push_back(0);  // database name: always empty
  ONDREL_RETURN_IF_ERROR(write_b_varchar(out, schema));
  ONDREL_RETURN_IF_ERROR(write_b_varchar(out, type_name));
  if (columns) {
    if (columns->size() > 0xFFFE) return fail(TdsError::protocol("table-valued parameter has too many columns"));
    put_u16(out, static_cast<std::uint16_t>(columns->size()));
    for (const auto& c : *columns) {
      put_u32(out, 0);
      ONDREL_RETURN_IF_ERROR(c.base.encode(out));
      out.push_back(0);  // column names are not sent
    }
  } else {
    put_u16(out, 0xFFFF);
  }
  out.push_back(0);  // no optional metadata
  for (const auto& row : rows) {
    if (columns && row.size() > columns->size()) {
      return fail(TdsError::bulk_input("table-valued parameter row has " + std::to_string(row.size()) +
                                       " values but the table type has " + std::to_string(columns->size()) + " columns"));
    }
    out.push_back(1);
    for (std::size_t i = 0; i < row.size(); ++i) {
      const TdsTypeInfo* declared = columns ? &(*columns)[i].base.ty : nullptr;
      ONDREL_RETURN_IF_ERROR(encode_column(row[i], out, declared));
    }
  }
  out.push_back(0);
  return {};
}

}  // namespace quorvane
