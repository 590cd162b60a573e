#include "quorvane/client/handshake.hpp"

#include <unistd.h>

#include "base/status_macros.hpp"
#include "handshake_stream.hpp"
#include "quorvane/client/tls_stream.hpp"
#include "quorvane/tds/login7.hpp"
#include "quorvane/tds/packet.hpp"
#include "quorvane/tds/token_reader.hpp"

namespace quorvane {
namespace {

using Level = TdsEncryptionLevel;

// Stands in for the Windows computer name: the first 15 characters of the host name, as the
// server expects a NetBIOS-length name.
std::string local_host_name() {
  char buf[256] = {};
  if (::gethostname(buf, sizeof buf - 1) != 0) return {};
  std::string name(buf);
  if (name.size() > 15) name.resize(15);
  return name;
}

std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (const char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

asio::awaitable<TdsStatus> write_message(TdsByteStream& stream, TdsPacketHeader header, Bytes& body,
                                         std::size_t packet_size) {
  std::vector<Bytes> packets = split_into_packets(header, body, packet_size);
  wipe_and_release(body);
  TdsStatus result;
  for (auto& p : packets) {
    if (result) result = co_await stream.write_all(p);
    wipe_and_release(p);
  }
  co_return result;
}

// The joined payload of one message; a stream that ends first yields what arrived.
asio::awaitable<TdsResult<Bytes>> read_message(TdsByteStream& stream) {
  Bytes buffer, payload;
  for (;;) {
    ONDREL_CO_ASSIGN_OR_RETURN(auto out, TdsPacketCodec::decode(buffer));
    if (out.kind == TdsPacketCodec::Outcome::Kind::Packet) {
      put_bytes(payload, out.packet.payload);
      if (out.packet.header.status & packet_status::EndOfMessage) co_return payload;
      continue;
    }
    std::uint8_t chunk[8192];
    ONDREL_CO_ASSIGN_OR_RETURN(auto n, co_await stream.read_some(chunk));
    if (n == 0) co_return payload;
    buffer.insert(buffer.end(), chunk, chunk + n);
  }
}

TdsStatus read_login_response(TdsContext& ctx, std::span<const std::uint8_t> payload) {
  TdsTokenReader reader(ctx);
  std::optional<TokenError> first_error;
  std::optional<std::pair<std::string, std::uint16_t>> route;
  for (;;) {
    auto step = reader.next(payload, true);
    if (step.kind == TdsTokenReader::Step::Kind::Error) {
      // The reader reports a kept server ERROR at the end of the response; the DONE is missing then.
      if (step.error.kind != TdsErrorKind::Server) return fail(std::move(step.error));
      break;
    }
    if (step.kind != TdsTokenReader::Step::Kind::Token) break;
    payload = payload.subspan(step.consumed);
    const auto& t = step.token;
    switch (t.kind) {
      case TdsReceivedToken::Kind::Error:
        if (!first_error) first_error = t.as<TokenError>();
        break;
      case TdsReceivedToken::Kind::EnvChange:
        if (t.as<TokenEnvChange>().kind == TokenEnvChange::Kind::Routing) {
          route = {t.as<TokenEnvChange>().new_text, t.as<TokenEnvChange>().port};
        }
        break;
      case TdsReceivedToken::Kind::Done:
        if (first_error) return fail(TdsError::from_server(*first_error));
        if (route) return fail(TdsError::routing(route->first, route->second));
        return {};
      default:
        break;
    }
  }
  return fail(TdsError::protocol("Never got DONE token."));
}

TdsResult<Bytes> read_sspi_token(TdsContext& ctx, std::span<const std::uint8_t> payload) {
  TdsTokenReader reader(ctx);
  std::optional<TokenError> first_error;
  for (;;) {
    auto step = reader.next(payload, true);
    if (step.kind == TdsTokenReader::Step::Kind::Error && step.error.kind != TdsErrorKind::Server) {
      return fail(std::move(step.error));
    }
    if (step.kind != TdsTokenReader::Step::Kind::Token) break;
    payload = payload.subspan(step.consumed);
    if (step.token.kind == TdsReceivedToken::Kind::Error && !first_error) first_error = step.token.as<TokenError>();
    if (step.token.kind == TdsReceivedToken::Kind::Sspi) return std::move(step.token.as<TokenSspi>().blob);
  }
  if (first_error) return fail(TdsError::from_server(*first_error));
  return fail(TdsError::sspi("Never got SSPI token."));
}

TlsOptions tls_options(const TdsConfig& config) {
  TlsOptions o;
  o.server_name = config.tls_server_name();
  o.trust_all = config.trust_all();
  o.trust_sources = config.trust_sources();
  o.use_system_roots = config.use_system_roots;
  o.client_identity = config.client_identity ? &*config.client_identity : nullptr;
  o.alpn_tds8 = config.encryption == Level::Strict;
  return o;
}

}  // namespace

std::string_view encryption_level_name(TdsEncryptionLevel level) {
  switch (level) {
    case Level::Off: return "Off";
    case Level::On: return "On";
    case Level::NotSupported: return "NotSupported";
    case Level::Required: return "Required";
    case Level::Strict: return "Strict";
  }
  return "Unknown";
}

TdsResult<TdsEncryptionLevel> negotiate_encryption(TdsEncryptionLevel configured, TdsEncryptionLevel server) {
  switch (configured) {
    case Level::Strict: return Level::Strict;
    case Level::Off:
      return server == Level::Off ? Level::Off : Level::On;
    case Level::NotSupported:
      return server == Level::NotSupported ? Level::NotSupported : Level::On;
    case Level::On:
    case Level::Required:
      if (server == Level::Off || server == Level::NotSupported) {
        return fail(TdsError::protocol("Server does not allow the requested encryption level."));
      }
      return Level::On;
  }
  return fail(TdsError::protocol("Server does not allow the requested encryption level."));
}

asio::awaitable<TdsResult<std::unique_ptr<TdsConnection>>> connect_tds(TdsConfig config,
                                                                       std::unique_ptr<TdsByteStream> raw,
                                                                       ondrel::Limits limits) {
  // Any early return drops `stream`, and with it the socket: no half-open connection survives.
  auto bounded_owner = std::make_unique<HandshakeStream>(std::move(raw), config.handshake_timeout, std::move(limits));
  HandshakeStream* bounded_stream = bounded_owner.get();
  std::unique_ptr<TdsByteStream> stream = std::move(bounded_owner);

  TdsContext ctx;
  ctx.lossy_utf16 = config.lossy_utf16;
  TlsByteStream* tls = nullptr;
  const TlsOptions tls_opts = tls_options(config);

  if (config.encryption == Level::Strict) {
    ONDREL_CO_ASSIGN_OR_RETURN(auto made, TlsByteStream::create(std::move(stream), tls_opts));
    tls = made.get();
    stream = std::move(made);
    ONDREL_CO_RETURN_IF_ERROR(co_await tls->handshake(false));
  }

  TdsPrelogin prelogin = TdsPrelogin::make();
  prelogin.encryption = config.encryption;
  prelogin.instance_name = config.instance_name;
  prelogin.fed_auth_required = std::holds_alternative<TdsAccessToken>(config.auth);
  Bytes body;
  ONDREL_CO_RETURN_IF_ERROR(prelogin.encode(body));
  ONDREL_CO_RETURN_IF_ERROR(
      co_await write_message(*stream, TdsPacketHeader::prelogin(ctx.next_packet_id()), body, ctx.packet_size));
  ONDREL_CO_ASSIGN_OR_RETURN(auto answer_bytes, co_await read_message(*stream));
  auto answer = TdsPrelogin::decode(answer_bytes);
  if (!answer) co_return fail(answer.error());
  if (config.instance_name && answer->instance_name) {
    co_return fail(TdsError::protocol("server rejected the requested instance " + quoted(*config.instance_name) +
                                      " (INSTOPT validity byte was non-zero, got " + quoted(*answer->instance_name) + ")"));
  }
  ONDREL_CO_ASSIGN_OR_RETURN(auto level, negotiate_encryption(config.encryption, answer->encryption));

  if (level == Level::Off || level == Level::On) {
    ONDREL_CO_ASSIGN_OR_RETURN(auto made, TlsByteStream::create(std::move(stream), tls_opts));
    tls = made.get();
    stream = std::move(made);
    ONDREL_CO_RETURN_IF_ERROR(co_await tls->handshake(true));
  }

  TdsLogin login = TdsLogin::make();
  if (config.database) login.database = *config.database;
  if (config.host) login.server_name = *config.host;
  if (config.application_name) login.app_name = *config.application_name;
  login.host_name = config.client_host_name ? *config.client_host_name : local_host_name();
  login.set_readonly(config.readonly);
  if (config.packet_size) login.packet_size = *config.packet_size;
  bool carries_secret = false;
  std::unique_ptr<TdsSspiProvider> sspi;
  if (auto* sql = std::get_if<TdsSqlLogin>(&config.auth)) {
    login.user_name = sql->user;
    login.set_password(sql->password.view());
    carries_secret = true;
  } else if (auto* token = std::get_if<TdsAccessToken>(&config.auth)) {
    login.set_fed_auth_token(token->token.view(), answer->fed_auth_required, answer->nonce);
    carries_secret = true;
  } else if (auto* integrated = std::get_if<TdsIntegrated>(&config.auth)) {
    sspi = integrated->provider ? integrated->provider() : make_gssapi_provider();
    ONDREL_CO_ASSIGN_OR_RETURN(auto first, sspi->first_token(config.service_principal_name()));
    login.set_integrated_security(std::move(first));
  }
  config.auth = TdsUnauthenticated{};  // the configuration's copy of the secret is wiped here
  // Encryption was asked for, so a password or token must never leave in the clear.
  if (carries_secret && tls == nullptr && config.encryption != Level::NotSupported) {
    co_return fail(TdsError::protocol("refusing to send login credentials without TLS"));
  }
  ONDREL_CO_ASSIGN_OR_RETURN(auto encoded, login.encode());
  ONDREL_CO_RETURN_IF_ERROR(
      co_await write_message(*stream, TdsPacketHeader::login(ctx.next_packet_id()), encoded, ctx.packet_size));

  if (level == Level::Off && tls != nullptr) {
    // Login-only encryption: the server continues in plain TCP right after LOGIN7.
    stream = tls->release_inner();
    tls = nullptr;
  }

  if (sspi) {
    ONDREL_CO_ASSIGN_OR_RETURN(auto challenge_message, co_await read_message(*stream));
    auto challenge = read_sspi_token(ctx, challenge_message);
    if (!challenge) co_return fail(challenge.error());
    ONDREL_CO_ASSIGN_OR_RETURN(auto answer, sspi->respond(*challenge));
    if (!answer) co_return fail(TdsError::sspi("NTLM handshake produced no response to the server challenge"));
    ONDREL_CO_RETURN_IF_ERROR(
        co_await write_message(*stream, TdsPacketHeader::sspi(ctx.next_packet_id()), *answer, ctx.packet_size));
  }

  ONDREL_CO_ASSIGN_OR_RETURN(auto response, co_await read_message(*stream));
  ONDREL_CO_RETURN_IF_ERROR(read_login_response(ctx, response));
  bounded_stream->release_limits();
  ctx.command_timeout = config.command_timeout;
  co_return std::make_unique<TdsConnection>(std::move(stream), std::move(ctx));
}

}  // namespace quorvane
