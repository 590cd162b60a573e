#include "mywire/messages.hpp"

#include "base/status_macros.hpp"
#include "byte_reader.hpp"
#include "wire_write.hpp"

namespace mywire {
namespace {

template <class T>
Result<T> malformed(const char* what, const detail::ByteReader& r) {
  return fail(ErrorKind::protocol, std::string("malformed ") + what + ": it " + r.reason());
}

}  // namespace

Result<OkPacket> parse_ok(std::string_view payload, std::uint32_t capabilities) {
  detail::ByteReader r(payload);
  const auto header = r.u8("its header");
  if (r.ok() && header != 0x00 && header != 0xFE) r.fail("has the header " + std::to_string(header) + ", not 0x00 or 0xFE");
  OkPacket ok;
  ok.affected_rows = r.lenenc("the affected-row count");
  ok.last_insert_id = r.lenenc("the last insert id");
  ok.status_flags = r.u16("the status flags");
  ok.warnings = r.u16("the warning count");
  if (!r.ok()) return malformed<OkPacket>("OK packet", r);
  if ((capabilities & capability::session_track) != 0) {
    if (r.remaining() > 0) ok.info = std::string(r.lenenc_bytes("the info text"));
    if ((ok.status_flags & server_status::session_state_changed) != 0 && r.remaining() > 0) {
      ok.session_state = std::string(r.lenenc_bytes("the session-state changes"));
    }
  } else {
    ok.info = std::string(r.rest());
  }
  if (!r.ok()) return malformed<OkPacket>("OK packet", r);
  return ok;
}

Result<OkPacket> parse_eof(std::string_view payload) {
  detail::ByteReader r(payload);
  const auto header = r.u8("its header");
  if (r.ok() && header != 0xFE) r.fail("has the header " + std::to_string(header) + ", not 0xFE");
  OkPacket ok;
  ok.warnings = r.u16("the warning count");
  ok.status_flags = r.u16("the status flags");
  if (!r.ok()) return malformed<OkPacket>("EOF packet", r);
  return ok;
}

Result<ServerError> parse_err(std::string_view payload) {
  detail::ByteReader r(payload);
  const auto header = r.u8("its header");
  if (r.ok() && header != 0xFF) r.fail("has the header " + std::to_string(header) + ", not 0xFF");
  ServerError e;
  e.code = r.u16("the error number");
  if (r.ok() && r.remaining() > 0 && r.peek() == '#') {
    (void)r.u8("the SQL state marker");
    e.sqlstate = std::string(r.bytes(5, "the SQL state"));
  }
  e.message = std::string(r.rest());
  if (!r.ok()) return malformed<ServerError>("ERR packet", r);
  return e;
}

bool is_end_of_rows(std::string_view payload, std::uint32_t capabilities) {
  if (payload.empty() || static_cast<std::uint8_t>(payload[0]) != 0xFE) return false;
  if ((capabilities & capability::deprecate_eof) != 0) return payload.size() < max_packet_chunk;
  return payload.size() < 9;
}

Result<std::uint64_t> parse_column_count(std::string_view payload) {
  detail::ByteReader r(payload);
  const auto count = r.lenenc("the column count");
  if (r.ok() && !r.at_end()) r.fail("has bytes after the column count");
  if (r.ok() && count == 0) r.fail("announces no columns");
  // A column definition takes at least 13 bytes; far more columns than any server allows
  // (4096) would only be a way to make the client reserve memory.
  if (r.ok() && count > 65535) r.fail("announces " + std::to_string(count) + " columns");
  if (!r.ok()) return malformed<std::uint64_t>("result set header", r);
  return count;
}

Result<Column> parse_column(std::string_view payload) {
  detail::ByteReader r(payload);
  Column c;
  const auto catalog = r.lenenc_bytes("the catalog");
  (void)catalog;
  c.schema = std::string(r.lenenc_bytes("the schema"));
  c.table = std::string(r.lenenc_bytes("the table alias"));
  c.org_table = std::string(r.lenenc_bytes("the table name"));
  c.name = std::string(r.lenenc_bytes("the column alias"));
  c.org_name = std::string(r.lenenc_bytes("the column name"));
  const auto fixed = r.lenenc("the length of the fixed fields");
  if (r.ok() && fixed < 12) r.fail("has fixed fields of " + std::to_string(fixed) + " bytes, fewer than 12");
  c.charset = r.u16("the character set");
  c.length = r.u32("the column length");
  c.type = static_cast<ColumnType>(r.u8("the column type"));
  c.flags = r.u16("the column flags");
  c.decimals = r.u8("the decimals");
  // Two filler bytes follow; MariaDB may send extended type information after them, which this
  // client did not ask for and skips.
  if (!r.ok()) return malformed<Column>("column definition", r);
  return c;
}

Result<ServerGreeting> parse_greeting(std::string_view payload) {
  detail::ByteReader r(payload);
  ServerGreeting g;
  g.protocol_version = r.u8("the protocol version");
  if (r.ok() && g.protocol_version == 0xFF) {
    // The server refuses before the handshake (too many connections, host blocked).
    ONDREL_ASSIGN_OR_RETURN(auto e, parse_err(payload));
    return ondrel::Unexpected(server_error(std::move(e)));
  }
  if (r.ok() && g.protocol_version != 10) {
    return fail(ErrorKind::protocol, "the server speaks protocol version " + std::to_string(g.protocol_version) +
                                         ", not 10");
  }
  g.server_version = std::string(r.cstr("the server version"));
  g.connection_id = r.u32("the connection id");
  g.nonce = std::string(r.bytes(8, "the first part of the scramble"));
  (void)r.u8("the filler");
  g.capabilities = r.u16("the capability flags");
  if (r.ok() && r.remaining() > 0) {
    g.charset = r.u8("the character set");
    g.status_flags = r.u16("the status flags");
    g.capabilities |= std::uint32_t{r.u16("the upper capability flags")} << 16;
    const auto data_len = r.u8("the scramble length");
    (void)r.bytes(10, "the reserved bytes");
    if (r.ok() && (g.capabilities & capability::secure_connection) != 0) {
      // The second part is at least 13 bytes and ends with a NUL that is no part of the scramble.
      const std::size_t part2 = std::max<std::size_t>(13, data_len > 8 ? data_len - 8u : 0u);
      auto more = r.bytes(part2, "the second part of the scramble");
      if (!more.empty() && more.back() == '\0') more.remove_suffix(1);
      g.nonce.append(more);
    }
    if (r.ok() && (g.capabilities & capability::plugin_auth) != 0) g.auth_plugin = std::string(r.cstr_or_rest());
  }
  if (!r.ok()) return malformed<ServerGreeting>("server greeting", r);
  if ((g.capabilities & capability::protocol_41) == 0) {
    return fail(ErrorKind::protocol, "the server does not speak protocol 4.1, which this client needs");
  }
  g.mariadb = (g.capabilities & capability::mysql) == 0 || g.server_version.find("MariaDB") != std::string::npos;
  return g;
}

std::string encode_ssl_request(std::uint32_t capabilities, std::uint32_t max_packet) {
  std::string out;
  detail::put_fixed(out, capabilities, 4);
  detail::put_fixed(out, max_packet, 4);
  out.push_back(static_cast<char>(utf8mb4_charset));
  out.append(23, '\0');
  return out;
}

std::string encode_login(const LoginMessage& login) {
  std::string out;
  detail::put_fixed(out, login.capabilities, 4);
  detail::put_fixed(out, login.max_packet, 4);
  out.push_back(static_cast<char>(utf8mb4_charset));
  out.append(23, '\0');
  out.append(login.user);
  out.push_back('\0');
  if ((login.capabilities & capability::plugin_auth_lenenc_data) != 0) {
    detail::put_lenenc_bytes(out, login.auth_response);
  } else {
    out.push_back(static_cast<char>(login.auth_response.size()));
    out.append(login.auth_response);
  }
  if ((login.capabilities & capability::connect_with_db) != 0) {
    out.append(login.database);
    out.push_back('\0');
  }
  if ((login.capabilities & capability::plugin_auth) != 0) {
    out.append(login.auth_plugin);
    out.push_back('\0');
  }
  if ((login.capabilities & capability::connect_attrs) != 0) {
    std::string attrs;
    for (const auto& [key, value] : login.attributes) {
      detail::put_lenenc_bytes(attrs, key);
      detail::put_lenenc_bytes(attrs, value);
    }
    detail::put_lenenc_bytes(out, attrs);
  }
  return out;
}

Result<AuthSwitch> parse_auth_switch(std::string_view payload) {
  detail::ByteReader r(payload);
  (void)r.u8("its header");
  AuthSwitch s;
  if (r.ok() && r.at_end()) {
    return fail(ErrorKind::authentication, "the server asks for the pre-4.1 password method, which is not supported");
  }
  s.plugin = std::string(r.cstr("the method name"));
  s.data = std::string(r.rest());
  if (!r.ok()) return malformed<AuthSwitch>("authentication switch", r);
  return s;
}

}  // namespace mywire
