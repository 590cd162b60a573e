#include "quorvane/tds/token_reader.hpp"

#include <algorithm>

#include "quorvane/tds/wire_strings.hpp"

namespace quorvane {
namespace {

using K = TdsReceivedToken::Kind;

TdsReceivedToken make(K kind, auto body) {
  TdsReceivedToken t;
  t.kind = kind;
  t.body = std::move(body);
  return t;
}

TokenDone decode_done(WireReader& r, std::uint32_t tds_version) {
  TokenDone d;
  d.status = r.u16() & done_status::kNamedMask;
  d.cur_cmd = r.u16();
  d.done_row_count = tds_version >= kTds72 ? r.u64() : r.u32();
  return d;
}

TokenError decode_error(WireReader& outer, std::uint32_t tds_version) {
  const bool long_line = tds_version >= kTds72;
  const std::uint16_t n = outer.u16();
  WireReader r(outer.span(n));
  static const TdsError invalid = TdsError::protocol("ERROR/INFO token string is not valid UTF-16");
  TokenError e;
  e.code = r.u32();
  e.state = r.u8();
  e.class_ = r.u8();
  e.message = read_utf16_units(r, r.u16(), invalid);
  e.server = read_utf16_units(r, r.u8(), invalid);
  e.procedure = read_utf16_units(r, r.u8(), invalid);
  e.line = long_line ? r.u32() : r.u16();
  if (outer.ok()) outer.absorb(r);
  return e;
}

TokenOrder decode_order(WireReader& r) {
  const std::uint16_t len = r.u16();
  TokenOrder o;
  if (len % 2 != 0) {
    r.fail_protocol("ORDER token length " + std::to_string(len) + " is not a multiple of 2");
    return o;
  }
  o.column_numbers.reserve(std::min<std::size_t>(len / 2, kMaxReserve));
  for (unsigned i = 0; i < len / 2u && r.ok(); ++i) o.column_numbers.push_back(r.u16());
  return o;
}

TokenRow decode_row(WireReader& r, const TdsContext& ctx, bool nbc) {
  TokenRow row;
  if (!ctx.last_meta) {
    r.fail_protocol(nbc ? "NBCROW token arrived before any COLMETADATA" : "ROW token arrived before any COLMETADATA");
    return row;
  }
  const auto& cols = ctx.last_meta->columns;
  const DecodeOptions opts{ctx.lossy_utf16};
  row.data.reserve(cols.size());
  if (!nbc) {
    for (const auto& c : cols) {
      row.data.push_back(decode_column(r, c.base.ty, opts));
      if (!r.ok()) break;
    }
    return row;
  }
  const auto bitmap = r.span((cols.size() + 7) / 8);
  if (!r.ok()) return row;
  for (std::size_t i = 0; i < cols.size() && r.ok(); ++i) {
    if ((bitmap[i / 8] >> (i % 8)) & 1) row.data.push_back(null_for_type(r, cols[i].base.ty));
    else row.data.push_back(decode_column(r, cols[i].base.ty, opts));
  }
  return row;
}

TokenReturnValue decode_return_value(WireReader& r, const TdsContext& ctx) {
  TokenReturnValue v;
  v.param_ordinal = r.u16();
  v.param_name = read_b_varchar(r);
  const std::uint8_t status = r.u8();
  if (status != 1 && status != 2) {
    r.fail_protocol("ReturnValue: invalid status");
    return v;
  }
  v.udf = status == 2;
  v.meta = BaseMetaDataColumn::decode(r);
  v.value = decode_column(r, v.meta.ty, DecodeOptions{ctx.lossy_utf16});
  return v;
}

std::string read_env_b_varchar(WireReader& r) {
  static const TdsError invalid = TdsError::utf16();
  return read_utf16_units(r, r.u8(), invalid);
}

std::uint32_t parse_u32(WireReader& r, const std::string& text) {
  std::size_t i = 0;
  if (!text.empty() && text[0] == '+') i = 1;
  if (i == text.size()) {
    r.fail(TdsError::parse_int(text.empty() ? "cannot parse integer from empty string" : "invalid digit found in string"));
    return 0;
  }
  std::uint64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') {
      r.fail(TdsError::parse_int("invalid digit found in string"));
      return 0;
    }
    v = v * 10 + static_cast<unsigned>(text[i] - '0');
    if (v > 0xFFFFFFFFull) {
      r.fail(TdsError::parse_int("number too large to fit in target type"));
      return 0;
    }
  }
  return static_cast<std::uint32_t>(v);
}

