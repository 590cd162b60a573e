#pragma once
// The token stream over one response, without I/O. It is handed the unread payload bytes of the
// response so far; a token that is not complete yet is reported as NeedMore and decoded again
// from its first byte once more bytes have arrived, so no byte is ever lost or read twice.

#include <cstddef>
#include <optional>
#include <span>

#include "quorvane/tds/context.hpp"
#include "quorvane/tds/tokens.hpp"

namespace quorvane {

class TdsTokenReader {
 public:
  struct Step {
    enum class Kind { Token, NeedMore, End, Error };
    Kind kind = Kind::End;
    TdsReceivedToken token;  // Token
    TdsError error;          // Error
    std::size_t consumed = 0;  // Token: bytes of `data` the token used
    std::size_t needed = 0;    // NeedMore: bytes of `data` needed at least before trying again
  };

  explicit TdsTokenReader(TdsContext& ctx) : ctx_(&ctx) {}

  // `data`: the unread payload of the response. `message_complete`: the packet that ends the
  // message has arrived, so no more bytes of this response will come.
  Step next(std::span<const std::uint8_t> data, bool message_complete);
  bool finished() const { return finished_; }

 private:
  TdsReceivedToken decode_token(WireReader& r);
  TdsContext* ctx_;
  std::optional<TokenError> pending_;
  bool finished_ = false;
};

// Decodes the whole of an in-memory response; used by tests, fuzzing and the benchmark.
struct DecodedResponse {
  std::vector<TdsReceivedToken> tokens;
  std::optional<TdsError> error;
};
DecodedResponse decode_response(TdsContext& ctx, std::span<const std::uint8_t> payload);

}  // namespace quorvane
