#pragma once
// The LOGIN7 message. Its encoder writes into one buffer of the exact final size, obfuscates the
// password in place there and wipes every scratch copy of a secret, so no plain or merely
// obfuscated copy of the password or token is left in freed memory.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "quorvane/tds/secret.hpp"
#include "quorvane/tds/wire.hpp"

namespace quorvane {

struct TdsFedAuthExtension {
  SecretText token;
  std::optional<std::array<std::uint8_t, 32>> nonce;
  bool echo = false;
};

class TdsLogin {
 public:
  static TdsLogin make();

  std::uint32_t tds_version = 0x74000004;
  std::uint32_t packet_size = 4096;
  std::uint32_t client_prog_version = 0;
  std::uint32_t client_pid = 0;
  std::uint32_t connection_id = 0;
  std::uint8_t option_flags_1 = 0x60;
  std::uint8_t option_flags_2 = 0x03;
  std::uint8_t type_flags = 0x00;
  std::uint8_t option_flags_3 = 0x08;
  std::int32_t client_timezone = 0;
  std::uint32_t client_lcid = 0;
  std::string host_name;
  std::string user_name;
  std::string app_name = "quorvane";
  std::string server_name;
  std::string database;

  void set_password(std::string_view password) { password_ = SecretText::copy_of(password); }
  void set_fed_auth_token(std::string_view token, bool echo, std::optional<std::array<std::uint8_t, 32>> nonce);
  void set_integrated_security(std::optional<Bytes> sspi);
  void set_readonly(bool readonly);
  const std::optional<Bytes>& sspi() const { return sspi_; }
  bool has_fed_auth() const { return fed_auth_.has_value(); }

  std::size_t encoded_len() const;
  // Consumes the secrets: afterwards password and token are wiped.
  TdsResult<Bytes> encode();

 private:
  SecretText password_;
  std::optional<Bytes> sspi_;
  std::optional<TdsFedAuthExtension> fed_auth_;
};

// Appends the LOGIN7 body to `out`; the scratch encoding is wiped. Nothing is appended on failure.
TdsStatus encode_login(TdsLogin& login, Bytes& out);

}  // namespace quorvane
