#pragma once
// The login as a state machine without I/O: the server's greeting, the optional switch to TLS,
// the login message and every round of authentication (method switches and more data) until the
// server's OK. The driver moves the bytes; this decides what to send and what to refuse.

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "mywire/error.hpp"
#include "mywire/messages.hpp"

namespace mywire {

enum class TlsMode {
  disable,  // never
  prefer,   // when the server offers it
  require,  // TLS or fail
};

struct LoginOptions {
  std::string user;
  std::string password;  // wiped once the login is over
  std::string database;  // empty: none
  TlsMode tls = TlsMode::prefer;
  bool compress = false;         // zlib, when the server offers it too
  bool multi_statements = true;  // several statements in one query text
  bool found_rows = false;       // affected rows of an UPDATE count the rows it matched
  // mysql_clear_password sends the password as it is: only when the caller allows it, and only
  // over TLS unless the caller also allows it without.
  bool allow_cleartext = false;
  bool allow_cleartext_without_tls = false;
  // Without TLS, caching_sha2_password's full authentication and sha256_password encrypt the
  // password with the server's RSA key: a key the caller trusts, or (when allowed) the one the
  // server sends, which an attacker on the path could replace.
  std::string server_public_key_pem;
  bool allow_server_public_key = false;
  std::uint32_t max_packet = 256u * 1024 * 1024;
  std::vector<std::pair<std::string, std::string>> attributes;
};

struct LoginAction {
  enum class Kind {
    send,       // send `payload` as the next packet, then feed the server's answer to on_packet()
    start_tls,  // send `payload` (the TLS request), run the TLS handshake, then call on_tls_started()
    wait,       // nothing to send; feed the next packet to on_packet()
    done,       // logged in
  };
  Kind kind = Kind::wait;
  std::string payload;
};

class LoginMachine {
 public:
  explicit LoginMachine(LoginOptions options) : options_(std::move(options)) {}
  ~LoginMachine();
  LoginMachine(const LoginMachine&) = delete;
  LoginMachine& operator=(const LoginMachine&) = delete;

  Result<LoginAction> on_greeting(std::string_view payload);
  Result<LoginAction> on_tls_started();
  Result<LoginAction> on_packet(std::string_view payload);

  const ServerGreeting& greeting() const { return greeting_; }
  // The capabilities both sides agreed on.
  std::uint32_t capabilities() const { return capabilities_; }
  const OkPacket& ok() const { return ok_; }
  // The method that completed the login.
  const std::string& plugin() const { return plugin_; }

 private:
  Result<LoginAction> login_message();
  Result<std::string> answer(std::string_view plugin, std::string_view scramble);
  Result<std::string> full_password();
  Result<LoginAction> on_more_data(std::string_view data);

  LoginOptions options_;
  ServerGreeting greeting_;
  std::uint32_t capabilities_ = 0;
  bool tls_ = false;
  std::string plugin_;
  std::string scramble_;
  bool awaiting_key_ = false;
  bool done_ = false;
  OkPacket ok_;
};

}  // namespace mywire