std::optional<Collation> read_b_varbyte_collation(WireReader& r) {
  const std::uint8_t n = r.u8();
  const auto p = r.span(n);
  if (n != 5 || !r.ok()) return std::nullopt;
  return Collation{WireReader::le32(p.data()), p[4]};
}

TokenEnvChange decode_env_change(WireReader& outer, TdsContext& ctx) {
  const std::uint16_t n = outer.u16();
  WireReader r(outer.span(n));
  TokenEnvChange e;
  e.kind = TokenEnvChange::Kind::Ignored;
  if (!outer.ok()) return e;
  const std::uint8_t type = r.u8();
  if (!r.ok()) {
    outer.absorb(r);
    return e;
  }
  if (type == 0 || type == 14 || type > 20) {
    outer.fail_protocol("invalid envchange type " + hex_lower(type));
    return e;
  }
  using EK = TokenEnvChange::Kind;
  switch (static_cast<EnvChangeType>(type)) {
    case EnvChangeType::Database:
      e.kind = EK::Database;
      e.new_text = read_env_b_varchar(r);
      e.old_text = read_env_b_varchar(r);
      break;
    case EnvChangeType::PacketSize: {
      e.kind = EK::PacketSize;
      const std::string new_text = read_env_b_varchar(r);
      const std::string old_text = read_env_b_varchar(r);
      if (!r.ok()) break;
      e.new_size = parse_u32(r, new_text);
      e.old_size = parse_u32(r, old_text);
      if (r.ok() && (e.new_size < 512 || e.new_size > 32767)) {
        r.fail_protocol("server requested an invalid packet size of " + std::to_string(e.new_size));
      }
      break;
    }
    case EnvChangeType::SqlCollation:
      e.kind = EK::SqlCollation;
      e.new_collation = read_b_varbyte_collation(r);
      e.old_collation = read_b_varbyte_collation(r);
      break;
    case EnvChangeType::BeginTransaction:
    case EnvChangeType::EnlistDTCTransaction: {
      e.kind = EK::BeginTransaction;
      const std::uint8_t len = r.u8();
      if (len != 8) r.fail_protocol("ENVCHANGE transaction descriptor length " + std::to_string(len) + ", expected 8");
      e.descriptor = r.u64();
      break;
    }
    case EnvChangeType::CommitTransaction: e.kind = EK::CommitTransaction; break;
    case EnvChangeType::RollbackTransaction: e.kind = EK::RollbackTransaction; break;
    case EnvChangeType::DefectTransaction: e.kind = EK::DefectTransaction; break;
    case EnvChangeType::RTLS:
      e.kind = EK::FallbackMirror;
      e.new_text = read_env_b_varchar(r);
      break;
    case EnvChangeType::Routing: {
      e.kind = EK::Routing;
      r.u16();  // value length
      r.u8();   // protocol
      e.port = r.u16();
      const std::uint16_t units = r.u16();
      static const TdsError invalid = TdsError::utf16();
      e.new_text = read_utf16_units(r, units, invalid);
      break;
    }
    default:
      e.kind = EK::Ignored;
      e.ignored = static_cast<EnvChangeType>(type);
      break;
  }
  // The context changes only for a change that decoded in full.
  outer.absorb(r);
  if (!outer.ok()) return e;
  switch (e.kind) {
    case EK::PacketSize: ctx.packet_size = e.new_size; break;
    case EK::BeginTransaction: ctx.transaction_descriptor = e.descriptor; break;
    case EK::CommitTransaction: case EK::RollbackTransaction: case EK::DefectTransaction:
      ctx.transaction_descriptor = 0;
      break;
    default: break;
  }
  return e;
}

