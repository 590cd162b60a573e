#include "pgwire/frontend.hpp"

#include <limits>

namespace pgwire {
namespace {

void put_i32(std::string& out, std::int32_t v) {
  const auto u = static_cast<std::uint32_t>(v);
  out.push_back(static_cast<char>(u >> 24));
  out.push_back(static_cast<char>(u >> 16));
  out.push_back(static_cast<char>(u >> 8));
  out.push_back(static_cast<char>(u));
}

void put_i16(std::string& out, std::int16_t v) {
  const auto u = static_cast<std::uint16_t>(v);
  out.push_back(static_cast<char>(u >> 8));
  out.push_back(static_cast<char>(u));
}

// Writes the 4-byte length of the message that starts at `start` (the length field's offset).
void patch_length(std::string& out, std::size_t start) {
  const auto len = static_cast<std::uint32_t>(out.size() - start);
  out[start] = static_cast<char>(len >> 24);
  out[start + 1] = static_cast<char>(len >> 16);
  out[start + 2] = static_cast<char>(len >> 8);
  out[start + 3] = static_cast<char>(len);
}

std::size_t begin(std::string& out, char type) {
  out.push_back(type);
  const std::size_t start = out.size();
  out.append(4, '\0');
  return start;
}

bool has_nul(std::string_view text) { return text.find('\0') != std::string_view::npos; }

Result<void> nul_error(std::string_view what) {
  return fail(ErrorKind::usage, std::string(what) + " contains a NUL byte");
}

void put_cstr(std::string& out, std::string_view text) {
  out.append(text);
  out.push_back('\0');
}

// A message over 1 GiB is refused by the server; refuse it before sending.
constexpr std::size_t max_message = 0x3fffffff;

Result<void> check_size(const std::string& out, std::size_t start) {
  if (out.size() - start > max_message) return fail(ErrorKind::usage, "message too large");
  return {};
}

}  // namespace

Result<void> encode_startup(std::string& out, const StartupParams& params) {
  for (const auto& [key, value] : params) {
    if (key.empty() || has_nul(key) || has_nul(value)) return nul_error("startup parameter");
  }
  const std::size_t start = out.size();
  out.append(4, '\0');
  put_i32(out, protocol_version_3);
  for (const auto& [key, value] : params) {
    put_cstr(out, key);
    put_cstr(out, value);
  }
  out.push_back('\0');
  patch_length(out, start);
  return {};
}

void encode_ssl_request(std::string& out) {
  put_i32(out, 8);
  put_i32(out, ssl_request_code);
}

void encode_cancel_request(std::string& out, std::int32_t process_id, std::int32_t secret_key) {
  put_i32(out, 16);
  put_i32(out, cancel_request_code);
  put_i32(out, process_id);
  put_i32(out, secret_key);
}

Result<void> encode_password(std::string& out, std::string_view password) {
  if (has_nul(password)) return nul_error("password");
  const std::size_t start = begin(out, 'p');
  put_cstr(out, password);
  patch_length(out, start);
  return {};
}

Result<void> encode_sasl_initial(std::string& out, std::string_view mechanism, std::string_view data) {
  if (has_nul(mechanism)) return nul_error("mechanism");
  const std::size_t start = begin(out, 'p');
  put_cstr(out, mechanism);
  put_i32(out, static_cast<std::int32_t>(data.size()));
  out.append(data);
  patch_length(out, start);
  return {};
}

void encode_sasl_response(std::string& out, std::string_view data) {
  const std::size_t start = begin(out, 'p');
  out.append(data);
  patch_length(out, start);
}

Result<void> encode_query(std::string& out, std::string_view sql) {
  if (has_nul(sql)) return nul_error("query text");
  if (sql.size() > max_message) return fail(ErrorKind::usage, "message too large");
  const std::size_t start = begin(out, 'Q');
  put_cstr(out, sql);
  patch_length(out, start);
  return {};
}

Result<void> encode_parse(std::string& out, std::string_view name, std::string_view sql,
                          std::span<const std::uint32_t> param_types) {
  if (has_nul(name)) return nul_error("statement name");
  if (has_nul(sql)) return nul_error("query text");
  if (param_types.size() > 65535) return fail(ErrorKind::usage, "too many parameters");
  if (sql.size() > max_message) return fail(ErrorKind::usage, "message too large");
  const std::size_t start = begin(out, 'P');
  put_cstr(out, name);
  put_cstr(out, sql);
  put_i16(out, static_cast<std::int16_t>(param_types.size()));
  for (const auto oid : param_types) put_i32(out, static_cast<std::int32_t>(oid));
  patch_length(out, start);
  return check_size(out, start);
}

Result<void> encode_bind(std::string& out, std::string_view portal, std::string_view statement,
                         std::span<const ParamValue> params, std::span<const Format> result_formats) {
  if (has_nul(portal)) return nul_error("portal name");
  if (has_nul(statement)) return nul_error("statement name");
  if (params.size() > 65535 || result_formats.size() > 65535) {
    return fail(ErrorKind::usage, "too many parameters");
  }
  const std::size_t start = begin(out, 'B');
  put_cstr(out, portal);
  put_cstr(out, statement);
  put_i16(out, static_cast<std::int16_t>(params.size()));
  for (const auto& p : params) put_i16(out, static_cast<std::int16_t>(p.format));
  put_i16(out, static_cast<std::int16_t>(params.size()));
  for (const auto& p : params) {
    if (!p.bytes) {
      put_i32(out, -1);
      continue;
    }
    if (p.bytes->size() > max_message) {
      out.resize(start - 1);
      return fail(ErrorKind::usage, "message too large");
    }
    put_i32(out, static_cast<std::int32_t>(p.bytes->size()));
    out.append(*p.bytes);
  }
  put_i16(out, static_cast<std::int16_t>(result_formats.size()));
  for (const auto f : result_formats) put_i16(out, static_cast<std::int16_t>(f));
  patch_length(out, start);
  if (auto checked = check_size(out, start); !checked) {
    out.resize(start - 1);
    return checked;
  }
  return {};
}

Result<void> encode_describe(std::string& out, char kind, std::string_view name) {
  if (kind != 'S' && kind != 'P') return fail(ErrorKind::usage, "describe kind must be S or P");
  if (has_nul(name)) return nul_error("name");
  const std::size_t start = begin(out, 'D');
  out.push_back(kind);
  put_cstr(out, name);
  patch_length(out, start);
  return {};
}

Result<void> encode_execute(std::string& out, std::string_view portal, std::int32_t max_rows) {
  if (has_nul(portal)) return nul_error("portal name");
  const std::size_t start = begin(out, 'E');
  put_cstr(out, portal);
  put_i32(out, max_rows);
  patch_length(out, start);
  return {};
}

Result<void> encode_close(std::string& out, char kind, std::string_view name) {
  if (kind != 'S' && kind != 'P') return fail(ErrorKind::usage, "close kind must be S or P");
  if (has_nul(name)) return nul_error("name");
  const std::size_t start = begin(out, 'C');
  out.push_back(kind);
  put_cstr(out, name);
  patch_length(out, start);
  return {};
}

void encode_sync(std::string& out) { patch_length(out, begin(out, 'S')); }
void encode_flush(std::string& out) { patch_length(out, begin(out, 'H')); }

void encode_copy_data(std::string& out, std::string_view data) {
  const std::size_t start = begin(out, 'd');
  out.append(data);
  patch_length(out, start);
}

void encode_copy_done(std::string& out) { patch_length(out, begin(out, 'c')); }

Result<void> encode_copy_fail(std::string& out, std::string_view reason) {
  if (has_nul(reason)) return nul_error("reason");
  const std::size_t start = begin(out, 'f');
  put_cstr(out, reason);
  patch_length(out, start);
  return {};
}

void encode_terminate(std::string& out) { patch_length(out, begin(out, 'X')); }

}  // namespace pgwire
