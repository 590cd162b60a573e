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

// The parsed value, or its failure kept by the reader (and a default value returned with it).
template <class T>
T value_or_fail(WireReader& r, TdsResult<T> parsed) {
  if (!parsed) {
    r.fail(std::move(parsed).error());
    return T{};
  }
  return std::move(*parsed);
}

std::uint32_t checked_u32_length(WireReader& r, const char* name) {
  const std::uint32_t len = r.u32();
  if (len > kMaxLoginTokenBody) {
    r.fail_protocol(std::string(name) + " token length " + std::to_string(len) + " exceeds the maximum");
    return 0;
  }
  return len;
}

}  // namespace

TdsResult<std::string> read_login_ack_prog_name(std::span<const std::uint8_t> body, std::size_t& pos) {
  if (pos >= body.size()) return fail(TdsError::io(IoKind::UnexpectedEof, "Login ACK: token ends before ProgName"));
  const std::size_t units = body[pos];
  if (body.size() - pos - 1 < 2 * units) {
    return fail(TdsError::io(IoKind::UnexpectedEof, "Login ACK: ProgName extends past the token"));
  }
  auto text = decode_utf16le(body.subspan(pos + 1, 2 * units), Utf16Mode::Strict);
  if (!text) return fail(TdsError::protocol("Login ACK: ProgName is not valid UTF-16"));
  pos += 1 + 2 * units;
  return std::move(*text);
}

TokenLoginAck decode_login_ack(WireReader& r, TdsContext& ctx) {
  const std::uint16_t len = r.u16();
  TokenLoginAck ack;
  if (len <= 4) {
    r.skip(len);
    r.fail_protocol("Login ACK: token length shorter than fixed header");
    return ack;
  }
  ack.interface = r.u8();
  const auto v = r.array<4>();
  ack.tds_version = (std::uint32_t{v[0]} << 24) | (std::uint32_t{v[1]} << 16) | (std::uint32_t{v[2]} << 8) | v[3];
  if (!r.ok()) return ack;
  if (!accepted_tds_version(ack.tds_version)) {
    r.fail_protocol("Login ACK: Invalid TDS version");
    return ack;
  }
  const auto body = r.span(len - 5u);
  if (!r.ok()) return ack;
  std::size_t pos = 0;
  ack.prog_name = value_or_fail(r, read_login_ack_prog_name(body, pos));
  if (!r.ok()) return ack;
  if (body.size() - pos < 4) {
    r.fail(TdsError::io(IoKind::UnexpectedEof, "Login ACK: token ends before the server version"));
    return ack;
  }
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
    if (id != 0x02) {
      r.fail_protocol("unsupported feature " + std::to_string(id));  // also where a read ran out
      return ack;
    }
    const std::uint32_t len = r.u32();
    FeatureAck f;
    if (len == 32) {
      f.nonce = r.bytes(32);
    } else if (len != 0) {
      r.fail_protocol("invalid Feature_Ext_Ack token: invalid data length " + std::to_string(len));
      return ack;
    }
    if (!r.ok()) return ack;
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
  const auto body = r.span(len);
  if (!r.ok()) return {};
  return value_or_fail(r, TokenFedAuthInfo::parse(body));
}

TdsResult<TokenSessionState> TokenSessionState::parse(std::span<const std::uint8_t> body) {
  if (body.size() <= 4) return fail(TdsError::protocol("SESSIONSTATE token too short to contain SeqNo and Status"));
  TokenSessionState s;
  s.seq_no = WireReader::le32(body.data());
  s.status = body[4];
  std::size_t p = 5;
  while (p < body.size()) {
    if (body.size() - p < 2) {
      return fail(TdsError::io(IoKind::UnexpectedEof, "SESSIONSTATE entry header extends past the token"));
    }
    SessionStateEntry entry;
    entry.id = body[p];
    std::size_t n = body[p + 1];
    p += 2;
    if (n == 0xFF) {
      if (body.size() - p < 4) {
        return fail(TdsError::io(IoKind::UnexpectedEof, "SESSIONSTATE entry length extends past the token"));
      }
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
  const auto body = r.span(len);
  if (!r.ok()) return {};
  return value_or_fail(r, TokenSessionState::parse(body));
}

}  // namespace quorvane
