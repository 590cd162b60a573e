// Reads a TYPE_INFO and then one value of that type from arbitrary bytes, and re-encodes what
// decodes; neither direction may crash, over-read or allocate beyond the data.
#include <cstddef>
#include <cstdint>
#include <span>

#include "quorvane/tds/column_data.hpp"
#include "quorvane/tds/column_encode.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool lossy = (data[0] & 1) != 0;
  quorvane::WireReader r(std::span<const std::uint8_t>(data + 1, size - 1));
  const quorvane::TdsTypeInfo ty = quorvane::TdsTypeInfo::decode(r);
  if (!r.ok()) return 0;
  const auto rest = std::span<const std::uint8_t>(data + 1, size - 1).subspan(r.pos());
  auto value = quorvane::decode_column_value(rest, ty, quorvane::DecodeOptions{lossy});
  if (!value) return 0;
  quorvane::Bytes out;
  (void)quorvane::encode_column(*value, out, nullptr);
  out.clear();
  (void)quorvane::encode_column(*value, out, &ty);
  return 0;
}
