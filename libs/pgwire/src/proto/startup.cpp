#include "pgwire/startup.hpp"

#include "base/status_macros.hpp"
#include "pgwire/frontend.hpp"

namespace pgwire {

void store_parameter(std::vector<std::pair<std::string, std::string>>& parameters, std::string_view name,
                     std::string_view value) {
  for (auto& [key, current] : parameters) {
    if (key == name) {
      current = std::string(value);
      return;
    }
  }
  parameters.emplace_back(std::string(name), std::string(value));
}

StartupMachine::StartupMachine(StartupOptions options) : options_(std::move(options)) {}

StartupMachine::~StartupMachine() {
  if (options_.password) wipe(*options_.password);
}

Result<std::string> StartupMachine::start() {
  if (state_ != State::initial) return fail(ErrorKind::usage, "start-up already begun");
  StartupParams params{{"user", options_.user}, {"database", options_.database}};
  if (!options_.application_name.empty()) params.emplace_back("application_name", options_.application_name);
  params.emplace_back("client_encoding", "UTF8");
  if (options_.options) params.emplace_back("options", *options_.options);
  std::string out;
  ONDREL_RETURN_IF_ERROR(encode_startup(out, params));
  state_ = State::awaiting_auth;
  return out;
}

Result<std::string> StartupMachine::require_password() {
  if (!options_.password) return fail(ErrorKind::password_missing, "the server asks for a password and none was given");
  return std::string{};
}

Result<std::string> StartupMachine::on_auth(const AuthRequest& request) {
  std::string out;
  switch (request.code) {
    case 0:
      // A server that skips the SCRAM proof of its own identity could be an impostor.
      if (state_ == State::sasl_first_sent || state_ == State::sasl_final_sent) {
        return fail(ErrorKind::authentication, "the server ended SCRAM authentication early");
      }
      if (state_ != State::awaiting_auth && state_ != State::password_sent && state_ != State::sasl_done) break;
      state_ = State::authenticated;
      if (options_.password) wipe(*options_.password);
      return out;
    case 3:
    case 5: {
      if (state_ != State::awaiting_auth) break;
      ONDREL_RETURN_IF_ERROR(require_password());
      if (request.code == 3) {
        ONDREL_RETURN_IF_ERROR(encode_password(out, *options_.password));
      } else {
        std::string answer = md5_password_answer(options_.user, *options_.password, request.data);
        auto ok = encode_password(out, answer);
        wipe(answer);
        if (!ok) return ondrel::Unexpected(std::move(ok).error());
      }
      wipe(*options_.password);
      state_ = State::password_sent;
      return out;
    }
    case 10: {
      if (state_ != State::awaiting_auth) break;
      ONDREL_RETURN_IF_ERROR(require_password());
      bool plain = false;
      bool plus = false;
      std::string_view rest = request.data;
      while (!rest.empty()) {
        const auto end = rest.find('\0');
        if (end == std::string_view::npos) return fail(ErrorKind::protocol, "malformed SASL mechanism list");
        const auto name = rest.substr(0, end);
        rest.remove_prefix(end + 1);
        if (name.empty()) break;
        if (name == "SCRAM-SHA-256") plain = true;
        if (name == "SCRAM-SHA-256-PLUS") plus = true;
      }
      const bool bind = plus && !options_.channel_binding.empty();
      if (!bind && !plain) return fail(ErrorKind::authentication, "the server offers no SASL mechanism this client supports");
      scram_ = std::make_unique<ScramClient>(std::move(*options_.password), bind ? options_.channel_binding : std::string{},
                                             options_.tls_active,
                                             options_.scram_nonce.empty() ? make_scram_nonce() : options_.scram_nonce);
      options_.password.reset();
      ONDREL_RETURN_IF_ERROR(encode_sasl_initial(out, scram_->mechanism(), scram_->client_first()));
      state_ = State::sasl_first_sent;
      return out;
    }
    case 11: {
      if (state_ != State::sasl_first_sent) break;
      ONDREL_ASSIGN_OR_RETURN(auto final_message, scram_->client_final(request.data));
      encode_sasl_response(out, final_message);
      state_ = State::sasl_final_sent;
      return out;
    }
    case 12: {
      if (state_ != State::sasl_final_sent) break;
      ONDREL_RETURN_IF_ERROR(scram_->verify_server_final(request.data));
      scram_.reset();
      state_ = State::sasl_done;
      return out;
    }
    default:
      return fail(ErrorKind::authentication, "the server asks for an authentication method this client does not support");
  }
  return fail(ErrorKind::protocol, "authentication message out of order");
}

Result<std::string> StartupMachine::on_frame(const Frame& frame) {
  if (state_ == State::initial || state_ == State::ready) return fail(ErrorKind::usage, "start-up is not running");
  ONDREL_ASSIGN_OR_RETURN(auto parsed, parse_backend_message(frame));
  auto& message = parsed;
  if (auto* auth = std::get_if<AuthRequest>(&message)) return on_auth(*auth);
  if (auto* error = std::get_if<ErrorResponse>(&message)) {
    Error e{ErrorKind::server, std::string(error->message.message()), std::move(error->message), {}};
    return ondrel::Unexpected(std::move(e));
  }
  if (auto* notice = std::get_if<Notice>(&message)) {
    notices_.push_back(std::move(notice->message));
    return std::string{};
  }
  if (std::holds_alternative<NegotiateProtocol>(message) && state_ == State::awaiting_auth) return std::string{};
  if (state_ == State::authenticated) {
    if (auto* p = std::get_if<ParameterStatus>(&message)) {
      store_parameter(parameters_, p->name, p->value);
      return std::string{};
    }
    if (auto* k = std::get_if<BackendKey>(&message)) {
      key_ = *k;
      return std::string{};
    }
    if (auto* z = std::get_if<ReadyForQuery>(&message)) {
      status_ = z->status;
      state_ = State::ready;
      return std::string{};
    }
  }
  return fail(ErrorKind::protocol, "unexpected message during start-up");
}

}  // namespace pgwire