TokenColInfo decode_col_info(WireReader& r) {
  const std::uint16_t len = r.u16();
  std::size_t used = 0;
  TokenColInfo info;
  static const TdsError invalid = TdsError::protocol("COLINFO ColName is not valid UTF-16");
  while (used < len && r.ok()) {
    if (len - used < 3) {
      r.fail_protocol("COLINFO entry header extends past the token length");
      break;
    }
    ColInfo c;
    c.col_num = r.u8();
    c.table_num = r.u8();
    c.status = r.u8();
    used += 3;
    if (c.status & 0x20) {
      if (used == len) {
        r.fail_protocol("COLINFO ColName length byte extends past the token length");
        break;
      }
      const std::uint8_t k = r.u8();
      used += 1;
      if (len - used < 2u * k) {
        r.fail_protocol("COLINFO ColName extends past the token length");
        break;
      }
      c.col_name = read_utf16_units(r, k, invalid);
      used += 2u * k;
    }
    info.columns.push_back(std::move(c));
  }
  return info;
}

TokenTabName decode_tab_name(WireReader& outer) {
  const std::uint16_t len = outer.u16();
  WireReader r(outer.span(len));
  static const TdsError invalid = TdsError::protocol("TABNAME token part is not valid UTF-16");
  TokenTabName t;
  if (!outer.ok()) return t;
  while (!r.at_end()) {
    const std::uint8_t parts = r.u8();
    TableName name;
    for (unsigned i = 0; i < parts && r.ok(); ++i) {
      if (r.remaining() < 2) {
        r.fail_protocol("TABNAME token truncated while reading part length");
        break;
      }
      const std::uint16_t k = r.u16();
      if (r.remaining() < 2u * k) {
        r.fail_protocol("TABNAME token truncated while reading part name");
        break;
      }
      name.parts.push_back(read_utf16_units(r, k, invalid));
    }
    t.tables.push_back(std::move(name));
  }
  outer.absorb(r);
  return t;
}

std::shared_ptr<const TokenAltMetaData> decode_alt_meta(WireReader& r, TdsContext& ctx) {
  auto meta = std::make_shared<TokenAltMetaData>();
  const std::uint16_t count = r.u16();
  meta->id = r.u16();
  const std::uint8_t by = r.u8();
  for (unsigned i = 0; i < by && r.ok(); ++i) meta->by_columns.push_back(r.u16());
  meta->columns.reserve(std::min<std::size_t>({count, kMaxReserve, r.remaining() / 11}));
  for (unsigned i = 0; i < count && r.ok(); ++i) {
    AltMetaDataColumn c;
    c.op = r.u8();
    c.operand = r.u16();
    c.base = BaseMetaDataColumn::decode(r);
    c.col_name = read_b_varchar(r);
    meta->columns.push_back(std::move(c));
  }
  // Known to later ALTROW tokens only once it decoded in full.
  if (r.ok()) ctx.insert_alt_meta(meta);
  return meta;
}

TokenAltRow decode_alt_row(WireReader& r, const TdsContext& ctx) {
  TokenAltRow row;
  row.id = r.u16();
  if (!r.ok()) return row;
  const auto meta = ctx.alt_meta(row.id);
  if (!meta) {
    r.fail_protocol("ALTROW for unknown compute id " + std::to_string(row.id));
    return row;
  }
  row.data.reserve(meta->columns.size());
  for (const auto& c : meta->columns) {
    row.data.push_back(decode_column(r, c.base.ty, DecodeOptions{ctx.lossy_utf16}));
    if (!r.ok()) break;
  }
  return row;
}

}  // namespace

