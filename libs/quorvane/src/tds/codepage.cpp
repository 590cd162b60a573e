#include "quorvane/tds/codepage.hpp"

#include "base/utf8.hpp"
#include "multibyte_codepage.hpp"
#include "quorvane/tds/utf16.hpp"

namespace quorvane {
namespace {

const char16_t* single_byte_table(TextEncoding e) {
  switch (e) {
    case TextEncoding::Windows874: return detail::kWindows874;
    case TextEncoding::Windows1250: return detail::kWindows1250;
    case TextEncoding::Windows1251: return detail::kWindows1251;
    case TextEncoding::Windows1252: return detail::kWindows1252;
    case TextEncoding::Windows1253: return detail::kWindows1253;
    case TextEncoding::Windows1254: return detail::kWindows1254;
    case TextEncoding::Windows1255: return detail::kWindows1255;
    case TextEncoding::Windows1256: return detail::kWindows1256;
    case TextEncoding::Windows1257: return detail::kWindows1257;
    case TextEncoding::Windows1258: return detail::kWindows1258;
    default: return nullptr;
  }
}

}  // namespace

std::string_view encoding_name(TextEncoding e) {
  switch (e) {
    case TextEncoding::Windows874: return "windows-874";
    case TextEncoding::Windows1250: return "windows-1250";
    case TextEncoding::Windows1251: return "windows-1251";
    case TextEncoding::Windows1252: return "windows-1252";
    case TextEncoding::Windows1253: return "windows-1253";
    case TextEncoding::Windows1254: return "windows-1254";
    case TextEncoding::Windows1255: return "windows-1255";
    case TextEncoding::Windows1256: return "windows-1256";
    case TextEncoding::Windows1257: return "windows-1257";
    case TextEncoding::Windows1258: return "windows-1258";
    case TextEncoding::ShiftJis: return "Shift_JIS";
    case TextEncoding::EucKr: return "EUC-KR";
    case TextEncoding::Big5: return "Big5";
    case TextEncoding::Gb18030: return "gb18030";
    case TextEncoding::Utf16Le: return "UTF-16LE";
  }
  return "";
}

TdsResult<std::string> decode_codepage(TextEncoding e, std::span<const std::uint8_t> bytes) {
  if (e == TextEncoding::Utf16Le) {
    if (bytes.size() % 2 != 0) return fail(TdsError::encoding("invalid sequence"));
    auto text = decode_utf16le(bytes, Utf16Mode::Strict);
    if (!text) return fail(TdsError::encoding("invalid sequence"));
    return std::move(*text);
  }
  const char16_t* table = single_byte_table(e);
  if (table == nullptr) {
    auto text = detail::decode_multibyte(e, bytes);
    if (!text) return fail(TdsError::encoding("invalid sequence"));
    return std::move(*text);
  }
  std::string out;
  out.reserve(bytes.size());
  for (const std::uint8_t b : bytes) {
    if (b < 0x80) {
      out.push_back(static_cast<char>(b));
      continue;
    }
    const char16_t cp = table[b - 0x80];
    if (cp == 0) return fail(TdsError::encoding("invalid sequence"));
    append_utf8(out, cp);
  }
  return out;
}

TdsResult<Bytes> encode_codepage(TextEncoding e, std::string_view utf8) {
  if (!ondrel::utf8::is_valid(utf8)) return fail(TdsError::utf8());
  if (e == TextEncoding::Utf16Le) return Bytes(utf8.begin(), utf8.end());
  const char16_t* table = single_byte_table(e);
  Bytes out;
  out.reserve(utf8.size());
  std::size_t i = 0;
  while (i < utf8.size()) {
    const auto b0 = static_cast<unsigned char>(utf8[i]);
    if (b0 < 0x80) {
      out.push_back(b0);
      ++i;
      continue;
    }
    const std::size_t len = (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : 4;
    char32_t cp = b0 & (len == 2 ? 0x1F : len == 3 ? 0x0F : 0x07);
    for (std::size_t k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += len;
    if (table == nullptr) {
      if (!detail::encode_multibyte_code_point(e, cp, out)) return fail(TdsError::encoding("unrepresentable character"));
      continue;
    }
    bool found = false;
    for (int k = 0; k < 128 && cp <= 0xFFFF; ++k) {
      if (table[k] == cp) {
        out.push_back(static_cast<std::uint8_t>(0x80 + k));
        found = true;
        break;
      }
    }
    if (!found) return fail(TdsError::encoding("unrepresentable character"));
  }
  return out;
}

}  // namespace quorvane
