// Feeds arbitrary bytes to the handshake recognisers of the local server probe, as a stranger on a
// database port might answer. They must never read past the bytes they were given, and a length
// they accept must be one the probe can read into its fixed buffers.
#include <cstddef>
#include <cstdint>
#include <span>

#include "core/local_servers/handshake_recognition.hpp"

using namespace ondrel::local_servers;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  if (size >= kMysqlHeaderLength) {
    const auto length = mysql_greeting_length(bytes.first<kMysqlHeaderLength>());
    if (length && (*length == 0 || *length > kMysqlGreetingMaxLength)) __builtin_trap();
  }
  if (size >= kTdsHeaderLength) {
    const auto length = sqlserver_answer_payload_length(bytes.first<kTdsHeaderLength>());
    if (length && (*length == 0 || *length > kTdsAnswerMaxLength - kTdsHeaderLength)) __builtin_trap();
  }
  if (size > 0) (void)engine_from_ssl_answer(data[0]);
  (void)engine_from_mysql_greeting(bytes);
  (void)engine_from_prelogin_answer(bytes);
  return 0;
}
