// Feeds arbitrary bytes to the PRELOGIN answer decoder; a decoded answer must encode again and
// decode to the same options the client sends.
#include <cstddef>
#include <cstdint>
#include <span>

#include "quorvane/tds/prelogin.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  auto answer = quorvane::TdsPrelogin::decode(std::span<const std::uint8_t>(data, size));
  if (!answer) return 0;
  quorvane::Bytes again;
  if (!answer->encode(again)) __builtin_trap();
  auto back = quorvane::TdsPrelogin::decode(again);
  if (!back) __builtin_trap();
  const auto sent_level = answer->encryption == quorvane::TdsEncryptionLevel::Strict ? quorvane::TdsEncryptionLevel::Required
                                                                                     : answer->encryption;
  if (back->encryption != sent_level || back->version != answer->version || back->thread_id != answer->thread_id ||
      back->mars != answer->mars || back->fed_auth_required != answer->fed_auth_required) {
    __builtin_trap();
  }
  return 0;
}
