#pragma once
// Encoders of the messages a client sends. Each appends one complete message to `out`, so that
// several requests can be queued in one buffer and written together.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "pgwire/error.hpp"

namespace pgwire {

inline constexpr std::int32_t protocol_version_3 = 196608;
inline constexpr std::int32_t ssl_request_code = 80877103;
inline constexpr std::int32_t cancel_request_code = 80877102;

enum class Format : std::int16_t { text = 0, binary = 1 };

// A parameter value for Bind: absent means SQL NULL.
struct ParamValue {
  std::optional<std::string> bytes;
  Format format = Format::text;
};

using StartupParams = std::vector<std::pair<std::string, std::string>>;

// Texts that travel as NUL-terminated strings must not contain NUL: the server would read a
// shorter text than the caller meant. These encoders refuse such input with ErrorKind::usage.
Result<void> encode_startup(std::string& out, const StartupParams& params);
void encode_ssl_request(std::string& out);
void encode_cancel_request(std::string& out, std::int32_t process_id, std::int32_t secret_key);
Result<void> encode_password(std::string& out, std::string_view password);
Result<void> encode_sasl_initial(std::string& out, std::string_view mechanism, std::string_view data);
void encode_sasl_response(std::string& out, std::string_view data);
Result<void> encode_query(std::string& out, std::string_view sql);
Result<void> encode_parse(std::string& out, std::string_view name, std::string_view sql,
                          std::span<const std::uint32_t> param_types);
Result<void> encode_bind(std::string& out, std::string_view portal, std::string_view statement,
                         std::span<const ParamValue> params, std::span<const Format> result_formats);
Result<void> encode_describe(std::string& out, char kind, std::string_view name);  // 'S' or 'P'
Result<void> encode_execute(std::string& out, std::string_view portal, std::int32_t max_rows);
Result<void> encode_close(std::string& out, char kind, std::string_view name);
void encode_sync(std::string& out);
void encode_flush(std::string& out);
void encode_copy_data(std::string& out, std::string_view data);
void encode_copy_done(std::string& out);
Result<void> encode_copy_fail(std::string& out, std::string_view reason);
void encode_terminate(std::string& out);

}  // namespace pgwire
