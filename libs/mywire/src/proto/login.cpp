#include "mywire/login.hpp"

#include "mywire/auth.hpp"
#include "mywire/protocol.hpp"

namespace mywire {
namespace {

constexpr std::string_view native = "mysql_native_password";
constexpr std::string_view caching_sha2 = "caching_sha2_password";
constexpr std::string_view sha256 = "sha256_password";
constexpr std::string_view cleartext = "mysql_clear_password";
constexpr std::string_view ed25519 = "client_ed25519";

LoginAction send(std::string payload) { return LoginAction{LoginAction::Kind::send, std::move(payload)}; }

}  // namespace

LoginMachine::~LoginMachine() {
  wipe(options_.password);
  wipe(scramble_);
}

Result<LoginAction> LoginMachine::on_greeting(std::string_view payload) {
  ONDREL_ASSIGN_OR_RETURN(greeting_, parse_greeting(payload));
  const std::uint32_t server = greeting_.capabilities;
  std::uint32_t wanted = capability::long_password | capability::long_flag | capability::protocol_41 |
                         capability::transactions | capability::secure_connection | capability::multi_results |
                         capability::ps_multi_results | capability::plugin_auth |
                         capability::plugin_auth_lenenc_data | capability::session_track | capability::deprecate_eof;
  if (options_.multi_statements) wanted |= capability::multi_statements;
  if (options_.found_rows) wanted |= capability::found_rows;
  if (options_.compress) wanted |= capability::compress;
  if (!options_.database.empty()) wanted |= capability::connect_with_db;
  if (!options_.attributes.empty()) wanted |= capability::connect_attrs;
  capabilities_ = wanted & server;
  if (!options_.database.empty() && (capabilities_ & capability::connect_with_db) == 0) {
    return fail(ErrorKind::protocol, "the server cannot take a database at login");
  }
  scramble_ = greeting_.nonce;
  plugin_ = greeting_.auth_plugin.empty() ? std::string(native) : greeting_.auth_plugin;
  if (options_.tls != TlsMode::disable) {
    if ((server & capability::ssl) != 0) {
      capabilities_ |= capability::ssl;
      return LoginAction{LoginAction::Kind::start_tls, encode_ssl_request(capabilities_, options_.max_packet)};
    }
    if (options_.tls == TlsMode::require) return fail(ErrorKind::tls_refused, "the server does not offer TLS");
  }
  return login_message();
}

Result<LoginAction> LoginMachine::on_tls_started() {
  tls_ = true;
  return login_message();
}

Result<LoginAction> LoginMachine::login_message() {
  // A method this client cannot answer, or may not answer yet (cleartext), is answered as the
  // native method; the server then asks for the one it wants with a switch.
  const bool known = plugin_ == native || plugin_ == caching_sha2 || plugin_ == sha256 || plugin_ == ed25519;
  if (!known) plugin_ = std::string(native);
  ONDREL_ASSIGN_OR_RETURN(std::string auth, answer(plugin_, scramble_));
  if ((capabilities_ & capability::plugin_auth_lenenc_data) == 0 && auth.size() > 250) {
    wipe(auth);
    return fail(ErrorKind::protocol, "the server cannot take an authentication answer this long");
  }
  LoginMessage login{.capabilities = capabilities_,
                     .max_packet = options_.max_packet,
                     .user = options_.user,
                     .auth_response = std::move(auth),
                     .database = options_.database,
                     .auth_plugin = plugin_,
                     .attributes = options_.attributes};
  auto payload = encode_login(login);
  wipe(login.auth_response);
  return send(std::move(payload));
}

Result<std::string> LoginMachine::full_password() {
  if (tls_) {
    std::string plain = options_.password;
    plain.push_back('\0');
    return plain;
  }
  if (!options_.server_public_key_pem.empty()) {
    return rsa_password_answer(options_.password, scramble_, options_.server_public_key_pem);
  }
  return fail(ErrorKind::authentication,
              "the server asks for the full password, which this client sends only over TLS or encrypted with an "
              "RSA key the caller provides or allows the server to send");
}

Result<std::string> LoginMachine::answer(std::string_view plugin, std::string_view scramble) {
  if (plugin == native) return native_password_answer(options_.password, scramble);
  if (plugin == caching_sha2) return caching_sha2_answer(options_.password, scramble);
  if (plugin == ed25519) return ed25519_answer(options_.password, scramble);
  if (plugin == sha256) {
    if (options_.password.empty()) return std::string(1, '\0');
    if (!tls_ && options_.server_public_key_pem.empty() && options_.allow_server_public_key) {
      awaiting_key_ = true;
      return std::string(1, '\1');
    }
    return full_password();
  }
  if (plugin == cleartext) {
    if (!options_.allow_cleartext) {
      return fail(ErrorKind::authentication,
                  "the server asks for the password in clear text (mysql_clear_password), which is not allowed for "
                  "this connection");
    }
    if (!tls_ && !options_.allow_cleartext_without_tls) {
      return fail(ErrorKind::authentication,
                  "the server asks for the password in clear text over a connection without TLS");
    }
    std::string plain = options_.password;
    plain.push_back('\0');
    return plain;
  }
  return fail(ErrorKind::authentication,
              "the server asks for the authentication method " + std::string(plugin) + ", which this client does not support");
}

Result<LoginAction> LoginMachine::on_packet(std::string_view payload) {
  if (done_) return fail(ErrorKind::protocol, "a packet after the login was complete");
  if (payload.empty()) return fail(ErrorKind::protocol, "an empty packet during authentication");
  const auto header = static_cast<std::uint8_t>(payload[0]);
  if (header == 0x00) {
    ONDREL_ASSIGN_OR_RETURN(ok_, parse_ok(payload, capabilities_));
    done_ = true;
    wipe(options_.password);
    return LoginAction{LoginAction::Kind::done, {}};
  }
  if (header == 0xFF) {
    ONDREL_ASSIGN_OR_RETURN(auto e, parse_err(payload));
    return ondrel::Unexpected(server_error(std::move(e)));
  }
  if (header == 0xFE) {
    ONDREL_ASSIGN_OR_RETURN(auto change, parse_auth_switch(payload));
    plugin_ = std::move(change.plugin);
    wipe(scramble_);
    scramble_ = std::move(change.data);
    // The scramble ends with a NUL that is no part of it.
    if (!scramble_.empty() && scramble_.back() == '\0') scramble_.pop_back();
    awaiting_key_ = false;
    ONDREL_ASSIGN_OR_RETURN(auto reply, answer(plugin_, scramble_));
    return send(std::move(reply));
  }
  if (header == 0x01) return on_more_data(payload.substr(1));
  return fail(ErrorKind::protocol, "an unexpected packet during authentication (header " + std::to_string(header) + ")");
}

Result<LoginAction> LoginMachine::on_more_data(std::string_view data) {
  if (awaiting_key_) {
    awaiting_key_ = false;
    ONDREL_ASSIGN_OR_RETURN(auto reply, rsa_password_answer(options_.password, scramble_, data));
    return send(std::move(reply));
  }
  if (plugin_ == caching_sha2 && data.size() == 1) {
    if (data[0] == 3) return LoginAction{LoginAction::Kind::wait, {}};  // the fast path matched; OK follows
    if (data[0] == 4) {
      if (!tls_ && options_.server_public_key_pem.empty() && options_.allow_server_public_key) {
        awaiting_key_ = true;
        return send(std::string(1, '\2'));
      }
      ONDREL_ASSIGN_OR_RETURN(auto reply, full_password());
      return send(std::move(reply));
    }
  }
  return fail(ErrorKind::protocol, "unexpected authentication data from the server for " + plugin_);
}

}  // namespace mywire
