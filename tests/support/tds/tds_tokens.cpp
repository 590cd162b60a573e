#include "support/tds/tds_tokens.hpp"

#include "quorvane/tds/column_data.hpp"
#include "quorvane/tds/utf16.hpp"
#include "quorvane/tds/wire.hpp"

#include <cstring>

namespace quorvane::test {
namespace {

void put_b_varchar(RawBytes& out, const std::string& text) {
  RawBytes utf16;
  append_utf16le(utf16, text);
  out.push_back(static_cast<std::uint8_t>(utf16.size() / 2));
  out.insert(out.end(), utf16.begin(), utf16.end());
}

void put_us_varchar(RawBytes& out, const std::string& text) {
  RawBytes utf16;
  append_utf16le(utf16, text);
  put_u16(out, static_cast<std::uint16_t>(utf16.size() / 2));
  out.insert(out.end(), utf16.begin(), utf16.end());
}

std::uint8_t width_of(ColType type) {
  switch (type) {
    case ColType::TinyInt: return 1;
    case ColType::SmallInt: return 2;
    case ColType::Int: return 4;
    case ColType::BigInt: return 8;
    case ColType::Bit: return 1;
    case ColType::Float: return 8;
    case ColType::NVarChar: return 0;
  }
  return 0;
}

RawBytes with_length(std::uint8_t token, const RawBytes& body) {
  RawBytes out{token};
  put_u16(out, static_cast<std::uint16_t>(body.size()));
  out.insert(out.end(), body.begin(), body.end());
  return out;
}

}  // namespace

RawBytes colmetadata(const std::vector<Col>& columns) {
  RawBytes out{0x81};
  put_u16(out, static_cast<std::uint16_t>(columns.size()));
  for (const Col& c : columns) {
    put_u32(out, 0);      // user type
    put_u16(out, 0x0001);  // nullable
    switch (c.type) {
      case ColType::TinyInt:
      case ColType::SmallInt:
      case ColType::Int:
      case ColType::BigInt: out.insert(out.end(), {0x26, width_of(c.type)}); break;
      case ColType::Bit: out.insert(out.end(), {0x68, 1}); break;
      case ColType::Float: out.insert(out.end(), {0x6D, 8}); break;
      case ColType::NVarChar:
        out.push_back(0xE7);
        put_u16(out, 8000);
        out.insert(out.end(), {0x09, 0x04, 0xD0, 0x00, 0x34});  // Latin1_General_CI_AS
        break;
    }
    put_b_varchar(out, c.name);
  }
  return out;
}

RawBytes row_token(const std::vector<Col>& columns, const std::vector<Cell>& cells) {
  RawBytes out{0xD1};
  for (std::size_t i = 0; i < columns.size(); ++i) {
    const Cell& cell = i < cells.size() ? cells[i] : Cell(nullptr);
    const ColType type = columns[i].type;
    if (type == ColType::NVarChar) {
      if (std::holds_alternative<std::nullptr_t>(cell)) {
        put_u16(out, 0xFFFF);
      } else {
        RawBytes utf16;
        append_utf16le(utf16, std::get<std::string>(cell));
        put_u16(out, static_cast<std::uint16_t>(utf16.size()));
        out.insert(out.end(), utf16.begin(), utf16.end());
      }
      continue;
    }
    if (std::holds_alternative<std::nullptr_t>(cell)) {
      out.push_back(0);
      continue;
    }
    const std::uint8_t width = width_of(type);
    out.push_back(width);
    std::uint64_t bits = 0;
    if (type == ColType::Float) {
      const double d = std::get<double>(cell);
      static_assert(sizeof d == sizeof bits);
      std::memcpy(&bits, &d, sizeof d);
    } else if (type == ColType::Bit) {
      bits = std::get<bool>(cell) ? 1 : 0;
    } else {
      bits = static_cast<std::uint64_t>(std::get<std::int64_t>(cell));
    }
    for (std::uint8_t b = 0; b < width; ++b) out.push_back(static_cast<std::uint8_t>(bits >> (8 * b)));
  }
  return out;
}

RawBytes result_set(const std::vector<Col>& columns, const std::vector<std::vector<Cell>>& rows, bool more) {
  RawBytes out = colmetadata(columns);
  for (const auto& r : rows) {
    const RawBytes t = row_token(columns, r);
    out.insert(out.end(), t.begin(), t.end());
  }
  const RawBytes d = done_token(static_cast<std::uint16_t>(kDoneCount | (more ? kDoneMore : 0)), 0xC1, rows.size());
  out.insert(out.end(), d.begin(), d.end());
  return out;
}

RawBytes done_token(std::uint16_t status, std::uint16_t command, std::uint64_t count, std::uint8_t token) {
  RawBytes out{token};
  put_u16(out, status);
  put_u16(out, command);
  put_u64(out, count);
  return out;
}

RawBytes message_token(std::uint32_t number, const std::string& text, std::uint32_t line, std::uint8_t state,
                       std::uint8_t severity, std::uint8_t token) {
  RawBytes body;
  put_u32(body, number);
  body.push_back(state);
  body.push_back(severity);
  put_us_varchar(body, text);
  put_b_varchar(body, "FAKESQL");
  put_b_varchar(body, "");
  put_u32(body, line);
  return with_length(token, body);
}

RawBytes envchange_database(const std::string& new_name, const std::string& old_name) {
  RawBytes body{1};
  put_b_varchar(body, new_name);
  put_b_varchar(body, old_name);
  return with_length(0xE3, body);
}

RawBytes login_ack() {
  RawBytes body{1, 0x74, 0, 0, 4};
  put_b_varchar(body, "Microsoft SQL Server");
  body.insert(body.end(), {16, 0, 0x0F, 0xA0});
  return with_length(0xAD, body);
}

RawBytes prelogin_answer(std::uint8_t encryption, bool instance_rejected) {
  // VERSION, ENCRYPTION, INSTOPT, THREADID, MARS; the option table is big-endian.
  const std::uint8_t instance = instance_rejected ? 0x01 : 0x00;
  RawBytes out{0x00, 0x00, 0x1A, 0x00, 0x06, 0x01, 0x00, 0x20, 0x00, 0x01, 0x02, 0x00, 0x21,
               0x00, 0x01, 0x03, 0x00, 0x22, 0x00, 0x04, 0x04, 0x00, 0x26, 0x00, 0x01, 0xFF};
  const RawBytes data{16, 0, 0x0F, 0xA0, 0, 0, encryption, instance, 0, 0, 0, 0, 0};
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

namespace {

struct RpcCall {
  std::string statement;
  std::vector<std::string> parameters;
};

std::optional<RpcCall> read_rpc(const ReceivedMessage& message) {
  WireReader r(message.payload);
  const std::uint32_t headers = r.u32();
  if (headers < 4) return std::nullopt;
  r.skip(headers - 4);
  if (r.u16() != 0xFFFF || r.u16() != 10) return std::nullopt;
  r.u16();  // option flags
  RpcCall call;
  for (int index = 0; r.ok() && !r.at_end(); ++index) {
    const std::uint8_t name_units = r.u8();
    r.skip(2u * name_units);
    r.u8();  // status flags
    const TdsTypeInfo type = TdsTypeInfo::decode(r);
    const TdsColumnData value = decode_column(r, type, DecodeOptions{});
    if (!r.ok()) return std::nullopt;
    if (index == 0) {
      const auto* text = value.get<std::string>();
      if (text == nullptr) return std::nullopt;
      call.statement = *text;
    } else if (index >= 2) {
      call.parameters.push_back(value.debug());
    }
  }
  if (!r.ok()) return std::nullopt;
  return call;
}

}  // namespace

std::optional<std::string> request_sql(const ReceivedMessage& message) {
  if (message.type == 0x01) {
    WireReader r(message.payload);
    const std::uint32_t headers = r.u32();
    if (!r.ok() || headers < 4 || headers > message.payload.size()) return std::nullopt;
    auto text = decode_utf16le(std::span<const std::uint8_t>(message.payload).subspan(headers), Utf16Mode::Strict);
    if (!text) return std::nullopt;
    return *text;
  }
  if (message.type == 0x03) {
    auto call = read_rpc(message);
    if (call) return call->statement;
  }
  return std::nullopt;
}

std::vector<std::string> request_parameters(const ReceivedMessage& message) {
  if (message.type != 0x03) return {};
  auto call = read_rpc(message);
  return call ? call->parameters : std::vector<std::string>{};
}

}  // namespace quorvane::test
