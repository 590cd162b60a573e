#pragma once
// What a second desktop start hands to the running instance: its arguments (program path first)
// and its working folder. The byte form is framed so that the receiver can check every length
// before it reads, and bounded so that a peer cannot make it allocate without limit.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/expected.hpp"

namespace ondrel::platform {

struct InstanceMessage {
  std::vector<std::string> args;
  std::string working_dir;

  friend bool operator==(const InstanceMessage&, const InstanceMessage&) = default;
};

inline constexpr std::size_t instance_message_max_bytes = 1u << 20;
inline constexpr std::size_t instance_message_max_args = 4096;

// Fails when the message would exceed the limits above.
Expected<std::string, std::string> encode_instance_message(const InstanceMessage& message);

// The message cut to the limits above: the leading arguments that fit, in order, are kept and the
// rest left out (their number in `left_out`). A working folder that cannot fit is left out too.
InstanceMessage fit_instance_message(const InstanceMessage& message, std::size_t& left_out);

// Decodes one whole message from the bytes received so far: nothing while more bytes are needed,
// an error for a malformed or oversized message or for bytes after its end.
Expected<std::optional<InstanceMessage>, std::string> decode_instance_message(std::string_view bytes);

// The receiver's acknowledgement, sent once the message has been taken over.
inline constexpr char instance_message_ack = 'A';

}  // namespace ondrel::platform
