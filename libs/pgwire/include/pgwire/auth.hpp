#pragma once
// Password authentication: the MD5 answer and a SCRAM-SHA-256 client (with tls-server-end-point
// channel binding). Secrets held here are wiped when they are no longer needed.

#include <cstdint>
#include <string>
#include <string_view>

#include "pgwire/error.hpp"

namespace pgwire {

// Overwrites a string's bytes before it is released.
void wipe(std::string& secret);

std::string base64_encode(std::string_view data);
Result<std::string> base64_decode(std::string_view text);

// "md5" followed by the hex digest the server expects for this user, password and salt.
std::string md5_password_answer(std::string_view user, std::string_view password, std::string_view salt);

// The password as SCRAM hashes it: prepared with SASLprep when it is valid UTF-8 that the
// profile accepts, else its bytes unchanged, which is what the server does when it stores one.
std::string saslprep_password(std::string_view password);

// Random printable nonce for SCRAM.
std::string make_scram_nonce();

class ScramClient {
 public:
  // `channel_binding` is the tls-server-end-point hash of the server certificate; empty when the
  // exchange does not bind to the channel. `tls_active` without binding sends the "y" flag, which
  // lets the server detect a downgrade.
  ScramClient(std::string password, std::string channel_binding, bool tls_active, std::string nonce,
              std::string user = {});
  ~ScramClient();
  ScramClient(const ScramClient&) = delete;
  ScramClient& operator=(const ScramClient&) = delete;

  std::string_view mechanism() const;
  std::string client_first() const;
  // Takes server-first-message, returns client-final-message.
  Result<std::string> client_final(std::string_view server_first);
  // Checks the server's signature in server-final-message.
  Result<void> verify_server_final(std::string_view server_final);

 private:
  std::string gs2_header() const;

  std::string password_;
  std::string binding_;
  bool tls_active_;
  std::string nonce_;
  std::string user_;
  std::string auth_message_;
  std::string server_key_;
  bool expecting_final_ = false;
};

}  // namespace pgwire
