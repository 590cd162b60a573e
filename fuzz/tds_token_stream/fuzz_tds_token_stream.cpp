// Feeds arbitrary bytes to the token stream, whole and in small pieces as packets would deliver
// them; both ways must end in tokens, an error or the end, never a crash or an over-read.
#include <cstddef>
#include <cstdint>
#include <span>

#include "quorvane/tds/token_reader.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint8_t flags = data[0];
  const std::span<const std::uint8_t> payload(data + 1, size - 1);

  quorvane::TdsContext whole;
  whole.tds_version = (flags & 1) ? 0x71000001 : 0x74000004;
  whole.lossy_utf16 = (flags & 2) != 0;
  const auto decoded = quorvane::decode_response(whole, payload);

  quorvane::TdsContext pieces;
  pieces.tds_version = whole.tds_version;
  pieces.lossy_utf16 = whole.lossy_utf16;
  quorvane::TdsTokenReader reader(pieces);
  const std::size_t chunk = 1 + (flags >> 4) * 37;
  std::size_t arrived = 0, start = 0, tokens = 0;
  for (;;) {
    const bool complete = arrived == payload.size();
    auto step = reader.next(payload.subspan(start, arrived - start), complete);
    if (step.kind == quorvane::TdsTokenReader::Step::Kind::NeedMore) {
      if (step.needed <= arrived - start) __builtin_trap();
      arrived = arrived + chunk < payload.size() ? arrived + chunk : payload.size();
      continue;
    }
    if (step.kind != quorvane::TdsTokenReader::Step::Kind::Token) break;
    start += step.consumed;
    ++tokens;
  }
  if (tokens != decoded.tokens.size()) __builtin_trap();
  return 0;
}
