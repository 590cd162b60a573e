#include "quorvane/tds/prelogin.hpp"

#include <vector>

#include "base/utf8.hpp"

namespace quorvane {
namespace {

std::optional<std::uint64_t> parse_part(std::string_view s) {
  if (!s.empty() && s[0] == '+') s.remove_prefix(1);
  if (s.empty()) return std::nullopt;
  std::uint64_t v = 0;
  for (const char c : s) {
    if (c < '0' || c > '9') return std::nullopt;
    const unsigned d = static_cast<unsigned>(c - '0');
    if (v > (UINT64_MAX - d) / 10) return std::nullopt;
    v = v * 10 + d;
  }
  return v;
}

// GUID layout: first four bytes reversed, the next two pairs swapped, the rest unchanged.
std::array<std::uint8_t, 16> swap_guid(const std::array<std::uint8_t, 16>& g) {
  return {g[3], g[2], g[1], g[0], g[5], g[4], g[7], g[6], g[8], g[9], g[10], g[11], g[12], g[13], g[14], g[15]};
}

}  // namespace

std::uint64_t pack_client_version(std::string_view text) {
  std::uint64_t out = 0;
  for (unsigned i = 0; i < 6; ++i) {
    const auto dot = text.find('.');
    const std::string_view part = (i == 5 || dot == std::string_view::npos) ? text : text.substr(0, dot);
    if (auto v = parse_part(part)) out |= *v << (8 * i);
    if (i == 5 || dot == std::string_view::npos) break;
    text.remove_prefix(dot + 1);
  }
  return out;
}

TdsPrelogin TdsPrelogin::make() {
  TdsPrelogin p;
  const std::uint64_t packed = pack_client_version(kClientVersionText);
  p.version = static_cast<std::uint32_t>(packed);
  p.sub_build = static_cast<std::uint16_t>(packed >> 32);
  return p;
}

TdsStatus TdsPrelogin::encode(Bytes& out) const {
  struct Option {
    std::uint8_t token;
    std::uint16_t length;
  };
  std::vector<Option> options;
  Bytes data;
  data.reserve(512);
  auto add = [&](std::uint8_t token, std::size_t before) {
    options.push_back({token, static_cast<std::uint16_t>(data.size() - before)});
  };
  std::size_t at = data.size();
  put_u16_be(data, static_cast<std::uint16_t>(version >> 16));
  put_u16_be(data, static_cast<std::uint16_t>(version));
  put_u16_be(data, sub_build);
  add(0x00, at);
  at = data.size();
  put_u8(data, encryption == TdsEncryptionLevel::Strict ? 3 : static_cast<std::uint8_t>(encryption));
  add(0x01, at);
  at = data.size();
  if (instance_name) data.insert(data.end(), instance_name->begin(), instance_name->end());
  put_u8(data, 0);
  add(0x02, at);
  at = data.size();
  put_u16_be(data, static_cast<std::uint16_t>(thread_id >> 16));
  put_u16_be(data, static_cast<std::uint16_t>(thread_id));
  add(0x03, at);
  at = data.size();
  put_u8(data, mars ? 1 : 0);
  add(0x04, at);
  if (trace_id) {
    at = data.size();
    const auto g = swap_guid(trace_id->activity_id);
    data.insert(data.end(), g.begin(), g.end());
    put_u32(data, trace_id->sequence);
    add(0x05, at);
  }
  if (fed_auth_required) {
    at = data.size();
    put_u8(data, 1);
    add(0x06, at);
  }
  std::uint16_t offset = static_cast<std::uint16_t>(5 * options.size() + 1);
  for (const auto& o : options) {
    put_u8(out, o.token);
    put_u16_be(out, offset);
    put_u16_be(out, o.length);
    offset = static_cast<std::uint16_t>(offset + o.length);
  }
  put_u8(out, 0xFF);
  put_bytes(out, data);
  return {};
}

TdsResult<TdsPrelogin> TdsPrelogin::decode(std::span<const std::uint8_t> payload) {
  TdsPrelogin p = make();
  WireReader table(payload);
  for (;;) {
    const std::uint8_t token = table.u8();
    if (!table.ok()) return fail(table.take_error());
    if (token == 0xFF) break;
    const std::uint16_t offset = table.u16_be();
    const std::uint16_t length = table.u16_be();
    if (!table.ok()) return fail(table.take_error());
    if (token > 7) return fail(TdsError::protocol("unsupported prelogin token: " + std::to_string(token)));
    if (offset > payload.size()) {
      return fail(TdsError::io(IoKind::UnexpectedEof, "PRELOGIN option offset " + std::to_string(offset) +
                                                          " is beyond the message"));
    }
    {
      WireReader r(payload.subspan(offset));
      switch (token) {
        case 0: {
          const std::uint16_t hi = r.u16_be();
          p.version = (std::uint32_t{hi} << 16) | r.u16_be();
          p.sub_build = r.u16_be();
          break;
        }
        case 1: {
          const std::uint8_t v = r.u8();
          if (v > 4) r.fail_protocol("invalid encryption value: " + std::to_string(v));
          p.encryption = static_cast<TdsEncryptionLevel>(v);
          break;
        }
        case 2: {
          std::string name;
          for (std::uint8_t c = r.u8(); c != 0; c = r.u8()) name.push_back(static_cast<char>(c));
          if (!name.empty()) p.instance_name = ondrel::utf8::to_valid(name);
          break;
        }
        case 3:
          if (length == 0) p.thread_id = 0;
          else if (length == 4) { const std::uint16_t hi = r.u16_be(); p.thread_id = (std::uint32_t{hi} << 16) | r.u16_be(); }
          else r.fail_protocol("prelogin: invalid threadid length: " + std::to_string(length));
          break;
        case 4: p.mars = r.u8() != 0; break;
        case 5: {
          const auto g = r.array<16>();
          p.trace_id = TdsTraceId{swap_guid(g), r.u32()};
          break;
        }
        case 6: p.fed_auth_required = r.u8() != 0; break;
        case 7: {
          p.nonce = r.array<32>();
          break;
        }
        default: break;
      }
      if (!r.ok()) return fail(r.take_error());
    }
  }
  return p;
}

}  // namespace quorvane
