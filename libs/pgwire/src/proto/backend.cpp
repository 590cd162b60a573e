#include "pgwire/backend.hpp"

#include <charconv>

#include "base/status_macros.hpp"
#include "byte_reader.hpp"

namespace pgwire {

using detail::ByteReader;

namespace {

// Every check names its own reason, so a refused message says what was wrong with it.
ondrel::Unexpected<Error> malformed(char type, std::string_view reason) {
  return fail(ErrorKind::protocol, std::string("malformed message of type '") +
                                       (type >= 0x20 && type < 0x7f ? std::string(1, type) : std::string("?")) +
                                       "': " + std::string(reason));
}

Result<ServerMessage> parse_fields(std::string_view body, char type) {
  ByteReader r(body);
  ServerMessage msg;
  for (;;) {
    const auto code = static_cast<char>(r.u8());
    if (!r.ok()) return malformed(type, "field list without its terminator");
    if (code == '\0') break;
    const auto value = r.cstr();
    if (!r.ok()) return malformed(type, "field value without its NUL");
    msg.fields.emplace_back(code, std::string(value));
  }
  if (!r.at_end()) return malformed(type, "bytes after the field list");
  return msg;
}

Result<BackendMessage> parse_row_description(std::string_view body) {
  ByteReader r(body);
  const auto count = r.i16();
  if (!r.ok()) return malformed('T', "no column count");
  if (count < 0) return malformed('T', "negative column count");
  RowDescription d;
  // Each column takes at least 19 bytes, so a count the body cannot hold is refused before
  // anything is reserved.
  if (static_cast<std::size_t>(count) * 19 > r.remaining()) return malformed('T', "column count exceeds body");
  d.columns.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    Column c;
    c.name = std::string(r.cstr());
    c.table_oid = static_cast<std::uint32_t>(r.i32());
    c.column_number = r.i16();
    c.type_oid = static_cast<std::uint32_t>(r.i32());
    c.type_size = r.i16();
    c.type_modifier = r.i32();
    const auto format = r.i16();
    if (!r.ok()) return malformed('T', "truncated column");
    if (format != 0 && format != 1) return malformed('T', "unknown column format");
    c.format = static_cast<Format>(format);
    d.columns.push_back(std::move(c));
  }
  if (!r.at_end()) return malformed('T', "bytes after the last column");
  return d;
}

Result<BackendMessage> parse_data_row(std::string_view body) {
  ByteReader r(body);
  const auto count = r.i16();
  if (!r.ok()) return malformed('D', "no field count");
  if (count < 0) return malformed('D', "negative field count");
  for (int i = 0; i < count; ++i) {
    const auto len = r.i32();
    if (!r.ok()) return malformed('D', "fewer fields than counted");
    if (len < -1) return malformed('D', "negative field length");
    if (len > 0) r.bytes(static_cast<std::size_t>(len));
    if (!r.ok()) return malformed('D', "field longer than the message");
  }
  if (!r.at_end()) return malformed('D', "bytes after the last field");
  return DataRow{body, static_cast<std::uint16_t>(count)};
}

Result<BackendMessage> parse_copy_response(char type, std::string_view body) {
  ByteReader r(body);
  CopyResponse c;
  c.kind = type;
  const auto overall = r.u8();
  const auto count = r.i16();
  if (!r.ok()) return malformed(type, "truncated copy header");
  if (overall > 1) return malformed(type, "unknown copy format");
  if (count < 0) return malformed(type, "negative column count");
  c.format = static_cast<Format>(overall);
  if (static_cast<std::size_t>(count) * 2 != r.remaining()) return malformed(type, "column formats do not match their count");
  for (int i = 0; i < count; ++i) {
    const auto f = r.i16();
    if (f != 0 && f != 1) return malformed(type, "unknown column format");
    c.column_formats.push_back(static_cast<Format>(f));
  }
  return c;
}

template <class M>
Result<BackendMessage> empty_body(char type, std::string_view body) {
  if (!body.empty()) return malformed(type, "body on a message that has none");
  return M{};
}

}  // namespace

std::string_view ServerMessage::field(char code) const {
  for (const auto& [c, value] : fields) {
    if (c == code) return value;
  }
  return {};
}

std::string_view ServerMessage::severity() const {
  const auto plain = field('V');
  return plain.empty() ? field('S') : plain;
}

Error server_error(ServerMessage message) {
  std::string text(message.message());
  return Error{ErrorKind::server, std::move(text), std::move(message), {}};
}

std::string_view to_string(ErrorKind kind) {
  switch (kind) {
    case ErrorKind::io: return "io";
    case ErrorKind::timeout: return "timeout";
    case ErrorKind::cancelled: return "cancelled";
    case ErrorKind::protocol: return "protocol";
    case ErrorKind::server: return "server";
    case ErrorKind::authentication: return "authentication";
    case ErrorKind::password_missing: return "password_missing";
    case ErrorKind::tls: return "tls";
    case ErrorKind::tls_refused: return "tls_refused";
    case ErrorKind::broken: return "broken";
    case ErrorKind::usage: return "usage";
  }
  return "unknown";
}

Result<std::optional<Frame>> next_frame(std::string_view data, std::size_t max_message) {
  if (data.size() < 5) return std::optional<Frame>{};
  ByteReader r(data.substr(1, 4));
  const auto len = r.i32();
  if (len < 4) return fail(ErrorKind::protocol, "message length below 4");
  if (static_cast<std::size_t>(len) > max_message) {
    return fail(ErrorKind::protocol, "message length over the limit");
  }
  const auto total = static_cast<std::size_t>(len) + 1;
  if (data.size() < total) return std::optional<Frame>{};
  return std::optional<Frame>{Frame{data[0], data.substr(5, total - 5)}};
}