TdsReceivedToken TdsTokenReader::decode_token(WireReader& r) {
  const std::uint8_t type = r.u8();
  switch (type) {
    case 0xFD: return make(K::Done, decode_done(r, ctx_->tds_version));
    case 0xFE: return make(K::DoneProc, decode_done(r, ctx_->tds_version));
    case 0xFF: return make(K::DoneInProc, decode_done(r, ctx_->tds_version));
    case 0x79: return make(K::ReturnStatus, r.u32());
    case 0xAA: {
      TokenError e = decode_error(r, ctx_->tds_version);
      if (r.ok() && !pending_) pending_ = e;
      return make(K::Error, std::move(e));
    }
    case 0xAB: return make(K::Info, decode_error(r, ctx_->tds_version));
    case 0xAC: return make(K::ReturnValue, decode_return_value(r, *ctx_));
    case 0xA9: return make(K::Order, decode_order(r));
    case 0x81: {
      auto meta = std::make_shared<const TokenColMetaData>(TokenColMetaData::decode(r));
      // Rows that follow are read with it only once it decoded in full.
      if (r.ok()) ctx_->set_last_meta(meta);
      return make(K::NewResultset, std::move(meta));
    }
    case 0xD1: return make(K::Row, decode_row(r, *ctx_, false));
    case 0xD2: return make(K::Row, decode_row(r, *ctx_, true));
    case 0xE3: return make(K::EnvChange, decode_env_change(r, *ctx_));
    case 0xA5: return make(K::ColumnInfo, decode_col_info(r));
    case 0xA4: return make(K::TabName, decode_tab_name(r));
    case 0x88: return make(K::AltMetaData, decode_alt_meta(r, *ctx_));
    case 0xD3: return make(K::AltRow, decode_alt_row(r, *ctx_));
    case 0xAD: return make(K::LoginAck, decode_login_ack(r, *ctx_));
    case 0xED: return make(K::Sspi, decode_sspi(r));
    case 0xAE: return make(K::FeatureExtAck, decode_feature_ext_ack(r));
    case 0xEE: return make(K::FedAuthInfo, decode_fed_auth_info(r));
    case 0xE4: return make(K::SessionState, decode_session_state(r));
    default:
      // Also reached when not even the type byte has arrived: the read's failure comes first.
      r.fail_protocol("invalid token type " + hex_lower(type));
      return TdsReceivedToken{};
  }
}

TdsTokenReader::Step TdsTokenReader::next(std::span<const std::uint8_t> data, bool message_complete) {
  Step step;
  if (finished_) return step;
  if (data.empty() && message_complete) {
    finished_ = true;
    if (pending_) {
      step.kind = Step::Kind::Error;
      step.error = TdsError::from_server(std::move(*pending_));
      pending_.reset();
    }
    return step;
  }
  WireReader r(data, !message_complete);
  auto token = decode_token(r);
  if (r.ok()) {
    step.token = std::move(token);
    step.kind = Step::Kind::Token;
    step.consumed = r.pos();
    return step;
  }
  if (r.starved()) {
    step.kind = Step::Kind::NeedMore;
    step.needed = r.needed();
    return step;
  }
  finished_ = true;
  pending_.reset();
  step.kind = Step::Kind::Error;
  step.error = r.take_error();
  return step;
}

DecodedResponse decode_response(TdsContext& ctx, std::span<const std::uint8_t> payload) {
  DecodedResponse out;
  TdsTokenReader reader(ctx);
  for (;;) {
    auto step = reader.next(payload, true);
    switch (step.kind) {
      case TdsTokenReader::Step::Kind::Token:
        out.tokens.push_back(std::move(step.token));
        payload = payload.subspan(step.consumed);
        break;
      case TdsTokenReader::Step::Kind::End:
        return out;
      case TdsTokenReader::Step::Kind::Error:
        out.error = std::move(step.error);
        return out;
      case TdsTokenReader::Step::Kind::NeedMore:
        out.error = TdsError::eof();
        return out;
    }
  }
}

}  // namespace quorvane
