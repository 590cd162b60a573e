#include "quorvane/tds/login_tokens.hpp"

#include "quorvane/tds/context.hpp"
#include "quorvane/tds/utf16.hpp"

namespace quorvane {
namespace {

bool accepted_tds_version(std::uint32_t v) {
  switch (v) {
    case 0x70000000: case 0x71000000: case 0x71000001: case 0x72090002:
    case 0x730A0003: case 0x730B0003: case 0x74000004:
      return true;
    default:
      return false;
  }
}

template <class T>
T value_or_throw(TdsResult<T> r) {
  if (!r) throw_error(std::move(r.error()));
  return std::move(*r);
}

std::uint32_t checked_u32_length(WireReader& r, const char* name) {
  const std::uint32_t len = r.u32();
  if (len > kMaxLoginTokenBody) {
    throw_protocol(std::string(name) + " token length " + std::to_string(len) + " exceeds the maximum");
  }
  return len;
}

}  // namespace

TdsResult<std::string> read_login_ack_prog_name(std::span<const std::uint8_t> body, std::size_t& pos) {
  if (pos >= body.size()) return fail(TdsError::eof());
  const std::size_t units = body[pos];
  if (body.size() - pos - 1 < 2 * units) return fail(TdsError::eof());
  auto text = decode_utf16le(body.subspan(pos + 1, 2 * units), Utf16Mode::Strict);
  if (!text) return fail(TdsError::protocol("Login ACK: ProgName is not valid UTF-16"));
  pos += 1 + 2 * units;
  return std::move(*text);
}

TokenLoginAck decode_login_ack(WireReader& r, TdsContext& ctx) {
  const std::uint16_t len = r.u16();
  if (len <= 4) {
    r.take(len);
    throw_protocol("Login ACK: token length shorter than fixed header");
  }
  TokenLoginAck ack;
  ack.interface = r.u8();
  const auto* v = r.take(4);
  ack.tds_version = (std::uint32_t{v[0]} << 24) | (std::uint32_t{v[1]} << 16) | (std::uint32_t{v[2]} << 8) | v[3];
  if (!accepted_tds_version(ack.tds_version)) throw_protocol("Login ACK: Invalid TDS version");
  const auto body = r.span(len - 5u);
  std::size_t pos = 0;
  ack.prog_name = value_or_throw(read_login_ack_prog_name(body, pos));
  if (body.size() - pos < 4) throw_error(TdsError::eof());
  ack.version = WireReader::le32(body.data() + pos);
  ctx.tds_version = ack.tds_version;
  return ack;
}

std::string TokenLoginAck::fmt() const { return prog_name + " version " + std::to_string(version); }

TokenSspi decode_sspi(WireReader& r) {
  const std::uint16_t len = r.u16();
  return TokenSspi{r.bytes(len)};
}

TokenFeatureExtAck decode_feature_ext_ack(WireReader& r) {
  TokenFeatureExtAck ack;
  for (;;) {
    const std::uint8_t id = r.u8();
    if (id == 0xFF) return ack;
    if (id != 0x02) throw_protocol("unsupported feature " + std::to_string(id));
    const std::uint32_t len = r.u32();
    FeatureAck f;
    if (len == 32) f.nonce = r.bytes(32);
    else if (len != 0) throw_protocol("invalid Feature_Ext_Ack token: invalid data length " + std::to_string(len));
    ack.features.push_back(std::move(f));
  }
}

TdsResult<TokenFedAuthInfo> TokenFedAuthInfo::parse(std::span<const std::uint8_t> body) {
  const std::size_t len = body.size();
  if (len < 4) return fail(TdsError::protocol("FEDAUTHINFO token truncated while reading a DWORD"));
  const std::uint32_t count = WireReader::le32(body.data());
  TokenFedAuthInfo info;
  for (std::uint64_t i = 0; i < count; ++i) {
    const std::uint64_t e = 9 * i;
    if (e + 4 >= len) return fail(TdsError::protocol("FEDAUTHINFO token truncated while reading an option id"));
    if (e + 13 > len) return fail(TdsError::protocol("FEDAUTHINFO token truncated while reading a DWORD"));
    const std::uint8_t id = body[4 + e];
    const std::uint64_t d = WireReader::le32(body.data() + 5 + e);
    const std::uint64_t o = WireReader::le32(body.data() + 9 + e);
    if (o + d > len) return fail(TdsError::protocol("FEDAUTHINFO token data offset out of bounds"));
    std::optional<std::string> text;
    if (d % 2 == 0) text = decode_utf16le(body.subspan(o, d), Utf16Mode::Strict);
    if (!text) return fail(TdsError::protocol("FEDAUTHINFO token data is not valid UTF-16"));
    if (id == 1) info.sts_url = std::move(text);
    else if (id == 2) info.spn = std::move(text);
  }
  return info;
}

std::string TokenFedAuthInfo::fmt() const {
  auto opt = [](const std::optional<std::string>& s) { return s ? "Some(\"" + *s + "\")" : std::string("None"); };
  return "TokenFedAuthInfo { sts_url: " + opt(sts_url) + ", spn: " + opt(spn) + " }";
}

TokenFedAuthInfo decode_fed_auth_info(WireReader& r) {
  const std::uint32_t len = checked_u32_length(r, "FEDAUTHINFO");
  return value_or_throw(TokenFedAuthInfo::parse(r.span(len)));
}

TdsResult<TokenSessionState> TokenSessionState::parse(std::span<const std::uint8_t> body) {
  if (body.size() <= 4) return fail(TdsError::protocol("SESSIONSTATE token too short to contain SeqNo and Status"));
  TokenSessionState s;
  s.seq_no = WireReader::le32(body.data());
  s.status = body[4];
  std::size_t p = 5;
  while (p < body.size()) {
    if (body.size() - p < 2) return fail(TdsError::eof());
    SessionStateEntry entry;
    entry.id = body[p];
    std::size_t n = body[p + 1];
    p += 2;
    if (n == 0xFF) {
      if (body.size() - p < 4) return fail(TdsError::eof());
      n = WireReader::le32(body.data() + p);
      p += 4;
    }
    const std::size_t left = body.size() - p;
    if (n > left) {
      return fail(TdsError::protocol("SESSIONSTATE entry length " + std::to_string(n) + " exceeds the " +
                                     std::to_string(left) + " bytes remaining in the token"));
    }
    entry.value.assign(body.begin() + static_cast<std::ptrdiff_t>(p), body.begin() + static_cast<std::ptrdiff_t>(p + n));
    p += n;
    s.states.push_back(std::move(entry));
  }
  return s;
}

std::string TokenSessionState::fmt() const {
  return "SessionState seq_no=" + std::to_string(seq_no) + " recoverable=" + ((status & 1) ? "true" : "false") +
         " states=" + std::to_string(states.size());
}

TokenSessionState decode_session_state(WireReader& r) {
  const std::uint32_t len = checked_u32_length(r, "SESSIONSTATE");
  return value_or_throw(TokenSessionState::parse(r.span(len)));
}

}  // namespace quorvane
