#include "quorvane/tds/wire_strings.hpp"

#include "quorvane/tds/utf16.hpp"

namespace quorvane {

std::string read_utf16_units(WireReader& r, std::size_t n, const TdsError& invalid) {
  const auto units = r.span(n * 2);
  if (!r.ok()) return {};
  auto text = decode_utf16le(units, Utf16Mode::Strict);
  if (!text) {
    r.fail(invalid);
    return {};
  }
  return std::move(*text);
}

static const TdsError& invalid_utf16() {
  static const TdsError e = TdsError::io(IoKind::InvalidData, "Invalid UTF-16 data.");
  return e;
}

std::string read_b_varchar(WireReader& r) { return read_utf16_units(r, r.u8(), invalid_utf16()); }
std::string read_us_varchar(WireReader& r) { return read_utf16_units(r, r.u16(), invalid_utf16()); }

static TdsStatus write_counted(Bytes& out, std::string_view text, std::size_t max, const char* what) {
  const auto units = utf16_length(text);
  if (!units) return fail(TdsError::utf8());
  if (*units > max) {
    return fail(TdsError::protocol(std::string("string is too long for a ") + what + " (" + std::to_string(*units) +
                                   " UTF-16 code units, max " + std::to_string(max) + ")"));
  }
  if (max == 255) put_u8(out, static_cast<std::uint8_t>(*units));
  else put_u16(out, static_cast<std::uint16_t>(*units));
  append_utf16le(out, text);
  return {};
}

TdsStatus write_b_varchar(Bytes& out, std::string_view text) { return write_counted(out, text, 255, "B_VARCHAR"); }
TdsStatus write_us_varchar(Bytes& out, std::string_view text) { return write_counted(out, text, 65535, "US_VARCHAR"); }

}  // namespace quorvane
