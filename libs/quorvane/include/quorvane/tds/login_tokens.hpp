#pragma once
// Tokens that only a login response carries: LOGINACK, SSPI, FEATUREEXTACK, FEDAUTHINFO and
// SESSIONSTATE.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "quorvane/tds/wire.hpp"

namespace quorvane {

struct TdsContext;

inline constexpr std::uint32_t kMaxLoginTokenBody = 16777216;  // caps the one buffer a u32 length allocates

struct TokenLoginAck {
  std::uint8_t interface = 0;
  std::uint32_t tds_version = 0;  // the four version bytes as a big-endian number
  std::string prog_name;
  std::uint32_t version = 0;      // program version, little-endian
  std::string fmt() const;
};

struct TokenSspi {
  Bytes blob;
};

struct FeatureAck {
  enum class Kind : std::uint8_t { FedAuth };
  Kind kind = Kind::FedAuth;
  std::optional<Bytes> nonce;  // exactly 32 bytes when present
};
struct TokenFeatureExtAck {
  std::vector<FeatureAck> features;
};

struct TokenFedAuthInfo {
  std::optional<std::string> sts_url;
  std::optional<std::string> spn;
  static TdsResult<TokenFedAuthInfo> parse(std::span<const std::uint8_t> body);
  std::string fmt() const;
};

struct SessionStateEntry {
  std::uint8_t id = 0;
  Bytes value;
};
struct TokenSessionState {
  std::uint32_t seq_no = 0;
  std::uint8_t status = 0;  // bit 0: recoverable
  std::vector<SessionStateEntry> states;
  static TdsResult<TokenSessionState> parse(std::span<const std::uint8_t> body);
  std::string fmt() const;
};

// The program name at `pos` of an in-memory LOGINACK body; `pos` moves past it.
TdsResult<std::string> read_login_ack_prog_name(std::span<const std::uint8_t> body, std::size_t& pos);

// Decoders called after the type byte; like the other token decoders, they leave a failure on the
// reader.
TokenLoginAck decode_login_ack(WireReader& r, TdsContext& ctx);
TokenSspi decode_sspi(WireReader& r);
TokenFeatureExtAck decode_feature_ext_ack(WireReader& r);
TokenFedAuthInfo decode_fed_auth_info(WireReader& r);
TokenSessionState decode_session_state(WireReader& r);

}  // namespace quorvane
