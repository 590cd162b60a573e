#pragma once
// The start-up and authentication exchange as a state machine without I/O: it produces the bytes
// to send and consumes the server's messages until the first ReadyForQuery.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "pgwire/auth.hpp"
#include "pgwire/backend.hpp"
#include "pgwire/error.hpp"

namespace pgwire {

struct StartupOptions {
  std::string user;
  std::string database;
  std::string application_name;
  std::optional<std::string> options;   // the "options" start-up parameter, sent only when set
  std::optional<std::string> password;  // wiped once used
  std::string channel_binding;          // tls-server-end-point hash; empty without TLS
  bool tls_active = false;
  std::string scram_nonce;              // empty: a random one (tests fix it)
};

class StartupMachine {
 public:
  explicit StartupMachine(StartupOptions options);
  ~StartupMachine();
  StartupMachine(const StartupMachine&) = delete;
  StartupMachine& operator=(const StartupMachine&) = delete;

  Result<std::string> start();
  // Feeds one message; the answer holds the bytes to send next (often none).
  Result<std::string> on_frame(const Frame& frame);
  bool ready() const { return state_ == State::ready; }

  const std::vector<std::pair<std::string, std::string>>& parameters() const { return parameters_; }
  const BackendKey& backend_key() const { return key_; }
  char transaction_status() const { return status_; }
  std::vector<ServerMessage> take_notices() { return std::move(notices_); }

 private:
  enum class State { initial, awaiting_auth, password_sent, sasl_first_sent, sasl_final_sent, sasl_done, authenticated, ready };

  Result<std::string> on_auth(const AuthRequest& request);
  Result<std::string> require_password();

  StartupOptions options_;
  State state_ = State::initial;
  std::unique_ptr<ScramClient> scram_;
  std::vector<std::pair<std::string, std::string>> parameters_;
  BackendKey key_;
  char status_ = 'I';
  std::vector<ServerMessage> notices_;
};

// Remembers a ParameterStatus value, replacing an earlier value of the same name.
void store_parameter(std::vector<std::pair<std::string, std::string>>& parameters, std::string_view name,
                     std::string_view value);

}  // namespace pgwire