Result<bool> parse_ssl_answer(char byte) {
  if (byte == 'S') return true;
  if (byte == 'N') return false;
  return fail(ErrorKind::protocol, "unexpected answer to the TLS request");
}

Result<BackendMessage> parse_backend_message(const Frame& frame) {
  const auto body = frame.body;
  switch (frame.type) {
    case 'R': {
      ByteReader r(body);
      AuthRequest a;
      a.code = r.i32();
      if (!r.ok()) return malformed('R', "no authentication code");
      a.data = r.rest();
      if (a.code == 5 && a.data.size() != 4) return malformed('R', "MD5 salt is not 4 bytes");
      if ((a.code == 0 || a.code == 3) && !a.data.empty()) return malformed('R', "data after an authentication code that has none");
      return a;
    }
    case 'K': {
      ByteReader r(body);
      BackendKey k{r.i32(), r.i32()};
      if (!r.ok()) return malformed('K', "truncated key");
      if (!r.at_end()) return malformed('K', "bytes after the key");
      return k;
    }
    case 'S': {
      ByteReader r(body);
      ParameterStatus p{r.cstr(), r.cstr()};
      if (!r.ok()) return malformed('S', "name or value without its NUL");
      if (!r.at_end()) return malformed('S', "bytes after the value");
      return p;
    }
    case 'Z': {
      if (body.size() != 1) return malformed('Z', "status is not one byte");
      if (body[0] != 'I' && body[0] != 'T' && body[0] != 'E') return malformed('Z', "unknown transaction status");
      return ReadyForQuery{body[0]};
    }
    case 'T': return parse_row_description(body);
    case 't': {
      ByteReader r(body);
      const auto count = r.i16();
      if (!r.ok()) return malformed('t', "no type count");
      if (count < 0) return malformed('t', "negative type count");
      if (static_cast<std::size_t>(count) * 4 != r.remaining()) return malformed('t', "types do not match their count");
      ParameterDescription d;
      d.types.reserve(static_cast<std::size_t>(count));
      for (int i = 0; i < count; ++i) d.types.push_back(static_cast<std::uint32_t>(r.i32()));
      return d;
    }
    case 'D': return parse_data_row(body);
    case 'C': {
      ByteReader r(body);
      CommandComplete c{r.cstr()};
      if (!r.ok()) return malformed('C', "tag without its NUL");
      if (!r.at_end()) return malformed('C', "bytes after the tag");
      return c;
    }
    case 'N': {
      ONDREL_ASSIGN_OR_RETURN(auto m, parse_fields(body, 'N'));
      return Notice{std::move(m)};
    }
    case 'E': {
      ONDREL_ASSIGN_OR_RETURN(auto m, parse_fields(body, 'E'));
      return ErrorResponse{std::move(m)};
    }
    case 'A': {
      ByteReader r(body);
      Notification n;
      n.process_id = r.i32();
      n.channel = r.cstr();
      n.payload = r.cstr();
      if (!r.ok()) return malformed('A', "truncated notification");
      if (!r.at_end()) return malformed('A', "bytes after the payload");
      return n;
    }
    case 'G':
    case 'H':
    case 'W': return parse_copy_response(frame.type, body);
    case 'd': return CopyData{body};
    case 'c': return empty_body<CopyDone>('c', body);
    case 'v': {
      ByteReader r(body);
      NegotiateProtocol n;
      n.newest_minor = r.i32();
      const auto count = r.i32();
      if (!r.ok()) return malformed('v', "truncated header");
      if (count < 0) return malformed('v', "negative option count");
      // Each option takes at least its NUL, so a count the body cannot hold is refused first.
      if (static_cast<std::size_t>(count) > r.remaining()) return malformed('v', "option count exceeds body");
      for (int i = 0; i < count; ++i) n.unknown_options.push_back(r.cstr());
      if (!r.ok()) return malformed('v', "option without its NUL");
      if (!r.at_end()) return malformed('v', "bytes after the options");
      return n;
    }
    case '1': return empty_body<ParseComplete>('1', body);
    case '2': return empty_body<BindComplete>('2', body);
    case '3': return empty_body<CloseComplete>('3', body);
    case 'n': return empty_body<NoData>('n', body);
    case 'I': return empty_body<EmptyQuery>('I', body);
    case 's': return empty_body<PortalSuspended>('s', body);
    default: return fail(ErrorKind::protocol, "unknown message type");
  }
}

bool DataRowFields::next(std::optional<std::string_view>& field) {
  if (left_ == 0) return false;
  --left_;
  ByteReader r(rest_);
  const auto len = r.i32();
  if (len < 0) {
    field.reset();
  } else {
    field = r.bytes(static_cast<std::size_t>(len));
  }
  rest_ = r.rest();
  return true;
}

std::optional<std::uint64_t> rows_affected(std::string_view tag) {
  const auto space = tag.rfind(' ');
  if (space == std::string_view::npos) return std::nullopt;
  const auto digits = tag.substr(space + 1);
  std::uint64_t n = 0;
  const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc{} || ptr != digits.data() + digits.size() || digits.empty()) return std::nullopt;
  return n;
}

}  // namespace pgwire
