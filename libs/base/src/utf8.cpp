#include "base/utf8.hpp"

#include <cstdint>

namespace ondrel::utf8 {
namespace {

struct Decoded {
  char32_t value;
  std::size_t length;
  bool valid = true;
};

constexpr char32_t kReplacement = 0xFFFD;

Decoded decode_at(std::string_view bytes, std::size_t at) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + at;
  const std::size_t left = bytes.size() - at;
  const unsigned char lead = p[0];
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  std::uint32_t code = 0;
  std::uint32_t minimum = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, code = lead & 0x1F, minimum = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, code = lead & 0x0F, minimum = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, code = lead & 0x07, minimum = 0x10000;
  } else {
    return {kReplacement, 1, false};
  }
  if (left < length) return {kReplacement, 1, false};
  for (std::size_t i = 1; i < length; ++i) {
    if ((p[i] & 0xC0) != 0x80) return {kReplacement, 1, false};
    code = (code << 6) | (p[i] & 0x3F);
  }
  if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) return {kReplacement, 1, false};
  return {static_cast<char32_t>(code), length};
}

// The scalar value that ends just before `end`, found by stepping over continuation bytes; falls
// back to a single byte when that does not decode to exactly the bytes stepped over.
Decoded decode_before(std::string_view bytes, std::size_t end) noexcept {
  std::size_t start = end - 1;
  const std::size_t floor = end >= 4 ? end - 4 : 0;
  while (start > floor && (static_cast<unsigned char>(bytes[start]) & 0xC0) == 0x80) --start;
  const Decoded d = decode_at(bytes, start);
  if (d.valid && start + d.length == end) return d;
  return {kReplacement, 1, false};
}

}  // namespace

bool is_valid(std::string_view bytes) noexcept {
  for (std::size_t at = 0; at < bytes.size();) {
    const Decoded decoded = decode_at(bytes, at);
    if (!decoded.valid) return false;
    at += decoded.length;
  }
  return true;
}

std::size_t scalar_length_at(std::string_view bytes, std::size_t at) noexcept {
  return decode_at(bytes, at).length;
}

char32_t scalar_at(std::string_view bytes, std::size_t at) noexcept { return decode_at(bytes, at).value; }

std::size_t count_scalars(std::string_view bytes) noexcept {
  std::size_t count = 0;
  for (std::size_t at = 0; at < bytes.size(); at += decode_at(bytes, at).length) ++count;
  return count;
}

std::string_view first_scalars(std::string_view bytes, std::size_t count) noexcept {
  std::size_t at = 0;
  for (std::size_t n = 0; n < count && at < bytes.size(); ++n) at += decode_at(bytes, at).length;
  return bytes.substr(0, at);
}

bool is_white_space(char32_t c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view bytes) noexcept {
  std::size_t begin = 0;
  while (begin < bytes.size()) {
    const Decoded d = decode_at(bytes, begin);
    if (!is_white_space(d.value)) break;
    begin += d.length;
  }
  std::size_t end = bytes.size();
  while (end > begin) {
    const Decoded d = decode_before(bytes, end);
    if (!is_white_space(d.value)) break;
    end -= d.length;
  }
  return bytes.substr(begin, end - begin);
}

std::string to_valid(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (std::size_t at = 0; at < bytes.size();) {
    const Decoded d = decode_at(bytes, at);
    if (!d.valid) {
      out += "\xEF\xBF\xBD";
    } else {
      out.append(bytes.substr(at, d.length));
    }
    at += d.length;
  }
  return out;
}

bool has_no_nul_character(std::string_view text) noexcept { return text.find('\0') == std::string_view::npos; }

}  // namespace ondrel::utf8
