#pragma once
// Integrated sign-in: the security mechanism that produces the first token for the LOGIN7 and
// the answer to the server's one challenge. On Linux this is GSSAPI (Kerberos).

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "quorvane/tds/wire.hpp"

namespace quorvane {

class TdsSspiProvider {
 public:
  virtual ~TdsSspiProvider() = default;
  // The first token for the service principal name.
  virtual TdsResult<Bytes> first_token(const std::string& spn) = 0;
  // The answer to the server's challenge; nullopt when the mechanism has nothing to send.
  virtual TdsResult<std::optional<Bytes>> respond(std::span<const std::uint8_t> challenge) = 0;
};

using TdsSspiFactory = std::function<std::unique_ptr<TdsSspiProvider>()>;

// GSSAPI with the default credentials of the current user (the Kerberos ticket cache).
std::unique_ptr<TdsSspiProvider> make_gssapi_provider();

}  // namespace quorvane
